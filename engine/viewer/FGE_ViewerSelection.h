#pragma once
// A document view as the place where a selection shows its ants: the view's
// scale, offsets, image rectangle and rotation, and repaints of the area the
// ants cover.

#include "engine/FGE_Selection.h"

class TFGECustomImage;

class TFGEViewerSelectionView : public TFGESelectionView {
public:
    explicit TFGEViewerSelectionView(TFGECustomImage* viewer) : FViewer(viewer) {}

    TFGECustomImage* Viewer() const { return FViewer; }

    float ViewScale() const override;
    float ViewOffsetX() const override;
    float ViewOffsetY() const override;
    TFGERect ViewImageRect() override;
    bool ViewRotatePoint(int32_t& x, int32_t& y) override;
    // The back buffer's area goes to the screen again; the ants are drawn
    // over it in the paint that follows.
    void ViewRepaintRect(const TFGERect& rect) override;

private:
    TFGECustomImage* FViewer;
};
