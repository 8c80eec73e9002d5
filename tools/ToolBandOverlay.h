#pragma once

// The rectangle a tool draws over a view while dragging (the zoom band, the
// first crop drag, the selection rectangle or ellipse, the lasso's outline
// and open segment), drawn with the inverting pen and no fill on the view's
// screen pass. The owner keeps one pointer to it; freeing the view frees it.

#include "engine/FGE_Overlays.h"

#include <QLine>
#include <QPolygon>
#include <QRect>

class TFGERotableImageViewer;

class TCVToolBandOverlay : public TFGECustomOverlay
{
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    TFGEOverlayClass OverlayClass() const override { return &TCVToolBandOverlay::Create; }
    const char* ClassName() const override { return "TCVToolBandOverlay"; }
    void DrawOnScreen(TFGECustomImage* viewer, QPainter& canvas, const TFGERect& rect) override;

    // Shows the band (view pixels, corners inclusive) on the view, erasing
    // where it was; an empty rectangle only erases.
    static void Show(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QRect& rect);
    // The same as an ellipse inside the rectangle.
    static void ShowEllipse(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QRect& rect);
    // An open polyline through the points and a separate segment (either may
    // be empty), erasing what was shown before.
    static void ShowPath(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QPolygon& points,
                         const QLine& segment);
    // Erases the band and frees it.
    static void Drop(TCVToolBandOverlay*& band);

    QRect Band;
    bool Ellipse = false;
    QPolygon Path;
    QLine Segment;
    TFGERotableImageViewer* View = nullptr;
};
