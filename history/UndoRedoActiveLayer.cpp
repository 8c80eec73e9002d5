/*
 * Remembers the active layer by id and index, and makes it active again when a step is applied.
 * Apply first lets the latest-state item record the present active layer, if it has none yet,
 * because the later index change would overwrite that information.
 */
#include "history/UndoRedoActiveLayer.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoActiveLayer::Capture(TCVDocumentWindowAccess* window, int32_t index)
{
    Clear();
    if (const TCVLayer* layer = GetLayer(window, index)) {
        FLayerId = layer->Id();
        FIndex = index;
    }
}

void TCVUndoRedoActiveLayer::CaptureActiveLayer(TCVDocumentWindowAccess* window)
{
    Capture(window, GetActiveLayerIndex(window));
}

void TCVUndoRedoActiveLayer::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    SaveBeforeApply(window, latest);
    if (direction == udSaveLatest || !GetDocumentViewer(window))
        return;
    const TCVLayer* stored = FindLayerById(window, FLayerId);
    // The id wins because an index shifts as layers come and go: a layer stored at index 2 and now
    // found at 4 gives 4.
    int32_t index = stored ? stored->GetIndex() : FIndex;
    if (const TCVLayer* layer = GetLayer(window, index)) {
        const uint8_t flags = layer->GroupFlags();
        if ((flags & kGroupFlagChild) && !(flags & kGroupFlagExpanded))
            index = layer->ParentGroup() ? layer->ParentGroup()->GetIndex() : 0;
    }
    SetActiveLayerIndex(window, index);
}

void TCVUndoRedoActiveLayer::SaveBeforeApply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoActiveLayer>() : nullptr;
    if (saved && !saved->HasData())
        saved->CaptureActiveLayer(window);
}
