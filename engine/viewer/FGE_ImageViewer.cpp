/*
 * Renders a document into a back buffer measured in device pixels and copies that buffer to the
 * widget in the paint event. Setters drop the validity flags of the mapping, viewport, buffer and
 * display transform, and the next user of each works it out again. Invalidate leaves a whole
 * render to the next paint, while InvalidateView otherwise renders one rectangle at once. The
 * scrolling layer turns bar positions into the offsets the mapping reads, so ranges are set before
 * offsets. The rotating layer widens those ranges by margins and draws through an affine
 * transform, falling back to the unturned paths at angle 0.
 */
#include "engine/viewer/FGE_ImageViewer.h"

#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ViewerSelection.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_Overlays.h"
#include "engine/FGE_TileWorkers.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Right and Bottom are exclusive, so rectangles that merely touch do not overlap: {0,0,10,10} and
// {10,0,20,10} meet at Left 10 and Right 10 and give the all-zero rectangle. Callers can rely on
// every empty result having that one form.
TFGERect IntersectRect(const TFGERect& a, const TFGERect& b)
{
    TFGERect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return {};
    return r;
}

bool IsEmpty(const TFGERect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

int32_t ClampToInt32(double v)
{
    // The negated comparison also catches NaN, which then becomes the minimum. Casting a NaN or an
    // out-of-range double to an integer is undefined in C++, so both bounds are tested before the
    // cast.
    if (!(v > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

int32_t ClampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Rounds to the nearest integer, halves to even.
int32_t RoundEven(double v) { return ClampToInt32(std::nearbyint(v)); }

// Folds the keyboard modifiers and the held buttons into one bit set for the mouse callbacks. On a
// release Qt has already taken the released button out of buttons(), so OnMouseUp sees that button
// in its own argument and not in these bits.
TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// On false the output is left untouched. The press and release handlers therefore return before
// they read it, and buttons beyond these three are not reported to the callbacks.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out)
{
    switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
    }
}

}  // namespace

// --- TFGECustomImageBox --------------------------------------------------------

TFGECustomImageBox::TFGECustomImageBox(QWidget* parent) : QWidget(parent), FBackBuffer(std::make_unique<TFGEBackBuffer>())
{
    // The buffer's own change notification stays held back for its whole life.
    FBackBuffer->BeginUpdate();
    resize(200, 200);
}

TFGECustomImageBox::~TFGECustomImageBox() = default;

// Device pixels, not Qt's logical ones: the back buffer, the offsets and the mouse positions all
// use this unit. A width of 101 at ratio 1.5 is 151.5 and rounds to 152.
int32_t TFGECustomImageBox::ControlWidth() const { return int32_t(std::lround(width() * DevicePixelRatio())); }

int32_t TFGECustomImageBox::ControlHeight() const { return int32_t(std::lround(height() * DevicePixelRatio())); }

TFGERect TFGECustomImageBox::GetViewportRect() { return {0, 0, ControlWidth(), ControlHeight()}; }

QRect TFGECustomImageBox::ToLogical(const TFGERect& r) const
{
    const double dpr = DevicePixelRatio();
    const int l = int(std::floor(r.Left / dpr)), t = int(std::floor(r.Top / dpr));
    const int rr = int(std::ceil(r.Right / dpr)), b = int(std::ceil(r.Bottom / dpr));
    return QRect(l, t, std::max(0, rr - l), std::max(0, b - t));
}

void TFGECustomImageBox::FlushBuffer() { FlushBufferRect(GetViewportRect()); }

void TFGECustomImageBox::FlushBufferRect(const TFGERect& Rect)
{
    // Inside the paint event the copy follows anyway; elsewhere the rectangle
    // is handed to the next paint event.
    if (FInPaint || IsEmpty(Rect))
        return;
    update(ToLogical(Rect));
}

void TFGECustomImageBox::ResizeBuffer(bool UseViewport)
{
    TFGERect r = UseViewport ? GetViewportRect() : TFGERect{0, 0, ControlWidth(), ControlHeight()};
    const int32_t w = std::max(r.Right - r.Left, 0), h = std::max(r.Bottom - r.Top, 0);
    // A size of 0 is compared as 1, so a collapsed control does not ask for a new buffer on every
    // paint once the buffer is one pixel in that direction. An unchanged size keeps both the
    // pixels and FBufferValid.
    if (std::max(w, 1) == FBackBuffer->Width() && std::max(h, 1) == FBackBuffer->Height())
        return;
    FBackBuffer->BeginUpdate();
    FBackBuffer->Lock();
    try {
        FBackBuffer->SetSize(w, h, pfRGBA);
    } catch (...) {
        // Undoes the lock and the update bracket in reverse order before the error travels on.
        // Otherwise a failed allocation would leave the buffer locked for the next paint.
        FBackBuffer->Unlock();
        FBackBuffer->EndUpdate();
        throw;
    }
    FBackBuffer->Unlock();
    FBackBuffer->EndUpdate();
    FBufferValid = false;
}

void TFGECustomImageBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resized();
}

void TFGECustomImageBox::Resized()
{
    FBufferValid = false;
}

// --- TFGECustomImage -----------------------------------------------------------

TFGECustomImage::TFGECustomImage(QWidget* parent)
    : TFGECustomImageBox(parent),
      FImpasto(std::make_unique<TFGEImpasto>()),
      FOverlays(std::make_unique<TFGEOverlayCollection>(this)),
      FSelectionView(std::make_unique<TFGEViewerSelectionView>(this)),
      FSelection(std::make_unique<TFGESelection>(FOverlays.get()))
{
    // The selection is given plain pointers to the overlay collection and to this view adapter, so
    // both have to outlive it. The destructor resets them in the matching order.
    FSelection->SetViewer(FSelectionView.get());
    // Tells Qt not to erase the widget before a paint event, which avoids flicker. In return the
    // paint code has to cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt sends move events only while a button is down, and OnMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
}

TFGECustomImage::~TFGECustomImage()
{
    // This bracket is not closed again: notifications raised while the members are taken down
    // should find the view in an update.
    BeginUpdate();
    FProjection.reset();
    FSelection.reset();
    FSelectionView.reset();
    FOverlays.reset();
    FImpasto.reset();
    // The layers hold a pointer to FImageMapping, a member of this object, so it must be withdrawn
    // before the memory goes. Another view may have taken over the same document since, and the
    // owner check keeps its mapping in place.
    if (FDocument && FDocument->Layers()->Owner() == this) {
        FDocument->Layers()->SetMapping(nullptr);
        FDocument->Layers()->SetOwner(nullptr);
    }
}

bool TFGECustomImage::HasValidDocument() const { return FDocument && FDocument->IsValid(); }

// Moves the view to another document, or to none when null. The layers receive the address of
// FImageMapping rather than its values, so what UpdateMapping later writes reaches them without
// another call. Setting the same document again still builds a new projection.
void TFGECustomImage::SetDocument(TFGEDocument* Document)
{
    if (Document) {
        // The previous document is detached only when it really is a different one and this view
        // still owns its layers.
        if (FDocument && FDocument != Document && FDocument->Layers()->Owner() == this) {
            FDocument->Layers()->SetMapping(nullptr);
            FDocument->Layers()->SetOwner(nullptr);
        }
        FDocument = Document;
        Document->Layers()->SetMapping(&FImageMapping);
        Document->Layers()->SetOwner(this);
        FProjection = std::make_unique<TFGEImageProjection>(Document, pfRGBA);
    } else {
        if (FDocument) {
            FDocument->Layers()->SetMapping(nullptr);
            FDocument->Layers()->SetOwner(nullptr);
        }
        FProjection.reset();
        FDocument = nullptr;
    }
    FMappingValid = false;
    Invalidate();
}

void TFGECustomImage::SetScale(float Value)
{
    // Written as a negation so that NaN also becomes 0.001. The lower limit matters because
    // ControlToImage divides by the scale.
    if (!(Value >= 0.001f))
        Value = 0.001f;
    if (Value == FScale)
        return;
    // A scale of exactly 1 counts as magnifying. The new scale and the dropped mapping are both in
    // place before the selection and the virtual ScaleChanged are told, so coordinates they
    // convert use the new values.
    MagnifyingDraw = Value >= 1.0f;
    FMappingValid = false;
    FScale = Value;
    FSelection->ScaleChanged();
    ScaleChanged();
    Changed();
}

void TFGECustomImage::ScaleChanged()
{
    if (OnScaleChange)
        OnScaleChange(this);
}

void TFGECustomImage::Changed()
{
    if (OnChange)
        OnChange(this);
}

// Moves the image's left edge, in device pixels, and tells OnChange. It asks for no rendering
// itself; callers such as ScrollBarChanged follow up with Invalidate.
void TFGECustomImage::SetOffsetHorz(float x)
{
    if (x == FOffsetX)
        return;
    FMappingValid = false;
    FOffsetX = x;
    Changed();
}

void TFGECustomImage::SetOffsetVert(float y)
{
    if (y == FOffsetY)
        return;
    FMappingValid = false;
    FOffsetY = y;
    Changed();
}

void TFGECustomImage::SetColor(TClassColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    Invalidate();
}

// The style selects a shift, and a square is 1 << shift device pixels wide: styles 0 to 3 give 1,
// 4, 8 and 16. Any other style is remembered but leaves the shift as it was. No rendering is asked
// for here.
void TFGECustomImage::SetTransparencySquareSize(int32_t style)
{
    if (style == FCheckerSizeStyle)
        return;
    FCheckerSizeStyle = style;
    switch (style) {
    case 0: FCheckerShift = 0; break;
    case 1: FCheckerShift = 2; break;
    case 2: FCheckerShift = 3; break;
    case 3: FCheckerShift = 4; break;
    default: break;
    }
}

void TFGECustomImage::GetScaledSize(int32_t& Width, int32_t& Height)
{
    if (HasValidDocument() && ControlWidth() != 0 && ControlHeight() != 0) {
        // Truncated, then held to at least 1 so that a tiny scale does not make the image vanish:
        // 300 pixels at 0.001 are 0.3 and become 1, while 1001 at 0.5 are 500.5 and become 500.
        Width = std::max(1, ClampToInt32(std::trunc(double(FDocument->Width()) * FScale)));
        Height = std::max(1, ClampToInt32(std::trunc(double(FDocument->Height()) * FScale)));
    } else {
        Width = 0;
        Height = 0;
    }
}

// The rectangle the whole image takes on the control, which may reach far outside it. The edges
// are added in 64 bits and clamped, since a large offset plus a large scaled size can pass the
// 32-bit range.
TFGERect TFGECustomImage::GetImageRect()
{
    if (!HasValidDocument())
        return {};
    int32_t w = 0, h = 0;
    GetScaledSize(w, h);
    const int32_t x = RoundEven(FOffsetX), y = RoundEven(FOffsetY);
    return {x, y, ClampToInt32(int64_t(x) + w), ClampToInt32(int64_t(y) + h)};
}

// Refreshes the cached image rectangle and the 16.16 fixed-point mapping shared with the layers.
// Code that reads FImageRectCache or FImageMapping directly has to call this first, because
// setters merely clear the flag.
void TFGECustomImage::UpdateMapping()
{
    if (FMappingValid)
        return;
    FImageRectCache = GetImageRect();
    const int64_t rw = int64_t(FImageRectCache.Right) - FImageRectCache.Left;
    const int64_t rh = int64_t(FImageRectCache.Bottom) - FImageRectCache.Top;
    // A zero-size control has an empty image rectangle: keep the neutral
    // mapping rather than divide by its size.
    if (HasValidDocument() && rw > 0 && rh > 0) {
        // The factors come from the whole-pixel rectangle rather than from FScale, so they agree
        // with what is drawn. A 1000 pixel document shown 500 wide gives 500 * 65536 / 1000 =
        // 32768, and 131072 for the inverse. In 32 bits the product would already overflow at a
        // width of 32768.
        const int64_t dw = FDocument->Width(), dh = FDocument->Height();
        FImageMapping.ScaleX = ClampToInt32(rw * 65536 / dw);
        FImageMapping.ScaleY = ClampToInt32(rh * 65536 / dh);
        FImageMapping.OffsetX = FImageRectCache.Left;
        FImageMapping.OffsetY = FImageRectCache.Top;
        FImageMapping.InvScaleX = ClampToInt32(dw * 65536 / rw);
        FImageMapping.InvScaleY = ClampToInt32(dh * 65536 / rh);
    } else {
        FImageMapping = TFGEImageMapping{};
    }
    FMappingValid = true;
}

// Scales first and then adds the whole-pixel offset, truncating toward zero. The way back is not
// exact: at scale 0.5 and offset -10, image 3 gives -8.5 and so -8, which ControlToImage turns
// into 4.
QPoint TFGECustomImage::ImageToControl(const QPoint& p)
{
    UpdateMapping();
    return QPoint(ClampToInt32(std::trunc(double(p.x()) * FScale + FImageMapping.OffsetX)),
                  ClampToInt32(std::trunc(double(p.y()) * FScale + FImageMapping.OffsetY)));
}

QPoint TFGECustomImage::ControlToImage(const QPoint& p)
{
    UpdateMapping();
    const double inv = 1.0 / double(FScale);
    return QPoint(ClampToInt32(std::trunc(inv * (double(p.x()) - FImageMapping.OffsetX))),
                  ClampToInt32(std::trunc(inv * (double(p.y()) - FImageMapping.OffsetY))));
}

void TFGECustomImage::ImageRectToControl(TFGERect& Rect)
{
    // The qualified calls bypass the overrides in derived classes, so this converts two corners as
    // for an unturned image. A turned one needs all four corners, which the rotating class handles
    // itself.
    const QPoint a = TFGECustomImage::ImageToControl({Rect.Left, Rect.Top});
    const QPoint b = TFGECustomImage::ImageToControl({Rect.Right, Rect.Bottom});
    Rect = {a.x(), a.y(), b.x(), b.y()};
}

void TFGECustomImage::ControlRectToImage(TFGERect& Rect)
{
    const QPoint a = TFGECustomImage::ControlToImage({Rect.Left, Rect.Top});
    const QPoint b = TFGECustomImage::ControlToImage({Rect.Right, Rect.Bottom});
    Rect = {a.x(), a.y(), b.x(), b.y()};
}

void TFGECustomImage::UpdateImageRect(const TFGERect& Rect)
{
    // The projection has to be told first: InvalidateView may render at once, and would otherwise
    // draw the old tiles again and mark the buffer valid.
    if (FProjection)
        FProjection->InvalidateRect(Rect);
    InvalidateView(ShownRectOfImageRect(Rect));
}

namespace {

// The destination offsets [Lo, Hi) (from the start of a Wa-pixel run) that
// DrawBitmapRect fills from the source pixels First..Last of a Wc-pixel
// source, for either choice of the program-wide mapping: Trunc(i * Wc / Wa)
// when magnifying, round(i * (Wc - 1) / (Wa - 1)) when reducing.
void ShownRange(int64_t First, int64_t Last, int64_t Wa, int64_t Wc, int64_t& Lo, int64_t& Hi)
{
    // The divisors below are Wc and Wa - 1 style terms that reach zero for a one-pixel source, so
    // such runs are reported as shown in full.
    if (Wa <= 1 || Wc <= 1) {
        Lo = 0;
        Hi = Wa;
        return;
    }
    // Magnifying: the first i with i * Wc >= First * Wa, up to the first with
    // i * Wc >= (Last + 1) * Wa.
    const int64_t magLo = (First * Wa + Wc - 1) / Wc;
    // Rounded up at both ends. With Wa = 200, Wc = 100 and source pixel 10 the magnifying range is
    // (2000 + 99) / 100 = 20 up to (2200 + 99) / 100 = 22, exclusive.
    const int64_t magHi = ((Last + 1) * Wa + Wc - 1) / Wc;
    // Reducing: i * (Wc - 1) / (Wa - 1) within First - 1/2 .. Last + 1/2.
    const int64_t redLo = std::max<int64_t>(((2 * First - 1) * (Wa - 1)) / (2 * (Wc - 1)), 0);
    // The 2 makes up for the truncated division and for the exclusive end. In the same example
    // this gives 4179 / 198 + 2 = 23, while the lower bound is 3781 / 198 = 19.
    const int64_t redHi = ((2 * Last + 1) * (Wa - 1)) / (2 * (Wc - 1)) + 2;
    // The union of both ranges, kept inside the run: 19 to 23 in the example. It may be a pixel or
    // so too wide, which costs a little drawing; too narrow would leave old pixels standing.
    Lo = std::max<int64_t>(std::min(magLo, redLo), 0);
    Hi = std::min(std::max(magHi, redHi), Wa);
}

}  // namespace

// Finds the level that the current scale draws from, and how many times it was halved, by looking
// up its index in the pyramid. Halvings stays 0 when there is no pyramid or the level is not part
// of it; without a projection the result is nullptr.
TTileManager* TFGECustomImage::ShownLevel(int32_t& Halvings, bool& Reduced)
{
    Halvings = 0;
    Reduced = false;
    if (!FProjection)
        return nullptr;
    TTileManager* level = FProjection->LevelForScale(FScale, Reduced);
    if (const TFGEPyramid* pyramid = FProjection->Pyramid())
        for (int32_t i = 0; i < kPyramidMaxLevels; ++i)
            if (pyramid->Levels[i] == level)
                Halvings = i;
    return level;
}

// Converts a half-open image rectangle to level pixels whose Right and Bottom are inclusive. With
// two halvings the columns 5 to 9 give 5 >> 2 = 1 to (9 - 1) >> 2 = 2. False means that nothing of
// the level is touched, as for a rectangle wholly left of the image.
bool TFGECustomImage::LevelPixelsOf(const TFGERect& Rect, const TTileManager* Level, int32_t Halvings,
                                    TFGERect& Pixels)
{
    if (!Level || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
        return false;
    // Level pixel p holds the image pixels p * 2^h .. (p + 1) * 2^h - 1.
    Pixels = {std::max(Rect.Left, 0) >> Halvings, std::max(Rect.Top, 0) >> Halvings,
              std::min((Rect.Right - 1) >> Halvings, Level->Width - 1),
              std::min((Rect.Bottom - 1) >> Halvings, Level->Height - 1)};
    return Pixels.Left <= Pixels.Right && Pixels.Top <= Pixels.Bottom;
}

// The control area to render after an image change. On a reduced level one changed image pixel
// alters a level pixel standing for many, so the area that level pixel is drawn to is joined with
// the plainly converted rectangle.
TFGERect TFGECustomImage::ShownRectOfImageRect(const TFGERect& Rect)
{
    TFGERect c = Rect;
    ImageRectToControl(c);
    // The corners are truncated: one more pixel on each side.
    c = {c.Left - 1, c.Top - 1, c.Right + 1, c.Bottom + 1};
    int32_t halvings = 0;
    bool reduced = false;
    TTileManager* level = ShownLevel(halvings, reduced);
    TFGERect pixels;
    if (!LevelPixelsOf(Rect, level, halvings, pixels))
        return c;
    UpdateMapping();
    const TFGERect shown = LevelPixelsToControl(level, pixels);
    if (IsEmpty(shown))
        return c;
    return {std::min(c.Left, shown.Left), std::min(c.Top, shown.Top), std::max(c.Right, shown.Right),
            std::max(c.Bottom, shown.Bottom)};
}

// Works from FImageRectCache, so the mapping must be up to date when this is called. An all-zero
// result means that no control pixel shows these level pixels.
TFGERect TFGECustomImage::LevelPixelsToControl(const TTileManager* Level, const TFGERect& Pixels)
{
    const TFGERect& A = FImageRectCache;
    int64_t x1, x2, y1, y2;
    ShownRange(Pixels.Left, Pixels.Right, int64_t(A.Right) - A.Left, Level->Width, x1, x2);
    ShownRange(Pixels.Top, Pixels.Bottom, int64_t(A.Bottom) - A.Top, Level->Height, y1, y2);
    if (x1 >= x2 || y1 >= y2)
        return {};
    return {ClampToInt32(A.Left + x1 - 1), ClampToInt32(A.Top + y1 - 1), ClampToInt32(A.Left + x2 + 1),
            ClampToInt32(A.Top + y2 + 1)};
}

// Drops the projection's pixels for the whole image as well, which Invalidate does not: use this
// when the document's content changed, and Invalidate when only the way it is shown did.
void TFGECustomImage::UpdateWholeImage()
{
    if (FDocument && !FDocument->IsEmpty())
        UpdateImageRect({0, 0, FDocument->Width(), FDocument->Height()});
}

void TFGECustomImage::InvalidateView(const TFGERect& Rect)
{
    if (FNeedsFullRender) {
        // A whole render is pending: it will include this rectangle.
        update();
        return;
    }
    // Cleared so that RenderRect draws instead of merely copying. The rest of the buffer keeps its
    // earlier pixels and is valid again afterwards, which holds because a pending whole render was
    // ruled out above.
    FBufferValid = false;
    PaintRect(Rect);
}

void TFGECustomImage::Invalidate()
{
    FBufferValid = false;
    FMappingValid = false;
    FNeedsFullRender = true;
    update();
}

// Renders the viewport into the buffer now instead of in the next paint event. The copy to the
// screen is still left to Qt, through the update request in FlushBufferRect.
void TFGECustomImage::Repaint()
{
    FBufferValid = false;
    FNeedsFullRender = false;
    PaintRect(GetViewportRect());
}

void TFGECustomImage::FlushBuffer() { TFGECustomImageBox::FlushBuffer(); }

void TFGECustomImage::FlushBufferRect(const TFGERect& Rect)
{
    // The on-screen overlay pass runs in the paint event, after the copy.
    TFGECustomImageBox::FlushBufferRect(Rect);
}

void TFGECustomImage::PaintEmpty()
{
    if (!FBufferValid) {
        UpdateMapping();
        if (!FBackBuffer->IsEmpty())
            FBackBuffer->Clear(ColorPixel());
        FBufferValid = true;
    }
    FlushBufferRect({0, 0, ControlWidth(), ControlHeight()});
}

// Without image content the buffer covers the whole control and receives just the control's
// colour, with no overlay drawn into it. Otherwise it covers the viewport, which a scrolling view
// makes smaller by its bars.
void TFGECustomImage::PaintRect(const TFGERect& Rect)
{
    if (!FDocument || FDocument->IsEmpty()) {
        ResizeBuffer(false);
        PaintEmpty();
        return;
    }
    ResizeBuffer(true);
    RenderRect(Rect);
}

void TFGECustomImage::RenderRect(const TFGERect& Rect)
{
    if (FBufferValid) {
        FlushBufferRect(Rect);
        return;
    }
    // The drawing below reads FImageRectCache without checking it, partly from worker threads, so
    // the mapping is settled here, once.
    UpdateMapping();
    CurrentImpasto = FImpasto.get();
    const TFGERect I = IntersectRect(Rect, FBackBuffer->GetBoundsRect());
    if (!IsEmpty(I))
        RenderImageRect(I);
    DrawOverlaysOnBuffer(I);
    FlushBufferRect(I);
    // Set last, so an exception during drawing leaves the buffer marked stale and the next paint
    // event renders it again.
    FBufferValid = true;
}

void TFGECustomImage::FillBackground(const TFGERect& Rect)
{
    if (FNoBackground || IsEmpty(Rect))
        return;
    FBackBuffer->FillRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, ColorPixel());
}

// Fills the part of the image area inside the rectangle. It writes its own rows of the buffer and
// otherwise just reads members, so bands can call it at the same time.
void TFGECustomImage::DrawCheckerboard(const TFGERect& Rect)
{
    const TFGERect I = IntersectRect(IntersectRect(Rect, FImageRectCache), FBackBuffer->GetBoundsRect());
    if (IsEmpty(I))
        return;
    // Squares are counted from the image's corner and so move along with it when scrolled. With a
    // shift of 3, columns 0 to 7 of the first rows take the first colour and 8 to 15 the second;
    // the next eight rows swap them.
    const int32_t ox = RoundEven(FOffsetX), oy = RoundEven(FOffsetY);
    const int32_t w = I.Right - I.Left;
    // The column bits once per call; each row picks one of two patterns.
    std::vector<uint32_t> rows[2];
    rows[0].resize(size_t(w));
    rows[1].resize(size_t(w));
    for (int32_t i = 0; i < w; ++i) {
        const bool cx = (uint32_t(I.Left + i - ox) >> FCheckerShift) & 1;
        rows[0][size_t(i)] = cx ? FCheckerColor2 : FCheckerColor1;  // cy = 0
        rows[1][size_t(i)] = cx ? FCheckerColor1 : FCheckerColor2;  // cy = 1
    }
    for (int32_t y = I.Top; y < I.Bottom; ++y) {
        const bool cy = (uint32_t(y - oy) >> FCheckerShift) & 1;
        EngineMove(rows[cy].data(), FBackBuffer->PixelAddress(I.Left, y), std::ptrdiff_t(w) * 4);
    }
}

void TFGECustomImage::DrawOverlaysOnBuffer(const TFGERect& Rect)
{
    if (FOverlays)
        FOverlays->DrawOnBuffer(this, Rect);
}

void TFGECustomImage::RenderImageRect(const TFGERect& Rect)
{
    bool reduced = false;
    TTileManager* tiles = FProjection ? FProjection->GetTilesForScale(FScale, reduced) : nullptr;
    if (!tiles) {
        FillBackground(Rect);
        DrawCheckerboard(Rect);
        return;
    }
    std::unique_ptr<TFGEBitmap> level(TFGEBitmap::CreateOnTiles(tiles));
    TFGEDrawRecord record;
    // The destination stays the whole image however small the clip is. Which source pixel a
    // control pixel reads thus does not depend on the rectangle being drawn, and partial renders
    // and bands join without a seam.
    record.DestRect = FImageRectCache;
    record.ClipRect = Rect;
    record.SourceRect = level->GetBoundsRect();
    // Reduced levels are blended with the premultiplied routine and full-size tiles with the
    // ordinary one; a mismatch would shift the colours of half-transparent pixels.
    record.RowRoutine = SpanBlendTable[level->Format()][pfRGBA][reduced ? bmBlendPreMult : bmBlend];
    // The level pixels the clip shows, a pixel wider on each side; their
    // tiles are made on all processors before the drawing reads them.
    const TFGERect& D = record.DestRect;
    const TFGERect C = IntersectRect(Rect, D);
    if (!IsEmpty(C) && D.Right > D.Left && D.Bottom > D.Top) {
        // Maps a control coordinate to a level coordinate within 0..size. With an image 500 wide
        // drawn from 1000 level pixels, a clip from 100 to 200 gives 200 to 400, which the margins
        // below widen to 199..402.
        const auto sourceOf = [](int64_t v, int64_t from, int64_t to, int64_t size) {
            return int32_t(std::clamp<int64_t>((v - from) * size / (to - from), 0, size));
        };
        const int64_t w = tiles->Width, h = tiles->Height;
        TFGEImageProjection::PrepareTiles(
            tiles, {std::max(sourceOf(C.Left, D.Left, D.Right, w) - 1, 0),
                    std::max(sourceOf(C.Top, D.Top, D.Bottom, h) - 1, 0),
                    std::min<int32_t>(sourceOf(C.Right, D.Left, D.Right, w) + 2, int32_t(w)),
                    std::min<int32_t>(sourceOf(C.Bottom, D.Top, D.Bottom, h) + 2, int32_t(h))});
    }
    // Background, checkerboard and image are laid down band by band, the
    // bands of a large rectangle on all processors (each pixel comes out as
    // when the rectangle is drawn whole).
    // (The control's colour is looked up here: system colours come from the
    // application, which only the main thread may ask.)
    const uint32_t background = ColorPixel();
    const auto drawBand = [&](const TFGERect& band) {
        if (!FNoBackground)
            FBackBuffer->FillRect(band.Left, band.Top, band.Right, band.Bottom, background);
        DrawCheckerboard(band);
        // Each band draws with its own copy of the record, because bands run at the same time and
        // differ in their clip.
        TFGEDrawRecord part = record;
        part.ClipRect = band;
        DrawBitmapRect(FBackBuffer.get(), level.get(), part);
    };
    constexpr int32_t kBandRows = 64;
    constexpr int64_t kSpreadPixels = 256 * 256;
    // Rounded up so that the remainder gets a band: 1000 rows give 1063 / 64 = 16 bands, the last
    // with 40 rows. A rectangle under 65536 pixels is drawn in one go, where handing out jobs
    // would cost more than it gains.
    const int32_t bands = (Rect.Bottom - Rect.Top + kBandRows - 1) / kBandRows;
    if (bands < 2 || int64_t(Rect.Right - Rect.Left) * (Rect.Bottom - Rect.Top) < kSpreadPixels) {
        drawBand(Rect);
        return;
    }
    // The jobs use local variables by reference, so this depends on RunTileJobs returning after
    // the last of them is done.
    RunTileJobs(bands, [&](int32_t i) {
        const int32_t top = Rect.Top + i * kBandRows;
        drawBand({Rect.Left, top, Rect.Right, std::min(Rect.Bottom, top + kBandRows)});
    });
}

void TFGECustomImage::PaintOutsideBuffer(QPainter&) {}

void TFGECustomImage::Resized()
{
    // A projection is made for one document size. When the document has changed its size since,
    // its tiles no longer fit and a new projection replaces it.
    if (FDocument && FProjection &&
        (FProjection->Width() != FDocument->Width() || FProjection->Height() != FDocument->Height()))
        FProjection = std::make_unique<TFGEImageProjection>(FDocument, pfRGBA);
    TFGECustomImageBox::Resized();
    FNeedsFullRender = true;
}

void TFGECustomImage::paintEvent(QPaintEvent* event)
{
    const double dpr = DevicePixelRatio();
    // While set, FlushBufferRect asks for no update. A request made from within the paint event
    // would bring on the next paint event, and so on without end.
    FInPaint = true;
    try {
        if (FNeedsFullRender || !FBufferValid) {
            FNeedsFullRender = false;
            FBufferValid = false;
            PaintRect(GetViewportRect());
        }
    } catch (...) {
        // Left set, this flag would silence every later update request of the view.
        FInPaint = false;
        throw;
    }
    FInPaint = false;

    QPainter canvas(this);
    canvas.scale(1.0 / dpr, 1.0 / dpr);  // device pixels from here on
    const QRect logical = event->rect();
    // Rounded outward to whole device pixels. The right edge is left + width because
    // QRect::right() is one less than that.
    TFGERect D{int32_t(std::floor(logical.left() * dpr)), int32_t(std::floor(logical.top() * dpr)),
               int32_t(std::ceil((logical.left() + logical.width()) * dpr)),
               int32_t(std::ceil((logical.top() + logical.height()) * dpr))};
    const TFGERect B = IntersectRect(D, FBackBuffer->GetBoundsRect());
    if (!IsEmpty(B) && FBackBuffer->Pixels()) {
        // The QImage below wraps the buffer's memory without copying it, so the buffer stays
        // locked until the painter has finished with it.
        FBackBuffer->Lock();
        // Every rendered pixel is opaque: the buffer is shown as RGB, which
        // spares the painter a conversion.
        const QImage view(reinterpret_cast<const uchar*>(FBackBuffer->Pixels()), FBackBuffer->Width(),
                          FBackBuffer->Height(), qsizetype(FBackBuffer->Width()) * 4, QImage::Format_RGB32);
        // Source mode copies the pixels instead of blending them. The usual mode is restored
        // before the corner and the on-screen overlays are painted, since those may need blending.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect r(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top);
        canvas.drawImage(r, view, r);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        FBackBuffer->Unlock();
    }
    PaintOutsideBuffer(canvas);
    if (FOverlays && !IsEmpty(B))
        FOverlays->DrawOnScreen(this, canvas, B);
}

// Floor rather than truncation, so a position just left of the control becomes -1 and not 0. At
// ratio 1.5 a logical 10.5 is 15.75 and falls on device pixel 15.
QPoint TFGECustomImage::DevicePoint(const QPointF& logical) const
{
    const double dpr = DevicePixelRatio();
    return QPoint(int(std::floor(logical.x() * dpr)), int(std::floor(logical.y() * dpr)));
}

void TFGECustomImage::mousePressEvent(QMouseEvent* event)
{
    // A tab stop takes the focus on any press.
    if (focusPolicy() & Qt::TabFocus)
        setFocus(Qt::MouseFocusReason);
    TMouseButton button;
    if (!ButtonOf(event->button(), button))
        return;
    const QPoint p = DevicePoint(event->position());
    if (OnMouseDown)
        OnMouseDown(this, button, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TFGECustomImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = DevicePoint(event->position());
    if (OnMouseMove)
        OnMouseMove(this, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TFGECustomImage::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (!ButtonOf(event->button(), button))
        return;
    const QPoint p = DevicePoint(event->position());
    if (OnMouseUp)
        OnMouseUp(this, button, ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TFGECustomImage::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TFGECustomImage::leaveEvent(QEvent*)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// --- TFGEScrollProperties ------------------------------------------------------

TFGEScrollProperties::TFGEScrollProperties(TFGECustomImageViewer* viewer, TArrowBar* horz, TArrowBar* vert)
    : TArrowBarAccess(horz, vert), FViewer(viewer)
{
}

// The increment and the bar size are copied only when the source has them too. SetSize reaches the
// viewer, so assigning also lays out its bars and scroll ranges anew.
void TFGEScrollProperties::Assign(const TArrowBarAccess& source)
{
    TArrowBarAccess::Assign(source);
    if (auto* other = dynamic_cast<const TFGEScrollProperties*>(&source)) {
        SetIncrement(other->Increment());
        SetSize(other->Size());
    }
}

uint16_t TFGEScrollProperties::Increment() const
{
    return static_cast<TCustomRangeBar*>(FMaster)->Increment();
}

// Written to both bars so that they stay equal; the getter reads the master alone. The casts rely
// on both being TCustomRangeBar, as the viewer's constructor makes them.
void TFGEScrollProperties::SetIncrement(uint16_t value)
{
    static_cast<TCustomRangeBar*>(FMaster)->SetIncrement(value);
    if (FSlave)
        static_cast<TCustomRangeBar*>(FSlave)->SetIncrement(value);
}

int32_t TFGEScrollProperties::Size() const { return FViewer->BarSize(); }

void TFGEScrollProperties::SetSize(int32_t value) { FViewer->SetBarSize(value); }

// --- TFGECustomImageViewer -----------------------------------------------------

TFGECustomImageViewer::TFGECustomImageViewer(QWidget* parent)
    : TFGECustomImage(parent), FHorzBar(new TCustomRangeBar(this)), FVertBar(new TCustomRangeBar(this))
{
    FViewportValid = false;
    for (TCustomRangeBar* bar : {FHorzBar, FVertBar}) {
        bar->SetBorderStyle(0);
        bar->SetCentered(true);
        // A bar's user moves arrive at ScrollBarChanged, which ignores them while FBarsUpdating
        // tells that the viewer is moving the bars itself.
        bar->OnUserChange = [this](TArrowBar* sender) { ScrollBarChanged(sender); };
    }
    FVertBar->SetKind(1);
    FScrollBars = std::make_unique<TFGEScrollProperties>(this, FHorzBar, FVertBar);
    FCentered = true;
    FScrollBarsVisible = true;
    FCornerVisible = true;
    UpdateScrollBarBounds();
}

// The bars are child widgets and live until the QWidget destructor deletes them, so the access
// object that points at them goes first.
TFGECustomImageViewer::~TFGECustomImageViewer() { FScrollBars.reset(); }

int32_t TFGECustomImageViewer::SystemBarSize() const
{
    return int32_t(std::lround(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) * DevicePixelRatio()));
}

int32_t TFGECustomImageViewer::GetScrollBarSize() const
{
    if (FBarSize == 0)
        return SystemBarSize();
    return std::max(FBarSize, 0);
}

// A height of -1 reserves no room for the bar and 0 takes the system's bar size; GetVertBarWidth
// reads its own setting the same way.
int32_t TFGECustomImageViewer::GetHorzBarHeight() const
{
    if (FHorzBarHeight == -1)
        return 0;
    return FHorzBarHeight == 0 ? SystemBarSize() : FHorzBarHeight;
}

int32_t TFGECustomImageViewer::GetVertBarWidth() const
{
    if (FVertBarWidth == -1)
        return 0;
    return FVertBarWidth == 0 ? SystemBarSize() : FVertBarWidth;
}

void TFGECustomImageViewer::SetBarSize(int32_t value)
{
    FBarSize = value;
    FHorzBarHeight = value;
    FVertBarWidth = value;
    FViewportValid = false;
    FMappingValid = false;
    UpdateScrollBarBounds();
    UpdateScrollRanges();
    UpdateOffset();
    Invalidate();
}

// Rounds where GetScaledSize truncates: 999 pixels at 0.5 are 500 here and 499 there. This size
// decides which bars are needed, the other one sets their ranges.
void TFGECustomImageViewer::GetScrollSize(int64_t& Width, int64_t& Height)
{
    if (!HasValidDocument()) {
        Width = Height = 0;
        return;
    }
    Width = std::llround(std::nearbyint(double(FDocument->Width()) * FScale));
    Height = std::llround(std::nearbyint(double(FDocument->Height()) * FScale));
}

void TFGECustomImageViewer::GetOffsetMargins(int32_t& X, int32_t& Y) const
{
    X = 0;
    Y = 0;
}

// The control less the room of the bars in use. The result is cached, and working it out also
// places the bars, so anything that changes the control size, scale, document or margins has to
// clear FViewportValid.
TFGERect TFGECustomImageViewer::GetViewportRect()
{
    if (FViewportValid)
        return FViewportCache;
    FCornerVisible = true;
    TFGERect R{0, 0, ControlWidth(), ControlHeight()};
    int32_t h = GetHorzBarHeight(), w = GetVertBarWidth();
    if (HasValidDocument()) {
        int64_t SW = 0, SH = 0;
        GetScrollSize(SW, SH);
        // The horizontal bar goes when the width fits and the vertical one when the height fits.
        // Without a valid document both keep their room.
        if (R.Right >= SW)
            h = 0;
        if (R.Bottom >= SH)
            w = 0;
        // Take a 500 by 400 control, bars of 17 and a 490 by 450 image. The width fits at first,
        // but the vertical bar leaves 483, which is less than 490, so the horizontal bar returns
        // and the viewport becomes 483 by 383.
        if (h != 0 || w != 0) {
            // A bar that takes room can make the other one necessary.
            if (R.Right - GetScrollBarSize() < SW)
                h = GetHorzBarHeight();
            if (R.Bottom - GetScrollBarSize() < SH)
                w = GetVertBarWidth();
        }
    }
    // The square between the bars exists only while both bars do.
    FCornerVisible = h > 0 && w > 0;
    R.Right = std::max(R.Right - w, 0);
    R.Bottom = std::max(R.Bottom - h, 0);
    FHorzBar->setGeometry(ToLogical({R.Left, R.Bottom, R.Right, ControlHeight()}));
    FVertBar->setGeometry(ToLogical({R.Right, R.Top, ControlWidth(), R.Bottom}));
    FViewportCache = R;
    FViewportValid = true;
    return R;
}

// A cached viewport is returned without touching the bars, so their places are set here again in
// any case.
void TFGECustomImageViewer::UpdateScrollBarBounds()
{
    const TFGERect V = GetViewportRect();
    FHorzBar->setGeometry(ToLogical({V.Left, V.Bottom, V.Right, ControlHeight()}));
    FVertBar->setGeometry(ToLogical({V.Right, V.Top, ControlWidth(), V.Bottom}));
    FHorzBar->update();
    FVertBar->update();
}

TFGERect TFGECustomImageViewer::GetCornerRect() const
{
    if (!FCornerVisible)
        return {};
    const int32_t s = GetScrollBarSize();
    return {ControlWidth() - s, ControlHeight() - s, ControlWidth(), ControlHeight()};
}

// Lets the handler veto a scroll through the reference it is given; with no handler, scrolling is
// allowed. UpdateOffset does not ask, so layout changes still move the image.
bool TFGECustomImageViewer::AllowScroll()
{
    bool allow = true;
    if (OnAllowScroll)
        OnAllowScroll(this, allow);
    return allow;
}

void TFGECustomImageViewer::SetScrollBarsVisible(bool Value)
{
    if (Value == FScrollBarsVisible)
        return;
    FScrollBarsVisible = Value;
    FHorzBar->setVisible(Value);
    FVertBar->setVisible(Value);
}

// There is no early return for an unchanged value: a repeated call also works out ranges and
// offsets again and scrolls to image point 0, 0, if scrolling is allowed.
void TFGECustomImageViewer::SetCentered(bool value)
{
    FMappingValid = false;
    FViewportValid = false;
    FCentered = value;
    FHorzBar->SetCentered(value);
    FVertBar->SetCentered(value);
    UpdateScrollRanges();
    UpdateOffset();
    ScrollToCenter(0, 0);
}

// The base call comes first because the layout reads the new document. Its Invalidate merely
// schedules a paint, which runs after the ranges and offsets below are in place.
void TFGECustomImageViewer::SetDocument(TFGEDocument* Document)
{
    TFGECustomImage::SetDocument(Document);
    FViewportValid = false;
    UpdateScrollBarBounds();
    UpdateScrollRanges();
    UpdateOffset();
}

// Reached from SetScale through the virtual call. The base version, which tells OnScaleChange,
// comes last so that a handler already finds the new offsets. Inside an update bracket the render
// is left to whoever closes it.
void TFGECustomImageViewer::ScaleChanged()
{
    FMappingValid = false;
    FViewportValid = false;
    UpdateScrollRanges();
    UpdateOffset();
    if (FUpdateCount <= 0)
        Invalidate();
    TFGECustomImage::ScaleChanged();
}

void TFGECustomImageViewer::UpdateScrollRanges()
{
    int64_t w = 0, h = 0;
    GetEnlargedScaledSize(w, h);
    // The viewport's bar placement first, so that the bars' windows are the
    // viewport's size in control pixels.
    FViewportValid = false;
    const TFGERect V = GetViewportRect();
    // SetParams can move a bar, and that must not come back as a user scroll. The earlier value is
    // put back, not false, because a caller may already have set the flag.
    const bool was = FBarsUpdating;
    FBarsUpdating = true;
    FHorzBar->SetParams(ClampToInt32(w), V.Right - V.Left);
    FVertBar->SetParams(ClampToInt32(h), V.Bottom - V.Top);
    FBarsUpdating = was;
}

// Turns the bar positions into the image's offsets; everything that changes ranges or margins ends
// up here. Changed runs at the end even when neither offset moved.
void TFGECustomImageViewer::UpdateOffset()
{
    int64_t SW = 0, SH = 0;
    GetEnlargedScaledSize(SW, SH);
    const TFGERect V = GetViewportRect();
    BeginUpdate();
    double ox, oy;
    const int64_t vw = int64_t(V.Right) - V.Left, vh = int64_t(V.Bottom) - V.Top;
    // An axis that fits is centred and its bar position ignored. With a viewport of 800, an image
    // of 500 and margins of 50 the enlarged size is 600: 100 is left at each side, and adding the
    // margin puts the image at 150.
    if (FCentered && vw > SW)
        ox = double(vw - SW) / 2;
    else
        ox = -double(FHorzBar->Position());
    if (FCentered && vh > SH)
        oy = double(vh - SH) / 2;
    else
        oy = -double(FVertBar->Position());
    int32_t mx = 0, my = 0;
    GetOffsetMargins(mx, my);
    SetOffsetHorz(float(ox + mx));
    SetOffsetVert(float(oy + my));
    FMappingValid = false;
    FViewportValid = false;
    EndUpdate();
    Changed();
}

void TFGECustomImageViewer::GetEnlargedScaledSize(int64_t& Width, int64_t& Height)
{
    int32_t w = 0, h = 0;
    GetScaledSize(w, h);
    int32_t mx = 0, my = 0;
    GetOffsetMargins(mx, my);
    Width = w + 2 * int64_t(mx);
    Height = h + 2 * int64_t(my);
}

void TFGECustomImageViewer::DoScroll()
{
    if (OnScroll)
        OnScroll(this);
}

void TFGECustomImageViewer::ScrollBarChanged(TArrowBar* Bar)
{
    // AllowScroll is asked first, so its handler also runs for bar moves that are then ignored
    // because the viewer caused them.
    if (!AllowScroll() || FBarsUpdating)
        return;
    Bar->update();
    UpdateOffset();
    DoScroll();
    Invalidate();
}

void TFGECustomImageViewer::ScrollBy(float Dx, float Dy)
{
    if (!AllowScroll())
        return;
    FBarsUpdating = true;
    const float h = FHorzBar->Position(), v = FVertBar->Position();
    FHorzBar->SetPosition(h + Dx);
    FVertBar->SetPosition(v + Dy);
    FBarsUpdating = false;
    // Compared after the move because a bar may stop at the end of its range; then nothing has
    // scrolled and OnScroll stays silent. Unlike ScrollBarChanged, this asks for no Invalidate of
    // its own.
    if (h != FHorzBar->Position() || v != FVertBar->Position()) {
        UpdateOffset();
        DoScroll();
    }
}

// Brings an image point to the middle of the viewport as far as the bars allow. For X = 1000 at
// scale 0.5 in a viewport of 400 the position is 500 - 200 = 300; with no margin the offset is
// then -300 and the point stands at 200.
void TFGECustomImageViewer::ScrollToCenter(float X, float Y)
{
    if (!AllowScroll())
        return;
    FBarsUpdating = true;
    UpdateScrollBarBounds();
    const TFGERect V = GetViewportRect();
    int32_t mx = 0, my = 0;
    GetOffsetMargins(mx, my);
    FHorzBar->SetPosition(float(double(X) * FScale - (V.Right - V.Left) / 2.0 + mx));
    FVertBar->SetPosition(float(double(Y) * FScale - (V.Bottom - V.Top) / 2.0 + my));
    FBarsUpdating = false;
    UpdateOffset();
    DoScroll();
}

// The layout follows the new control size first. The base then checks the projection's size, and
// Invalidate comes last so that the paint finds all of it settled.
void TFGECustomImageViewer::Resized()
{
    FViewportValid = false;
    UpdateScrollBarBounds();
    FMappingValid = false;
    FViewportValid = false;
    UpdateScrollRanges();
    UpdateOffset();
    TFGECustomImage::Resized();
    Invalidate();
}

void TFGECustomImageViewer::PaintRect(const TFGERect& Rect)
{
    TFGECustomImage::PaintRect(Rect);
    if (FNoBackground)
        return;
    for (TCustomRangeBar* bar : {FHorzBar, FVertBar}) {
        const QRect g = bar->geometry();
        if (ToLogical(Rect).intersects(g))
            bar->update();
    }
    // The buffer ends at the viewport, so the square between the bars is painted by
    // PaintOutsideBuffer in the paint event. The FInPaint test keeps that event from scheduling
    // itself again.
    if (FCornerVisible && FDocument && !FDocument->IsEmpty() && !FInPaint)
        update(ToLogical(GetCornerRect()));
}

void TFGECustomImageViewer::PaintOutsideBuffer(QPainter& canvas)
{
    if (FNoBackground || !FCornerVisible || !FDocument || FDocument->IsEmpty())
        return;
    const TFGERect c = GetCornerRect();
    canvas.fillRect(QRect(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top),
                    QColor::fromRgb(ColorToARGB(clBtnFace)));
}

// --- TFGECustomRotableImageViewer ----------------------------------------------

TFGECustomRotableImageViewer::TFGECustomRotableImageViewer(QWidget* parent)
    : TFGECustomImageViewer(parent),
      FDisplayTransform(std::make_unique<TFGEAffineTransformation>()),
      FImageToControlRotation(std::make_unique<TFGEAffineTransformation>()),
      FControlToImageRotation(std::make_unique<TFGEAffineTransformation>()),
      FMarginTransform(std::make_unique<TFGEAffineTransformation>()),
      FControlRotation(std::make_unique<TFGEAffineTransformation>())
{
    // Held as a replaceable function, so the cursor can come from elsewhere. This one returns
    // device pixels within the control, the unit ScrollPointUnderCursor works in.
    CursorPos = [this] {
        const QPoint logical = mapFromGlobal(QCursor::pos());
        return DevicePoint(QPointF(logical));
    };
}

TFGECustomRotableImageViewer::~TFGECustomRotableImageViewer() = default;

void TFGECustomRotableImageViewer::SetScale(float Value)
{
    // The limit is applied here as well, because the comparison needs the value that will be
    // stored; otherwise 0 at a scale of 0.001 would look like a change.
    if (!(Value >= 0.001f))
        Value = 0.001f;
    if (Value == FScale)
        return;
    FDisplayTransformValid = false;
    TFGECustomImageViewer::SetScale(Value);
}

void TFGECustomRotableImageViewer::SetRotation(int32_t Value)
{
    if (Value == FRotation)
        return;
    // The remainder keeps its sign: -450 becomes -90 and 720 becomes 0. Code that tests for a half
    // turn therefore checks both 180 and -180.
    FRotation = Value % 360;
    UpdateRotationTransforms();
    FMappingValid = false;
    FViewportValid = false;
    FDisplayTransformValid = false;
    UpdateScrollRanges();
    UpdateOffset();
    Invalidate();
}

void TFGECustomRotableImageViewer::SetOversize(bool Value)
{
    if (Value == FOversize)
        return;
    FOversize = Value;
    UpdateOversize();
    // The margins change the scroll ranges, the offsets and the mapping.
    FMappingValid = false;
    FViewportValid = false;
    FDisplayTransformValid = false;
    UpdateScrollRanges();
    UpdateOffset();
    Invalidate();
}

// With oversize on, the margin on each side is the control size less 150. In a 1000 pixel wide
// control it is 850, so at bar position 0 the image starts at 850 and 150 pixels of it can still
// be seen.
void TFGECustomRotableImageViewer::UpdateOversize()
{
    if (FOversize) {
        FOversizeX = ControlWidth() - 150;
        FOversizeY = ControlHeight() - 150;
    } else {
        FOversizeX = 0;
        FOversizeY = 0;
    }
    // A control smaller than the margin's allowance gets no negative margin.
    FOversizeX = std::max(FOversizeX, 0);
    FOversizeY = std::max(FOversizeY, 0);
}

// Half the difference between the turned image's bounds and its plain scaled size, per axis. A
// margin can be negative: 1000 by 500 at 90 degrees and scale 1 has bounds of about 500 by 1000,
// so X gets -250 and Y 250. At 0 and 180 degrees the size does not change.
void TFGECustomRotableImageViewer::UpdateRotationMargins()
{
    if (!HasValidDocument() || FRotation == 0 || FRotation == 180 || FRotation == -180) {
        FRotationMarginX = 0;
        FRotationMarginY = 0;
        return;
    }
    const float w = float(FDocument->Width()), h = float(FDocument->Height());
    TFGEAffineTransformation& t = *FMarginTransform;
    t.Clear();
    t.SetSourceRect(0, 0, w, h);
    t.Translate(-w / 2, -h / 2);
    // The display turns by the negative angle, but a rectangle's bounds have the same size for
    // either sign.
    t.Rotate(0, 0, float(FRotation));
    t.Translate(w / 2, h / 2);
    t.Scale(FScale, FScale);
    t.PrepareTransform();
    const TFGERect B = t.GetTransformedBounds();
    const int64_t sw = std::llround(std::nearbyint(double(w) * FScale));
    const int64_t sh = std::llround(std::nearbyint(double(h) * FScale));
    FRotationMarginX = ClampToInt32((int64_t(B.Right) - B.Left - sw) / 2);
    FRotationMarginY = ClampToInt32((int64_t(B.Bottom) - B.Top - sh) / 2);
}

// These transforms are used through ReverseTransformInt, which undoes their turn. The one built
// with the positive angle therefore turns by the negative angle, the way UpdateDisplayTransform
// draws, and the one built with the negative angle turns back.
void TFGECustomRotableImageViewer::UpdateRotationTransforms()
{
    if (!FDocument)
        return;
    const float w = float(FDocument->Width()), h = float(FDocument->Height());
    for (auto [t, angle] : {std::pair{FImageToControlRotation.get(), float(FRotation)},
                            std::pair{FControlToImageRotation.get(), -float(FRotation)}}) {
        t->Clear();
        t->SetSourceRect(0, 0, w, h);
        t->Translate(-w / 2, -h / 2);
        t->Rotate(0, 0, angle);
        t->Translate(w / 2, h / 2);
        t->PrepareTransform();
    }
    // ImageToControl already goes through the first transform built above, so the centre can only
    // be taken after the loop. If the offsets change later, RotatePoint notices the moved centre.
    FControlRotationCenter = ImageToControl(QPoint(FDocument->Width() / 2, FDocument->Height() / 2));
    FControlRotation->Clear();
    FControlRotation->SetSourceRect(0, 0, float(ControlWidth()), float(ControlHeight()));
    FControlRotation->Rotate(float(FControlRotationCenter.x()), float(FControlRotationCenter.y()), float(FRotation));
    FControlRotation->PrepareTransform();
}

void TFGECustomRotableImageViewer::SetDocument(TFGEDocument* Document)
{
    // The transforms turn about the document's centre, so a new document
    // needs them anew, after its offsets are known.
    FDisplayTransformValid = false;
    TFGECustomImageViewer::SetDocument(Document);
    UpdateRotationTransforms();
}

void TFGECustomRotableImageViewer::GetScrollSize(int64_t& Width, int64_t& Height)
{
    TFGECustomImageViewer::GetScrollSize(Width, Height);
    if (!HasValidDocument())
        return;
    Width += 2 * (int64_t(FRotationMarginX) + FOversizeX);
    Height += 2 * (int64_t(FRotationMarginY) + FOversizeY);
}

void TFGECustomRotableImageViewer::GetOffsetMargins(int32_t& X, int32_t& Y) const
{
    X = FRotationMarginX + FOversizeX;
    Y = FRotationMarginY + FOversizeY;
}

// The margins depend on the scale, the angle and the document and feed every size used below, so
// they are measured before the base sets the ranges.
void TFGECustomRotableImageViewer::UpdateScrollRanges()
{
    UpdateRotationMargins();
    TFGECustomImageViewer::UpdateScrollRanges();
}

// The display transform has the offsets built in, so it is stale as soon as they may move.
void TFGECustomRotableImageViewer::UpdateOffset()
{
    FDisplayTransformValid = false;
    TFGECustomImageViewer::UpdateOffset();
}

void TFGECustomRotableImageViewer::ScrollToCenter(float X, float Y)
{
    // The margins come in through GetOffsetMargins.
    TFGECustomImageViewer::ScrollToCenter(X, Y);
}

// Turns in image pixels about the document's centre first, then scales and shifts like the
// unturned view. ControlToImage runs these steps backwards; each step gives whole pixels, so a
// round trip can be off slightly.
QPoint TFGECustomRotableImageViewer::ImageToControl(const QPoint& p)
{
    QPoint q = p;
    if (FRotation != 0) {
        int32_t x = 0, y = 0;
        FImageToControlRotation->ReverseTransformInt(p.x(), p.y(), x, y);
        q = QPoint(x, y);
    }
    return TFGECustomImageViewer::ImageToControl(q);
}

QPoint TFGECustomRotableImageViewer::ControlToImage(const QPoint& p)
{
    const QPoint q = TFGECustomImageViewer::ControlToImage(p);
    if (FRotation == 0)
        return q;
    int32_t x = 0, y = 0;
    FControlToImageRotation->ReverseTransformInt(q.x(), q.y(), x, y);
    return QPoint(x, y);
}

void TFGECustomRotableImageViewer::ImageRectToControl(TFGERect& Rect)
{
    if (FRotation == 0) {
        TFGECustomImageViewer::ImageRectToControl(Rect);
        return;
    }
    // A turned rectangle is no longer upright, so the result is the upright box around its four
    // corners. At 45 degrees a 100 pixel square needs about 141 each way, and converting the box
    // back gives a larger rectangle than the original.
    const QPoint c[4] = {ImageToControl({Rect.Left, Rect.Top}), ImageToControl({Rect.Right, Rect.Top}),
                         ImageToControl({Rect.Left, Rect.Bottom}), ImageToControl({Rect.Right, Rect.Bottom})};
    Rect = {c[0].x(), c[0].y(), c[0].x(), c[0].y()};
    for (const QPoint& p : c) {
        Rect.Left = std::min(Rect.Left, p.x());
        Rect.Top = std::min(Rect.Top, p.y());
        Rect.Right = std::max(Rect.Right, p.x());
        Rect.Bottom = std::max(Rect.Bottom, p.y());
    }
}

void TFGECustomRotableImageViewer::ControlRectToImage(TFGERect& Rect)
{
    if (FRotation == 0) {
        TFGECustomImageViewer::ControlRectToImage(Rect);
        return;
    }
    const QPoint c[4] = {ControlToImage({Rect.Left, Rect.Top}), ControlToImage({Rect.Right, Rect.Top}),
                         ControlToImage({Rect.Left, Rect.Bottom}), ControlToImage({Rect.Right, Rect.Bottom})};
    Rect = {c[0].x(), c[0].y(), c[0].x(), c[0].y()};
    for (const QPoint& p : c) {
        Rect.Left = std::min(Rect.Left, p.x());
        Rect.Top = std::min(Rect.Top, p.y());
        Rect.Right = std::max(Rect.Right, p.x());
        Rect.Bottom = std::max(Rect.Bottom, p.y());
    }
}

QPoint TFGECustomRotableImageViewer::RotatePoint(const QPoint& p)
{
    if (FRotation == 0 || !FDocument)
        return p;
    const QPoint c = ImageToControl(QPoint(FDocument->Width() / 2, FDocument->Height() / 2));
    // The cached transform depends on the centre and the angle. Scrolling and zooming show up here
    // as a moved centre; a new angle has already rebuilt it through UpdateRotationTransforms.
    if (c != FControlRotationCenter) {
        FControlRotation->Clear();
        FControlRotation->SetSourceRect(0, 0, float(ControlWidth()), float(ControlHeight()));
        FControlRotation->Rotate(float(c.x()), float(c.y()), float(FRotation));
        FControlRotation->PrepareTransform();
        FControlRotationCenter = c;
    }
    int32_t x = 0, y = 0;
    FControlRotation->ReverseTransformInt(p.x(), p.y(), x, y);
    return QPoint(x, y);
}

void TFGECustomRotableImageViewer::ScrollPointUnderCursor(int32_t X, int32_t Y)
{
    if (!AllowScroll())
        return;
    // Without the wide margins there is seldom room to bring a point under an off-centre cursor,
    // so the point is simply centred.
    if (!FOversize) {
        ScrollToCenter(float(X), float(Y));
        return;
    }
    FBarsUpdating = true;
    UpdateScrollBarBounds();
    const TFGERect V = GetViewportRect();
    const QPoint cursor = CursorPos ? CursorPos() : QPoint(V.Right / 2, V.Bottom / 2);
    const double cx = (V.Left + V.Right) / 2.0, cy = (V.Top + V.Bottom) / 2.0;
    int32_t mx = 0, my = 0;
    GetOffsetMargins(mx, my);
    // ScrollToCenter's position plus the cursor's distance from the middle. With a viewport from 0
    // to 800 and the cursor at 600 this adds 400 - 600 = -200, and the image point lands at 600
    // instead of 400.
    FHorzBar->SetPosition(float(double(X) * FScale - (V.Right - V.Left) / 2.0 + mx + (cx - cursor.x())));
    FVertBar->SetPosition(float(double(Y) * FScale - (V.Bottom - V.Top) / 2.0 + my + (cy - cursor.y())));
    FBarsUpdating = false;
    UpdateOffset();
    DoScroll();
}

void TFGECustomRotableImageViewer::Resized()
{
    FDisplayTransformValid = false;
    // The oversize margins come from the control's size, so they are renewed before the base class
    // works out ranges and offsets from them.
    UpdateOversize();
    UpdateRotationTransforms();
    TFGECustomImageViewer::Resized();
}

void TFGECustomRotableImageViewer::RotatedPixel(void* data, int32_t x, int32_t y, uint8_t opacity, uint32_t* dest,
                                                const uint8_t* source)
{
    auto* self = static_cast<TFGECustomRotableImageViewer*>(data);
    *dest = self->CheckerPixel(x - self->FCheckerOriginX, y - self->FCheckerOriginY);
    // The checker colour has just replaced whatever the destination held, and the image is blended
    // over it. Pixels handled here need no background fill beforehand.
    self->FPixelRoutine(source, dest, opacity);
}

void TFGECustomRotableImageViewer::UpdateDisplayTransform(int32_t LevelWidth, int32_t LevelHeight)
{
    if (FDisplayTransformValid || !FDocument)
        return;
    // From level pixels to control pixels: a document 4000 wide with a level of 1000 at scale 0.2
    // gives 4 * 0.2 = 0.8. The valid flag does not record the level's size; it relies on the level
    // following from the scale, whose setter clears the flag.
    const float ratio = float(double(FDocument->Width()) / LevelWidth * FScale);
    const float cx = LevelWidth / 2.0f, cy = LevelHeight / 2.0f;
    TFGEAffineTransformation& t = *FDisplayTransform;
    t.Clear();
    t.SetSourceRect(0, 0, float(LevelWidth), float(LevelHeight));
    t.Translate(-cx, -cy);
    t.Rotate(0, 0, -float(FRotation));
    t.Translate(cx, cy);
    t.Scale(ratio, ratio);
    t.Translate(FOffsetX, FOffsetY);
    t.PrepareTransform();
    FDisplayTransformValid = true;
}

TFGERect TFGECustomRotableImageViewer::LevelPixelsToControl(const TTileManager* Level, const TFGERect& Pixels)
{
    if (FRotation == 0)
        return TFGECustomImageViewer::LevelPixelsToControl(Level, Pixels);
    UpdateDisplayTransform(Level->Width, Level->Height);
    // The level pixels' outline turned onto the control; every control pixel
    // the drawing may map into it lies within its bounds, give or take the
    // rounding of the fixed-point reverse mapping.
    const float x1 = float(Pixels.Left), y1 = float(Pixels.Top);
    // The level rectangle is inclusive, so one is added to reach the outer edge of its last pixel.
    // Without it a single pixel would have no area.
    const float x2 = float(Pixels.Right + 1), y2 = float(Pixels.Bottom + 1);
    const TFGEFloatPair corners[4] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const TFGEFloatPair p = AffineTransformPoint(*FDisplayTransform, corners[i]);
        minX = i ? std::min(minX, double(p.x)) : p.x;
        maxX = i ? std::max(maxX, double(p.x)) : p.x;
        minY = i ? std::min(minY, double(p.y)) : p.y;
        maxY = i ? std::max(maxY, double(p.y)) : p.y;
    }
    return {ClampToInt32(std::floor(minX) - 2), ClampToInt32(std::floor(minY) - 2), ClampToInt32(std::ceil(maxX) + 2),
            ClampToInt32(std::ceil(maxY) + 2)};
}

void TFGECustomRotableImageViewer::RotatedRow(void* data, int32_t x, int32_t y, int32_t count, uint8_t opacity,
                                              uint32_t* dest, const uint8_t* source)
{
    auto* self = static_cast<TFGECustomRotableImageViewer*>(data);
    // This can be negative, since a turned image may reach left of the origin. The unsigned shift
    // still alternates evenly there: with a shift of 3, columns -8 to -1 all give bit 1, the
    // opposite of columns 0 to 7.
    const int32_t dx = x - self->FCheckerOriginX;
    const uint32_t shift = uint32_t(self->FCheckerShift);
    const bool cy = (uint32_t(y - self->FCheckerOriginY) >> shift) & 1;
    // Colour of a column whose checker bit equals the row's, and of the others.
    const uint32_t same = self->FCheckerColor1, other = self->FCheckerColor2;
    for (int32_t i = 0; i < count; ++i)
        dest[i] = (((uint32_t(dx + i) >> shift) & 1) == cy) ? same : other;
    self->FSpanRoutine(source, dest, count, opacity);
}

// At angle 0 the band drawing of the base is used. Otherwise the level goes through the display
// transform, and the callbacks find the routines and the checker origin in members, which must all
// be set before TransformBitmapToMap runs.
void TFGECustomRotableImageViewer::RenderImageRect(const TFGERect& Rect)
{
    if (FRotation == 0) {
        TFGECustomImageViewer::RenderImageRect(Rect);
        return;
    }
    if (!FProjection) {
        FillBackground(Rect);
        return;
    }
    bool reduced = false;
    TTileManager* tiles = FProjection->GetTilesForScale(FScale, reduced);
    if (!tiles || tiles->Width <= 0 || tiles->Height <= 0) {
        FillBackground(Rect);
        return;
    }
    std::unique_ptr<TFGEBitmap> level(TFGEBitmap::CreateOnTiles(tiles));
    UpdateDisplayTransform(level->Width(), level->Height());
    // The checkerboard is laid out in control coordinates from the image's offset, so its squares
    // stay upright while the image over them is turned.
    FCheckerOriginX = RoundEven(FOffsetX);
    FCheckerOriginY = RoundEven(FOffsetY);
    FPixelRoutine = PixelBlendTable[level->Format()][pfRGBA][reduced ? bmBlendPreMult : bmBlend];
    // A format without a pixel routine here (relief) blends nothing, row or pixel.
    FSpanRoutine = FPixelRoutine == CompositeNothingPixel
                       ? CompositeNothingSpan
                       : SpanBlendTable[level->Format()][pfRGBA][reduced ? bmBlendPreMult : bmBlend];
    TFGETransformToMapRecord record;
    record.Transformation = FDisplayTransform.get();
    record.DestRect = Rect;
    record.PixelProc = &TFGECustomRotableImageViewer::RotatedPixel;
    record.RowProc = &TFGECustomRotableImageViewer::RotatedRow;
    record.Data = this;
    record.Background = ColorPixel();
    // The background fill of the rectangle, less the window the turned image
    // writes whole when it draws (filled afterwards only when it does not).
    const TFGERect W = TransformToMapWindow(FBackBuffer.get(), record);
    if (IsEmpty(W)) {
        FillBackground(Rect);
    } else {
        // Four strips around the window: above and below at full width, then left and right
        // between them. Together they cover the rest of the rectangle without filling a pixel
        // twice, and a strip with no area is skipped by FillBackground.
        FillBackground({Rect.Left, Rect.Top, Rect.Right, W.Top});
        FillBackground({Rect.Left, W.Bottom, Rect.Right, Rect.Bottom});
        FillBackground({Rect.Left, W.Top, W.Left, W.Bottom});
        FillBackground({W.Right, W.Top, Rect.Right, W.Bottom});
    }
    if (!TransformBitmapToMap(FBackBuffer.get(), level.get(), record) && !IsEmpty(W))
        FillBackground(W);
}

// --- helpers -----------------------------------------------------------------

void ViewerCenterImage(TFGECustomImageViewer* viewer)
{
    if (!viewer || !viewer->Document())
        return;
    // Divided as doubles to keep the half pixel: a width of 101 centres on 50.5.
    viewer->ScrollToCenter(float(viewer->Document()->Width() / 2.0), float(viewer->Document()->Height() / 2.0));
}

// The viewer must not be null here, unlike in ViewerCenterImage, which returns quietly.
QPoint ViewerRotatePoint(TFGECustomRotableImageViewer* viewer, const QPoint& p) { return viewer->RotatePoint(p); }
