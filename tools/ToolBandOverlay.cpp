/*
 * Keeps one overlay on a view and moves, reshapes or removes it as a tool drags. ShowPath turns a
 * path into a covering rectangle and hands it to Show, which creates the overlay on first use,
 * stores the new shape and repaints both the old and the new area. DrawOnScreen then inverts the
 * pixels under the shape. The caller's pointer variable is the shared state: Show fills it, and
 * Drop or the destroy handler sets it back to null.
 */
#include "tools/ToolBandOverlay.h"

#include "engine/viewer/FGE_ImageViewer.h"

#include <QPainter>

#include <cmath>

namespace {

void UpdateArea(TFGERotableImageViewer* view, const QRect& area)
{
    if (view == nullptr || area.isNull())
        return;
    const double ratio = view->DevicePixelRatio();
    // Converts device pixels to the view's logical units, rounding outwards with a margin for the
    // pen. At ratio 1.5, left 10 and width 5 give start 5 and width 7.
    view->update(QRect(int32_t(std::floor(area.left() / ratio)) - 1, int32_t(std::floor(area.top() / ratio)) - 1,
                       int32_t(std::ceil(area.width() / ratio)) + 3, int32_t(std::ceil(area.height() / ratio)) + 3));
}

} // namespace

TFGECustomOverlay* TCVToolBandOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TCVToolBandOverlay>(collection);
}

void TCVToolBandOverlay::DrawOnScreen(TFGECustomImage*, QPainter& canvas, const TFGERect&)
{
    if (Band.isNull())
        return;
    canvas.save();
    canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    if (!Outline.isEmpty())
        canvas.drawPath(Outline);
    else
        canvas.drawRect(Band);
    canvas.restore();
}

void TCVToolBandOverlay::ShowPath(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QPainterPath& path)
{
    // The rectangle covers the outline (and its pen) for the repaints.
    const QRect area = path.isEmpty() ? QRect() : path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // Show clears Outline, so the path has to be stored after this call.
    Show(band, view, area);
    if (band != nullptr)
        band->Outline = path;
}

void TCVToolBandOverlay::Show(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QRect& rect)
{
    // An overlay belongs to one view, so a change of view frees it. With a null rectangle the next
    // test then returns without making a new one.
    if (band != nullptr && band->View != view)
        Drop(band);
    if (band == nullptr) {
        if (view == nullptr || view->Overlays() == nullptr || rect.isNull())
            return;
        band = view->Overlays()->Add<TCVToolBandOverlay>();
        band->View = view;
        // The handler holds a reference to the caller's pointer variable, which must therefore
        // stay in place as long as the overlay can call it.
        band->OnDestroy = [&band](TFGECustomOverlay*) { band = nullptr; };
    }
    const QRect old = band->Band;
    band->Band = rect;
    band->Outline = QPainterPath();
    UpdateArea(view, old);
    UpdateArea(view, rect);
}

void TCVToolBandOverlay::Drop(TCVToolBandOverlay*& band)
{
    if (band == nullptr)
        return;
    TCVToolBandOverlay* gone = band;
    band = nullptr;
    UpdateArea(gone->View, gone->Band);
    gone->OnDestroy = nullptr;
    delete gone;
}
