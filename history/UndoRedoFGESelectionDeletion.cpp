/*
 * Removes the document selection again when the newest state is restored. Before that, an empty
 * latest-state facet captures whether one exists.
 */
#include "history/UndoRedoFGESelectionDeletion.h"

void TCVUndoRedoFGESelectionDeletion::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                            int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoFGESelectionDeletion>() : nullptr;
    if (saved && !saved->HasData())
        saved->Capture(window);
    if (direction == udRestoreNewest)
        RemoveSelection(window);
}
