/*
 * Forwards a selection's queries and repaints to the viewer; without one, the scale is 1, the
 * offsets are 0 and repaints do nothing.
 */
#include "engine/viewer/FGE_ViewerSelection.h"

#include "engine/viewer/FGE_ImageViewer.h"

float TFGEViewerSelectionView::ViewScale() const { return FViewer ? FViewer->Scale() : 1.0f; }

float TFGEViewerSelectionView::ViewOffsetX() const { return FViewer ? FViewer->OffsetX() : 0.0f; }

float TFGEViewerSelectionView::ViewOffsetY() const { return FViewer ? FViewer->OffsetY() : 0.0f; }

TFGERect TFGEViewerSelectionView::ViewImageRect() { return FViewer ? FViewer->GetImageRect() : TFGERect{}; }

bool TFGEViewerSelectionView::ViewRotatePoint(int32_t& x, int32_t& y)
{
    // The cast gives null for a missing viewer too, so that case also returns false with x and y
    // untouched.
    auto* rotable = dynamic_cast<TFGECustomRotableImageViewer*>(FViewer);
    if (!rotable || rotable->Rotation() == 0)
        return false;
    const QPoint p = ::ViewerRotatePoint(rotable, QPoint(x, y));
    x = p.x();
    y = p.y();
    return true;
}

void TFGEViewerSelectionView::ViewRepaintRect(const TFGERect& rect)
{
    if (FViewer)
        FViewer->FlushBufferRect(rect);
}
