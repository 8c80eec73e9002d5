/*
 * Guards, records and finishes a change to the active bitmap layer's pixels, and sets the drag
 * state around it. A drag runs through BeginPixelToolDrag, ReleasePixelToolDrag and
 * EndPixelToolDrag in that order. The undo step has to be recorded before the pixels change, since
 * it copies the layer as it is at that moment. No state is kept here: it lives in the window, the
 * tool host and the global managers, which are tested for null where they are used.
 */
#include "tools/PixelToolHelper.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "presets/ColorManager.h"
#include "presets/GradientLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolShellLink.h"

bool ActiveBitmapLayerCanAct()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    if (window == nullptr)
        return false;
    TCVToolWindowContext context(window);
    if (context.Context == nullptr)
        return false;
    const TCVLayer* layer = GetActiveLayer(context.Context);
    return layer != nullptr && layer->Kind() == kLayerKindBitmap && layer->Visible();
}

namespace {

// The pending pointer event is recorded.
void CommitToolMouseEvent()
{
    if (InputControllerManager != nullptr)
        InputControllerManager->CommitMouseEvent();
}

} // namespace

void BeginPixelToolDrag(TCVDocumentWindow* window)
{
    CommitToolMouseEvent();
    SetWindowSelectionOutline(window, false);
    SetToolDragFlags(true, true);
}

void ReleasePixelToolDrag()
{
    CommitToolMouseEvent();
    if (TCVToolHost* host = GetToolHost())
        host->SetToolDragging(false);
}

void RecordPixelToolUndo(TCVDocumentWindow* window, const QString& caption, uint8_t icon)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    TCVUndoRedoManager* manager = access != nullptr ? access->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    // The step is opened before the item is asked for, because the facets below are filled in on
    // the step's current item.
    manager->BeginStep(caption, icon);
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        item->Facet<TCVUndoRedoActiveLayer>()->CaptureActiveLayer(access);
        TCVToolWindowContext context(window);
        if (TCVLayer* layer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr) {
            item->Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
            item->Facet<TCVUndoRedoBitmapLayerData>()->AddLayer(layer, kUndoColorBitmap);
        }
    }
    // Closes the step even when there was no current item or no active layer, so that BeginStep is
    // not left without its partner.
    manager->EndStep();
}

void FinishPixelToolChange(TCVDocumentWindow* window)
{
    // The bit is added to the flags already set, so an earlier mark is kept: 1 becomes 3, and 2
    // stays 2.
    if (TCVDocumentWindowAccess* access = WindowAccessOf(window))
        access->SetChangeFlags(uint8_t(access->ChangeFlags() | 2));
    if (ToolShellLink.RefreshDocumentView)
        ToolShellLink.RefreshDocumentView(window, 1);
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(window, 19, 5);
}

void EndPixelToolDrag(TCVDocumentWindow* window)
{
    SetToolDragFlags(false, false);
    SetWindowSelectionOutline(window, true);
}

TCVGradientRecord* ToolGradientItem()
{
    // A recorded gradient wins during playback, so that a replay does not depend on what is active
    // in the library now.
    if (IsPlaybackActive() && EventManager != nullptr) {
        if (TCVGradientRecord* recorded = EventManager->PlaybackData().Gradient())
            return recorded;
    }
    return GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
}

TRGBTriple CurrentForegroundColor()
{
    return ColorManager != nullptr ? ColorManager->Foreground() : TRGBTriple {0, 0, 0};
}

TRGBTriple CurrentBackgroundColor()
{
    return ColorManager != nullptr ? ColorManager->Background() : TRGBTriple {255, 255, 255};
}

void ApplyShiftConstraint(TFGERect& rect, uint16_t shift)
{
    // Only the bottom edge moves. Left 10, Top 20, Right 60 gives Bottom 70; a drag to the left
    // has a negative width, so Left 60, Top 20, Right 10 gives Bottom -30.
    if ((shift & 1) != 0)
        rect.Bottom = rect.Top + (rect.Right - rect.Left);
}
