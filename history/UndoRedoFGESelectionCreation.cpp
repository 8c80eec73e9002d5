/*
 * Notes whether a document selection exists and can remove it again. Apply lets an empty
 * latest-state facet capture the present state before RemoveSelection can change it; directions
 * other than udStepBack leave the selection alone.
 */
#include "history/UndoRedoFGESelectionCreation.h"

#include "engine/FGE_Selection.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoFGESelectionPresence::Capture(TCVDocumentWindowAccess* window)
{
    Clear();
    const TFGESelection* selection = UndoSelectionOf(window);
    FHasData = selection && selection->HasSelection();
}

void TCVUndoRedoFGESelectionPresence::RemoveSelection(TCVDocumentWindowAccess* window)
{
    TFGESelection* selection = UndoSelectionOf(window);
    if (!selection || !selection->HasSelection())
        return;
    // The bounds are read before Clear, while they still describe the selection that disappears.
    AddChangedRect(RoundUndoRect(selection->Bounds()), false);
    selection->Clear();
}

void TCVUndoRedoFGESelectionCreation::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                            int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoFGESelectionCreation>() : nullptr;
    if (saved && !saved->HasData())
        saved->Capture(window);
    if (direction == udStepBack)
        RemoveSelection(window);
}
