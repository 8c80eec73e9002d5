/*
 * Remembers which stored selection is active as an index and sets it again on apply. The present
 * index goes into the latest-state item first, and an item that already has one keeps it.
 */
#include "history/UndoRedoActiveSelection.h"

#include "history/UndoLayerAccess.h"

void TCVUndoRedoActiveSelection::Capture(TCVDocumentWindowAccess* window)
{
    CaptureIndex(window, GetActiveStoredSelectionIndex(window));
}

void TCVUndoRedoActiveSelection::CaptureIndex(TCVDocumentWindowAccess* window, int32_t index)
{
    Clear();
    if (!window)
        return;
    FIndex = index;
    // Kept apart from FIndex because a negative index is a legal value to store, so -1 cannot mean
    // that nothing was captured.
    FHasData = true;
}

void TCVUndoRedoActiveSelection::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                       int32_t direction)
{
    SaveBeforeApply(window, latest);
    if (direction != udSaveLatest)
        SetActiveStoredSelection(window, FIndex);
}

void TCVUndoRedoActiveSelection::SaveBeforeApply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoActiveSelection>() : nullptr;
    if (saved && !saved->HasData())
        saved->Capture(window);
}
