/*
 * Keeps one inverting cross on at most one document view at a time. The manager holds the state
 * (window, shown flag, view point) and the overlay only reads it while painting, so each change is
 * made first and the affected area repainted afterwards. Show works as a toggle, and moving to
 * another window drops the old overlay and adds one to the new view.
 */
#include "tools/StampToolCursorManager.h"

#include "engine/FGE_Overlays.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"

#include <QPainter>

#include <cmath>

// Draws the cross on the view's screen pass with the inverting pen: a
// horizontal and a vertical run of 11 pixels through the point (the pixel
// where they meet is inverted twice, as with two inverting lines).
class TCVStampCrossOverlay : public TFGECustomOverlay
{
public:
    // Set by TakeWindow right after the overlay is added; until then painting does nothing.
    TCVStampToolCursorManager* Manager = nullptr;

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection)
    {
        return Construct<TCVStampCrossOverlay>(collection);
    }
    // The address of Create serves as the overlay's class value, so it must be this class's own
    // function.
    TFGEOverlayClass OverlayClass() const override { return &TCVStampCrossOverlay::Create; }
    const char* ClassName() const override { return "TCVStampCrossOverlay"; }
    void DrawOnScreen(TFGECustomImage*, QPainter& canvas, const TFGERect&) override
    {
        if (Manager == nullptr || !Manager->FShown)
            return;
        const QPoint p = Manager->FViewPoint;
        canvas.save();
        // This raster operation inverts the destination whatever the source colour is, so the
        // black below has no effect. With p.x() = 100 the horizontal run covers 95 to 105.
        canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
        canvas.fillRect(QRect(p.x() - 5, p.y(), 11, 1), Qt::black);
        canvas.fillRect(QRect(p.x(), p.y() - 5, 1, 11), Qt::black);
        canvas.restore();
    }
};

TCVStampToolCursorManager::TCVStampToolCursorManager() = default;

TCVStampToolCursorManager::~TCVStampToolCursorManager()
{
    delete FOverlay;
}

void TCVStampToolCursorManager::Reset()
{
    FWindow = nullptr;
    FShown = false;
    FPosition = {INT_MAX, INT_MAX};
    delete FOverlay;
    FOverlay = nullptr;
}

void TCVStampToolCursorManager::TakeWindow(TCVDocumentWindow* window)
{
    Reset();
    FWindow = window;
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    if (view == nullptr || view->Overlays() == nullptr)
        return;
    FOverlay = view->Overlays()->Add<TCVStampCrossOverlay>();
    FOverlay->Manager = this;
    // The view may destroy the overlay before the manager goes; clearing the pointer keeps Reset
    // and the destructor from deleting it a second time.
    FOverlay->OnDestroy = [this](TFGECustomOverlay*) { FOverlay = nullptr; };
}

QRect TCVStampToolCursorManager::TipRect(TFGERotableImageViewer* view, int32_t x, int32_t y)
{
    const TCVBrushTip* tip =
        TCVBrushToolCursorManager::CurrentTip ? TCVBrushToolCursorManager::CurrentTip() : nullptr;
    const double scale = view != nullptr ? view->Scale() : 1.0;
    // Without a tip the size is 0, which gives an empty rectangle that contains no point. Halves
    // round to even in the default rounding mode: a width of 21 at scale 1.5 is 31.5, so 32, and
    // the left edge lies at x - 16.
    const int32_t w = tip != nullptr ? int32_t(std::nearbyint(tip->Width * scale)) : 0;
    const int32_t h = tip != nullptr ? int32_t(std::nearbyint(tip->Height * scale)) : 0;
    return QRect(x - w / 2, y - h / 2, w, h);
}

bool TCVStampToolCursorManager::DrawCross(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    if (view == nullptr)
        return false;
    if (FAvoidTip) {
        const TCVToolInput pointer = InputControllerManager ? InputControllerManager->Input() : TCVToolInput{};
        const QRect tip = TipRect(view, pointer.ImageX, pointer.ImageY);
        // Corners count as inside up to, not including, the right and bottom
        // edges of the tip rectangle.
        const auto inside = [&tip](int32_t px, int32_t py) {
            return px >= tip.left() && px < tip.left() + tip.width() && py >= tip.top() && py < tip.top() + tip.height();
        };
        // Tests two opposite corners of a box around the cross. With the pointer at (100, 100) and
        // an 80 x 80 tip rectangle covering 60 to 139, a cross at (150, 150) has its upper left
        // corner at (120, 116), inside the tip, and is refused.
        if (inside(x - 30, y - 34) || inside(x + 30, y + 34))
            return false;
    }
    // Scale and offset first, then the view's rotation about the image centre.
    const QPoint unturned = static_cast<TFGECustomImage*>(view)->TFGECustomImage::ImageToControl(QPoint(x, y));
    const QPoint point = ViewerRotatePoint(view, unturned);
    if (FShown && point != FViewPoint)
        Repaint(FViewPoint);
    FViewPoint = point;
    Repaint(point);
    return true;
}

void TCVStampToolCursorManager::Show(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    if (window == nullptr)
        return;
    if (window != FWindow) {
        // The old cross must go while FWindow still names its window, because Repaint finds the
        // view through it. TakeWindow then starts hidden, so the toggle below turns the cross on.
        Hide(FWindow);
        TakeWindow(window);
    }
    FPosition = {x, y};
    // Flipped before drawing because the overlay reads the flag when it paints. A refused draw
    // flips it back, leaving the state as it was.
    FShown = !FShown;
    if (!DrawCross(window, x, y))
        FShown = !FShown;
}

void TCVStampToolCursorManager::Hide(TCVDocumentWindow* window)
{
    if (window == nullptr || window != FWindow || !FShown)
        return;
    FShown = false;
    Repaint(FViewPoint);
}

void TCVStampToolCursorManager::Repaint(const QPoint& viewPoint)
{
    TFGERotableImageViewer* view = FWindow ? FWindow->Viewer() : nullptr;
    if (view == nullptr)
        return;
    const double ratio = view->DevicePixelRatio();
    // View points are device pixels while update takes logical ones, hence the division. The 13
    // pixels are the cross plus one on each side. At ratio 1.5 and x = 100 the area starts at
    // floor(62.67) = 62 and is 9 + 1 wide, which is device pixels 93 to 107 and covers the cross
    // at 95 to 105.
    view->update(QRect(int32_t(std::floor((viewPoint.x() - 6) / ratio)), int32_t(std::floor((viewPoint.y() - 6) / ratio)),
                       int32_t(std::ceil(13 / ratio)) + 1, int32_t(std::ceil(13 / ratio)) + 1));
}
