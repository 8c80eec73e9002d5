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
    if (Band.isNull() && Path.isEmpty() && Segment.isNull())
        return;
    canvas.save();
    canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
    canvas.setPen(Qt::black);
    canvas.setBrush(Qt::NoBrush);
    if (!Band.isNull()) {
        if (Ellipse)
            canvas.drawEllipse(Band);
        else
            canvas.drawRect(Band);
    }
    if (Path.size() > 1)
        canvas.drawPolyline(Path);
    if (!Segment.isNull())
        canvas.drawLine(Segment);
    canvas.restore();
}

namespace {

// What the band covers on the view, for the repaint.
QRect Covered(const TCVToolBandOverlay& band)
{
    QRect r = band.Band;
    if (!band.Path.isEmpty())
        r = r.united(band.Path.boundingRect());
    if (!band.Segment.isNull())
        r = r.united(QRect(band.Segment.p1(), band.Segment.p2()).normalized());
    return r;
}

} // namespace

void TCVToolBandOverlay::Show(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QRect& rect)
{
    if (band != nullptr && band->View != view)
        Drop(band);
    if (band == nullptr) {
        if (view == nullptr || view->Overlays() == nullptr || rect.isNull())
            return;
        band = view->Overlays()->Add<TCVToolBandOverlay>();
        band->View = view;
        band->OnDestroy = [&band](TFGECustomOverlay*) { band = nullptr; };
    }
    const QRect old = Covered(*band);
    band->Band = rect;
    band->Ellipse = false;
    band->Path.clear();
    band->Segment = QLine();
    UpdateArea(view, old);
    UpdateArea(view, rect);
}

void TCVToolBandOverlay::ShowEllipse(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QRect& rect)
{
    Show(band, view, rect);
    if (band != nullptr)
        band->Ellipse = true;
}

void TCVToolBandOverlay::ShowPath(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QPolygon& points,
                                  const QLine& segment)
{
    Show(band, view, QRect());
    if (band == nullptr) {
        if (points.isEmpty() && segment.isNull())
            return;
        // Show made no band for the empty rectangle.
        if (view == nullptr || view->Overlays() == nullptr)
            return;
        band = view->Overlays()->Add<TCVToolBandOverlay>();
        band->View = view;
        band->OnDestroy = [&band](TFGECustomOverlay*) { band = nullptr; };
    }
    band->Path = points;
    band->Segment = segment;
    UpdateArea(view, Covered(*band));
}

void TCVToolBandOverlay::Drop(TCVToolBandOverlay*& band)
{
    if (band == nullptr)
        return;
    TCVToolBandOverlay* gone = band;
    band = nullptr;
    UpdateArea(gone->View, Covered(*gone));
    gone->OnDestroy = nullptr;
    delete gone;
}
