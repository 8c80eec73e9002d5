/*
 * Makes deleted saved selections again on a step back, last record first, and deletes them when
 * the newest state is restored.
 */
#include "history/UndoRedoSelectionDeletion.h"

void TCVUndoRedoSelectionDeletion::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                         int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoSelectionDeletion>() : nullptr;
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        // The records are copied as they stand, since a deleted selection has no position left to
        // read.
        if (saved)
            saved->AddRecord(*it);
        if (direction == udStepBack)
            Recreate(window, *it);
        else if (direction == udRestoreNewest)
            Remove(window, *it);
    }
}
