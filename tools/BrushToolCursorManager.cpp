/*
 * Keeps the outline of the current brush tip at the pointer for one document window at a time and
 * paints it through an overlay on that window's viewer. Show works out the shape from the tip, the
 * view's scale and its rotation, stores it in FDrawnPixels or FDrawnEllipse and asks for a
 * repaint; the overlay reads those fields when the screen is drawn. Show flips the shown flag, so
 * moving the outline takes a Hide at the old point before the Show at the new one.
 */
#include "tools/BrushToolCursorManager.h"

#include "engine/FGE_Overlays.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCore_TipRotation.h"
#include "tools/ToolHost.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

// Both hooks may be empty: BuiltTip then finds no tip, and Hide takes the brush size as 0.
std::function<const TCVBrushTip*()> TCVBrushToolCursorManager::CurrentTip;
std::function<int32_t()> TCVBrushToolCursorManager::CurrentBrushSize;

// Draws the manager's outline on the view's screen pass, over the image.
class TCVToolCursorOverlay : public TFGECustomOverlay
{
public:
    TCVBrushToolCursorManager* Manager = nullptr;

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection)
    {
        return Construct<TCVToolCursorOverlay>(collection);
    }
    TFGEOverlayClass OverlayClass() const override { return &TCVToolCursorOverlay::Create; }
    const char* ClassName() const override { return "TCVToolCursorOverlay"; }
    void DrawOnScreen(TFGECustomImage*, QPainter& canvas, const TFGERect&) override
    {
        // Hide leaves the stored pixels and ellipse in place, so without the FShown test a later
        // repaint would bring the outline back.
        if (Manager == nullptr || !Manager->FShown)
            return;
        canvas.save();
        if (!Manager->FDrawnPixels.empty()) {
            canvas.setPen(Qt::black);
            for (const QPoint& p : Manager->FDrawnPixels)
                canvas.drawPoint(p);
        } else if (!Manager->FDrawnEllipse.isNull()) {
            // This mode inverts what is already on the canvas, whatever the pen's colour. The save
            // and restore around it keep the mode from reaching later drawing.
            canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
            canvas.setPen(Qt::black);
            canvas.setBrush(Qt::NoBrush);
            canvas.drawEllipse(Manager->FDrawnEllipse);
        }
        canvas.restore();
    }
};

namespace {

bool ShowBrushOutline()
{
    return PreferencesManager ? PreferencesManager->GetPreferences()->ShowBrushOutline : TCVPreferences().ShowBrushOutline;
}

uint8_t BrushOutlineStyle()
{
    return PreferencesManager ? PreferencesManager->GetPreferences()->BrushOutlineStyle
                              : TCVPreferences().BrushOutlineStyle;
}

const TCVBrushTip* BuiltTip()
{
    const TCVBrushTip* tip = TCVBrushToolCursorManager::CurrentTip ? TCVBrushToolCursorManager::CurrentTip() : nullptr;
    return tip != nullptr && tip->Ready && tip->HasPixels() ? tip : nullptr;
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// QRect's right and bottom are the last pixels inside, hence the + 1: a QRect at 0 with width 10
// has right() 9 and becomes Right 10.
TFGERect ToRect(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

} // namespace

TCVBrushToolCursorManager::TCVBrushToolCursorManager() = default;

TCVBrushToolCursorManager::~TCVBrushToolCursorManager()
{
    delete FOverlay;
}

void TCVBrushToolCursorManager::Reset()
{
    // A scale of 0 differs from a real view scale, so the next Show sees a change and rebuilds the
    // cached edge points, which are not cleared here.
    FScale = 0.0f;
    FWindow = nullptr;
    FShown = false;
    FPosition = {INT_MAX, INT_MAX};
    FLastPosition = {INT_MAX, INT_MAX};
    FDrawnPixels.clear();
    FDrawnEllipse = QRect();
    delete FOverlay;
    FOverlay = nullptr;
}

void TCVBrushToolCursorManager::TakeWindow(TCVDocumentWindow* window)
{
    Reset();
    FWindow = window;
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    if (view == nullptr || view->Overlays() == nullptr)
        return;
    FOverlay = view->Overlays()->Add<TCVToolCursorOverlay>();
    FOverlay->Manager = this;
    // The view may destroy the overlay first; clearing the pointer then keeps Reset and the
    // destructor from deleting it a second time.
    FOverlay->OnDestroy = [this](TFGECustomOverlay*) { FOverlay = nullptr; };
}

bool TCVBrushToolCursorManager::MovedTo(int32_t x, int32_t y)
{
    if (QPoint(x, y) == FLastPosition)
        return false;
    FLastPosition = {x, y};
    return true;
}

void TCVBrushToolCursorManager::BuildOutline(const TCVBrushTip* tip)
{
    FOutlinePoints.clear();
    FRebuild = false;
    if (tip == nullptr || !tip->Ready || !tip->HasPixels()) {
        // Leaves a request behind, so that a later Show builds the outline once a tip is ready,
        // even at an unchanged scale.
        FRebuild = true;
        return;
    }
    TCVTipBuffer source;
    source.View(tip->Pixels.data(), tip->Width, tip->Height);
    TCVTipBuffer scaled;
    // Keeps at least one pixel per side: a 10-pixel tip at scale 0.04 rounds to 0 and becomes 1.
    scaled.Width = std::max(1, Nearest(double(tip->Width) * FScale));
    scaled.Height = std::max(1, Nearest(double(tip->Height) * FScale));
    ScaleMaskNearest(source, scaled);
    const int32_t w = scaled.Width, h = scaled.Height;
    // Pixels outside the tip read as 0, so a solid pixel on the border counts as an edge.
    const auto at = [&](int32_t x, int32_t y) -> int32_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : scaled.Pixels[size_t(y) * size_t(w) + size_t(x)];
    };
    // An edge pixel is above 32 and has a direct neighbour that is not. A solid 3 by 3 tip of
    // value 255 at scale 1 keeps its eight outer pixels and drops the centre.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (at(x, y) > 32 && (at(x - 1, y) <= 32 || at(x + 1, y) <= 32 || at(x, y - 1) <= 32 || at(x, y + 1) <= 32))
                FOutlinePoints.push_back({x, y});
}

void TCVBrushToolCursorManager::Show(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    if (!ShowBrushOutline())
        return;
    if (window != FWindow) {
        // Hide has to come before TakeWindow, whose Reset forgets the position and the window that
        // Hide repaints.
        Hide(FWindow);
        TakeWindow(window);
    }
    if (FBusy > 0)
        return;
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    if (view == nullptr)
        return;
    // While the counter is up, a nested Show or Hide returns early and leaves the state of this
    // call alone.
    ++FBusy;
    FPosition = {x, y};
    FShown = !FShown;
    bool scaleChanged = false;
    if (view->Scale() != FScale) {
        FScale = view->Scale();
        scaleChanged = true;
    }
    const TCVBrushTip* tip = BuiltTip();
    FDrawnPixels.clear();
    FDrawnEllipse = QRect();
    if (tip != nullptr) {
        // Half the tip's size in view pixels: a tip 40 wide at scale 0.5 gives cx = 10, and the
        // ellipse then runs from x - 10 to x + 10.
        const int32_t cx = Nearest(tip->Width / 2.0 * FScale);
        const int32_t cy = Nearest(tip->Height / 2.0 * FScale);
        if (BrushOutlineStyle() == 1) {
            if (scaleChanged || FRebuild)
                BuildOutline(tip);
            const int32_t rotation = view->Rotation();
            // Turns each point about the tip's centre. At a rotation of 90 the cosine is 0 and the
            // sine -1, so the offset (5, 0) becomes (0, 5).
            const double a = -rotation * std::numbers::pi / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            FDrawnPixels.reserve(FOutlinePoints.size());
            for (const QPoint& p : FOutlinePoints) {
                int32_t px = p.x(), py = p.y();
                if (rotation != 0) {
                    const int32_t dx = px - cx, dy = py - cy;
                    px = cx + Nearest(dx * c + dy * s);
                    py = cy + Nearest(-dx * s + dy * c);
                }
                FDrawnPixels.push_back({x + px - cx, y + py - cy});
            }
        } else {
            FDrawnEllipse = QRect(QPoint(x - cx, y - cy), QPoint(x + cx, y + cy));
        }
        Redraw(QRect(QPoint(x - cx - 2, y - cy - 2), QPoint(x + cx + 2, y + cy + 2)));
        // The bounds of a turned outline reach further than the unturned ones.
        if (!FDrawnPixels.empty()) {
            QRect bounds(FDrawnPixels.front(), QSize(1, 1));
            for (const QPoint& p : FDrawnPixels)
                bounds |= QRect(p, QSize(1, 1));
            Redraw(bounds);
        }
    } else if (scaleChanged) {
        // FScale already holds the new scale, so a later Show would not notice the change; the
        // flag carries it over until a tip is built.
        FRebuild = true;
    }
    --FBusy;
}

void TCVBrushToolCursorManager::Hide(TCVDocumentWindow* window)
{
    if (window == nullptr || window != FWindow || !FShown || FBusy > 0)
        return;
    TFGERotableImageViewer* view = window->Viewer();
    ++FBusy;
    const TCVBrushTip* tip = BuiltTip();
    int32_t hw, hh;
    if (tip != nullptr) {
        hw = Nearest(tip->Width / 2.0 * FScale) + 2;
        hh = Nearest(tip->Height / 2.0 * FScale) + 2;
    } else {
        // Without a tip the extent is estimated from the brush size: size 10 at scale 1 gives 2 *
        // 10 + 2 = 22 pixels to each side.
        const int32_t size = CurrentBrushSize ? CurrentBrushSize() : 0;
        hw = hh = int32_t(2 * size * FScale + 2);
    }
    // When the view's update count is not zero the repaint is skipped, but the outline still
    // becomes hidden below.
    if (view != nullptr && view->UpdateCount() == 0) {
        const int32_t x = FPosition.x(), y = FPosition.y();
        QRect area(QPoint(x - hw, y - hh), QPoint(x + hw, y + hh));
        const int32_t rotation = view->Rotation();
        if (rotation != 0) {
            const double a = -rotation * std::numbers::pi / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
            // Turns the four corners by the same formula as Show and takes the box around them,
            // rounded outwards, so that a long tip on a turned view is wholly repainted.
            for (const QPoint& corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
                const double dx = corner.x() - x, dy = corner.y() - y;
                const double rx = x + dx * c + dy * s, ry = y - dx * s + dy * c;
                left = std::min(left, rx);
                top = std::min(top, ry);
                right = std::max(right, rx);
                bottom = std::max(bottom, ry);
            }
            area = QRect(QPoint(int32_t(std::floor(left)), int32_t(std::floor(top))),
                         QPoint(int32_t(std::ceil(right)), int32_t(std::ceil(bottom))));
        }
        view->InvalidateView(ToRect(area));
    }
    FShown = false;
    --FBusy;
}

void TCVBrushToolCursorManager::Redraw(const QRect& area)
{
    TFGERotableImageViewer* view = FWindow ? FWindow->Viewer() : nullptr;
    if (view == nullptr)
        return;
    // QWidget::update takes logical pixels. At ratio 2 an area with left 101 and width 21 becomes
    // left 50 and width 11 + 1; the extra pixel makes up for rounding the left edge down.
    const double ratio = view->DevicePixelRatio();
    view->update(QRect(int32_t(std::floor(area.left() / ratio)), int32_t(std::floor(area.top() / ratio)),
                       int32_t(std::ceil(area.width() / ratio)) + 1, int32_t(std::ceil(area.height() / ratio)) + 1));
}
