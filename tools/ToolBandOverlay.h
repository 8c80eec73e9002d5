#pragma once

// The rectangle a tool draws over a view while dragging (the zoom band, the
// first crop drag), or an outline of any form (the gradient tool's line, the
// shape tool's shapes), drawn with the inverting pen and no fill on the
// view's screen pass. The owner keeps one pointer to it; freeing the view frees it.

#include "engine/FGE_Overlays.h"

#include <QPainterPath>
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
    // Shows an outline (view pixels) instead; an empty path only erases.
    static void ShowPath(TCVToolBandOverlay*& band, TFGERotableImageViewer* view, const QPainterPath& path);
    // Erases the band and frees it.
    static void Drop(TCVToolBandOverlay*& band);

    QRect Band;
    // Drawn instead of the rectangle when not empty.
    QPainterPath Outline;
    TFGERotableImageViewer* View = nullptr;
};
