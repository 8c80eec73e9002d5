/*
 * Keeps a rectangle in image coordinates, shows it in view pixels and lets the pointer reshape it.
 * GetViewRect joins the two spaces: painting, hit testing and dragging all start from the view
 * rectangle it computes. A press picks a handle through HitTest, moves turn the pointer into a new
 * band through DragRect, and the release ends the drag. FPaintNesting is shared by dragging,
 * drawing and the dash timer: while it is above zero, ticks do nothing, so each raise needs its
 * matching drop.
 */
#include "engine/viewer/FGE_RubberbandOverlay.h"

#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

bool IsEmpty(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Rectangles that don't meet give an inverted result, which callers must test with IsEmpty:
// columns 0..10 and 20..30 give Left 20, Right 10.
TFGERect Intersect(const TFGERect& a, const TFGERect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

TFGERect Union(const TFGERect& a, const TFGERect& b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// An image coordinate in view pixels: v * scale / 65536 + offset, the sum
// truncated toward zero as a whole (exact in 64 bits).
int32_t MapCoord(int32_t v, int32_t scale, int32_t offset)
{
    // Dividing the whole sum matters for negative results: v 3, scale 98304 (1.5) and offset -5
    // sum to -0.5 and give 0, while truncating 4.5 first would give -1.
    return Saturate((int64_t(v) * scale + int64_t(offset) * 65536) / 65536);
}

}  // namespace

TFGERubberbandOverlay::TFGERubberbandOverlay() : FDashTimer(std::make_unique<QTimer>())
{
    FDashTimer->setInterval(kDashInterval);
    // The timer is both sender and context object, so this class need not be a QObject, and the
    // connection ends with the timer that this object owns.
    QObject::connect(FDashTimer.get(), &QTimer::timeout, FDashTimer.get(), [this] { DashTimerTick(); });
}

TFGECustomOverlay* TFGERubberbandOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TFGERubberbandOverlay>(collection);
}

TFGERubberbandOverlay* TFGERubberbandOverlay::CreateWithRect(TFGEOverlayCollection* collection,
                                                             const TFGERect& rect)
{
    auto* band = static_cast<TFGERubberbandOverlay*>(Create(collection));
    band->FBandRect = rect;
    band->FDashTimer->start();
    return band;
}

TFGERubberbandOverlay::~TFGERubberbandOverlay()
{
    BeginDestruction();
    FDashTimer->stop();
}

TFGECustomImage* TFGERubberbandOverlay::Viewer() const { return Collection() ? Collection()->Owner() : nullptr; }

void TFGERubberbandOverlay::SetRect(const TFGERect& rect)
{
    FBandRect = rect;
    // An empty rectangle neither starts the timer nor stops a running one.
    if (!FDashTimer->isActive() && !IsEmpty(rect))
        FDashTimer->start();
}

TFGERect TFGERubberbandOverlay::GetViewRect() const
{
    TFGEImageMapping m;
    if (TFGECustomImage* viewer = Viewer()) {
        // The mapping is brought up to date before it is read; without a viewer the default
        // mapping is used.
        viewer->UpdateMapping();
        m = viewer->ImageMapping();
    }
    return MapToView(m, FBandRect);
}

// Each side is mapped by itself, so a small band can vanish when zoomed out: at scale 16384 (a
// quarter), sides 0 and 3 both map to 0.
TFGERect TFGERubberbandOverlay::MapToView(const TFGEImageMapping& m, const TFGERect& r)
{
    return {MapCoord(r.Left, m.ScaleX, m.OffsetX), MapCoord(r.Top, m.ScaleY, m.OffsetY),
            MapCoord(r.Right, m.ScaleX, m.OffsetX), MapCoord(r.Bottom, m.ScaleY, m.OffsetY)};
}

uint8_t TFGERubberbandOverlay::HitTest(const TFGERect& V, int32_t x, int32_t y) const
{
    // With handle size 3, t is 4: a left side at 10 is hit from x 6 to 14.
    const int64_t t = int64_t(FHandleSize) + 1;
    auto near = [t](int64_t a, int64_t b) { return std::llabs(a - b) <= t; };
    // Right and Bottom are exclusive, so the last column and row inside the band are the ones
    // compared.
    const int64_t right = int64_t(V.Right) - 1, bottom = int64_t(V.Bottom) - 1;
    const bool nearLeft = near(V.Left, x), nearRight = near(right, x);
    const bool nearColumn = near((int64_t(V.Left) + V.Right - 1) / 2, x);
    const bool nearTop = near(V.Top, y), nearBottom = near(bottom, y);
    const bool nearRow = near((int64_t(V.Top) + V.Bottom - 1) / 2, y);
    // Order decides where handles overlap: corners win over edge middles, both win over the
    // inside, and on a tiny band the bottom right corner comes first.
    if (FBandFlags & bfCornerHandles) {
        if (nearRight && nearBottom)
            return hcBottomRight;
        if (nearLeft && nearBottom)
            return hcBottomLeft;
        if (nearRight && nearTop)
            return hcTopRight;
        if (nearLeft && nearTop)
            return hcTopLeft;
    }
    if (FBandFlags & bfEdgeHandles) {
        if (nearRight && nearRow)
            return hcRight;
        if (nearColumn && nearBottom)
            return hcBottom;
        if (nearLeft && nearRow)
            return hcLeft;
        if (nearTop && nearColumn)
            return hcTop;
    }
    // The inside leaves out the last column and row.
    if ((FBandFlags & bfMovable) && V.Left <= x && x < right && V.Top <= y && y < bottom)
        return hcInside;
    return hcNone;
}

// V must not be empty, since its width and height are divisors; MouseMove checks that first. With
// B from 100 to 200 shown at V from 50 to 250, x 150 and dx 0 give 100 / 200 * 100 + 100 = 150.
TFGERect TFGERubberbandOverlay::DragRect(uint8_t code, const TFGERect& S, const TFGERect& B, const TFGERect& V,
                                         int32_t dx, int32_t dy, int32_t x, int32_t y, bool keep)
{
    // The pointer as an image point, through the band's present scale.
    const int32_t e = Saturate(static_cast<int64_t>(std::trunc(double(int64_t(x) - dx - V.Left) /
                                                                    double(int64_t(V.Right) - V.Left) *
                                                                    double(int64_t(B.Right) - B.Left) +
                                                                double(B.Left))));
    const int32_t f = Saturate(static_cast<int64_t>(std::trunc(double(int64_t(y) - dy - V.Top) /
                                                                    double(int64_t(V.Bottom) - V.Top) *
                                                                    double(int64_t(B.Bottom) - B.Top) +
                                                                double(B.Top))));
    // Starting from S rather than B leaves the sides not being dragged where they were at the
    // press, even after earlier moves crossed over and swapped them.
    TFGERect N = S;
    // A side set onto the opposite one is put one pixel before it, so the
    // band never becomes empty.
    auto setLeft = [&N](int32_t v) { N.Left = v == N.Right ? v - 1 : v; };
    auto setRight = [&N](int32_t v) { N.Right = v == N.Left ? N.Left - 1 : v; };
    auto setTop = [&N](int32_t v) { N.Top = v == N.Bottom ? v - 1 : v; };
    auto setBottom = [&N](int32_t v) { N.Bottom = v == N.Top ? N.Top - 1 : v; };
    switch (code) {
    case hcInside:
        // The size comes from S, so moving never changes it: 10..30 moved to e = 15 becomes
        // 15..35.
        N = {e, f, Saturate(int64_t(S.Right) + e - S.Left), Saturate(int64_t(S.Bottom) + f - S.Top)};
        break;
    case hcLeft: setLeft(e); break;
    case hcRight: setRight(e); break;
    case hcTop: setTop(f); break;
    case hcBottom: setBottom(f); break;
    case hcTopLeft:
        setLeft(e);
        setTop(f);
        break;
    case hcTopRight:
        setRight(e);
        setTop(f);
        break;
    case hcBottomLeft:
        setLeft(e);
        setBottom(f);
        break;
    case hcBottomRight:
        setRight(e);
        setBottom(f);
        break;
    // An unknown code gives back the present band, which MouseMove takes as no change.
    default: return B;
    }
    if (keep) {
        // The corner moves along the diagonal, following the vertical move.
        const int64_t dv = int64_t(N.Bottom) - S.Bottom;
        // The horizontal position taken from the pointer is replaced here. A top moved up by 10
        // gives dt = -10, so the left side goes 10 left or the right side 10 right, and width and
        // height both grow by 10.
        const int64_t dt = int64_t(N.Top) - S.Top;
        switch (code) {
        case hcBottomRight: setRight(Saturate(S.Right + dv)); break;
        case hcBottomLeft: setLeft(Saturate(S.Left - dv)); break;
        case hcTopLeft: setLeft(Saturate(S.Left + dt)); break;
        case hcTopRight: setRight(Saturate(S.Right - dt)); break;
        default: break;
        }
    }
    // A side dragged past its opposite is put in order only now, because the differences above
    // need the unswapped sides. A right side at 4 with left 10 becomes 4..10.
    if (N.Right < N.Left)
        std::swap(N.Left, N.Right);
    if (N.Bottom < N.Top)
        std::swap(N.Top, N.Bottom);
    return N;
}

void TFGERubberbandOverlay::MouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    // A second press during a drag must not raise FPaintNesting again, as a single release follows
    // it down.
    if (FDragging)
        return;
    const TFGERect V = GetViewRect();
    FActiveHandle = HitTest(V, X, Y);
    FDragging = FActiveHandle != hcNone;
    if (!FDragging)
        return;
    ++FPaintNesting;
    FStartRect = FBandRect;
    FInvalidated = {};
    // Grabbing the inside 7 pixels from the left keeps that distance throughout the drag; a
    // handle's side goes straight to the pointer.
    FDragX = FActiveHandle == hcInside ? X - V.Left : 0;
    FDragY = FActiveHandle == hcInside ? Y - V.Top : 0;
}

void TFGERubberbandOverlay::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    const TFGERect V = GetViewRect();
    if (!FDragging) {
        FActiveHandle = HitTest(V, X, Y);
        if (TFGECustomImage* viewer = Viewer()) {
            if (OnGetCursor)
                viewer->setCursor(OnGetCursor(FActiveHandle));
            else
                viewer->unsetCursor();
        }
        return;
    }
    if (IsEmpty(V))
        return;
    const TFGERect N = DragRect(FActiveHandle, FStartRect, FBandRect, V, FDragX, FDragY, X, Y,
                                (Shift & ssShift) != 0 || FKeepProportions);
    // When zoomed in, many pointer moves stay within one image pixel and need no repaint.
    if (N == FBandRect)
        return;
    ++FPaintNesting;
    FBandRect = N;
    // Where the band was, where it was before that, and where it is now; the
    // handles reach HandleSize beyond the frame.
    TFGERect area = Union(V, GetViewRect());
    // Union doesn't skip empty rectangles, so the one MouseDown leaves behind would stretch the
    // area to its coordinates.
    if (!IsEmpty(FInvalidated))
        area = Union(area, FInvalidated);
    const int32_t g = 2 * FHandleSize;
    area = {Saturate(int64_t(area.Left) - g), Saturate(int64_t(area.Top) - g), Saturate(int64_t(area.Right) + g),
            Saturate(int64_t(area.Bottom) + g)};
    if (TFGECustomImage* viewer = Viewer())
        viewer->InvalidateView(area);
    FInvalidated = area;
    --FPaintNesting;
}

void TFGERubberbandOverlay::MouseUp(TMouseButton, TShiftState, int32_t, int32_t)
{
    // A release without a drag must leave the count alone, since MouseDown didn't raise it.
    if (!FDragging)
        return;
    if (FPaintNesting > 0)
        --FPaintNesting;
    FDragging = false;
}

void TFGERubberbandOverlay::RepaintView(const TFGERect& rect) const
{
    if (TFGECustomImage* viewer = Viewer())
        if (!IsEmpty(rect))
            viewer->FlushBufferRect(rect);
}

void TFGERubberbandOverlay::DashTimerTick()
{
    if (FPaintNesting > 0)
        return;
    // The phase runs from 0 to 7 and comes round after eight ticks, 1.6 seconds at kDashInterval.
    FDashPhase = (FDashPhase + 1) % 8;
    if (IsEmpty(FBandRect))
        return;
    // Only the frame changes: its four one-pixel edges are painted again.
    const TFGERect V = GetViewRect();
    RepaintView({V.Left, V.Top, V.Right, V.Top + 1});
    RepaintView({V.Left, V.Bottom - 1, V.Right, V.Bottom});
    RepaintView({V.Left, V.Top, V.Left + 1, V.Bottom});
    RepaintView({V.Right - 1, V.Top, V.Right, V.Bottom});
}

void TFGERubberbandOverlay::DrawOnScreen(TFGECustomImage*, QPainter& Canvas, const TFGERect& Rect)
{
    if (IsEmpty(FBandRect) || FBandFlags == 0)
        return;
    Draw(Canvas, GetViewRect(), Rect);
}

void TFGERubberbandOverlay::Draw(QPainter& Canvas, const TFGERect& V, const TFGERect& Clip)
{
    ++FPaintNesting;
    // The destructor lowers the count on the early return below as well; a count left raised would
    // stop the dashes for good.
    struct Close {
        int32_t& nesting;
        ~Close() { --nesting; }
    } close{FPaintNesting};

    if (FBandFlags & bfDashedFrame) {
        // The four edges, each walked without its end point, in dashes
        // anchored at the band's top-left corner.
        const int32_t w = V.Right - 1 - V.Left, h = V.Bottom - 1 - V.Top;
        // Clockwise from the top left; each edge's omitted end point is the next one's start, so
        // corners are not walked twice.
        const TFGEPoint edges[4] = {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0}};
        for (const TFGEPoint& edge : edges) {
            const TFGERect box{V.Left + std::min(edge.x1, edge.x2), V.Top + std::min(edge.y1, edge.y2),
                               V.Left + std::max(edge.x1, edge.x2) + 1, V.Top + std::max(edge.y1, edge.y2) + 1};
            const TFGERect area = Intersect(box, Clip);
            if (IsEmpty(area))
                continue;
            // Only the visible part of an edge gets an image, so a hugely zoomed band costs no
            // more than the clip allows.
            QImage strip(area.Right - area.Left, area.Bottom - area.Top, QImage::Format_ARGB32_Premultiplied);
            if (strip.isNull())
                continue;
            // A new QImage holds uninitialised pixels, and those the dashes don't touch must let
            // the view show through.
            strip.fill(Qt::transparent);
            DrawAntsSegments(&edge, 1, V.Left, V.Top, FDashPhase, area, {},
                             {reinterpret_cast<uint32_t*>(strip.bits()), strip.bytesPerLine() / 4, area});
            Canvas.drawImage(area.Left, area.Top, strip);
        }
    }

    const int s = FHandleSize;
    if (s <= 0 || !(FBandFlags & (bfCornerHandles | bfEdgeHandles)))
        return;
    Canvas.save();
    Canvas.setClipRect(QRect(Clip.Left, Clip.Top, Clip.Right - Clip.Left, Clip.Bottom - Clip.Top));
    // Inverting a pixel twice restores it, so the side columns below leave out the rows' ends: for
    // s = 3, rows of 6 and columns of 4.
    Canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
    // The outline of the square (x - s, y - s) .. (x + s - 1, y + s - 1), each
    // pixel inverted once.
    auto handle = [&](int32_t x, int32_t y) {
        const int side = 2 * s;
        Canvas.fillRect(QRect(x - s, y - s, side, 1), Qt::white);
        Canvas.fillRect(QRect(x - s, y + s - 1, side, 1), Qt::white);
        // For s = 1 the two rows already fill the 2 by 2 square.
        if (side > 2) {
            Canvas.fillRect(QRect(x - s, y - s + 1, 1, side - 2), Qt::white);
            Canvas.fillRect(QRect(x + s - 1, y - s + 1, 1, side - 2), Qt::white);
        }
    };
    if (FBandFlags & bfCornerHandles) {
        handle(V.Left, V.Top);
        handle(V.Right, V.Top);
        handle(V.Left, V.Bottom);
        handle(V.Right, V.Bottom);
    }
    if (FBandFlags & bfEdgeHandles) {
        // The sum is taken in 64 bits because two large coordinates can exceed 32.
        const int32_t mx = int32_t((int64_t(V.Left) + V.Right) / 2), my = int32_t((int64_t(V.Top) + V.Bottom) / 2);
        handle(mx, V.Top);
        handle(V.Left, my);
        handle(V.Right, my);
        handle(mx, V.Bottom);
    }
    Canvas.restore();
}
