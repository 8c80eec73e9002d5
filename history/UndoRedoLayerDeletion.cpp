/*
 * Uses the shared layer list the opposite way to the creation facet: stepping back recreates the
 * layers, restoring removes them.
 */
#include "history/UndoRedoLayerDeletion.h"

void TCVUndoRedoLayerDeletion::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoLayerDeletion>() : nullptr;
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        // The stored record is copied, since the deleted layer is not in the document to be read.
        if (saved)
            saved->AddRecord(*it);
        if (direction == udStepBack)
            Recreate(window, *it);
        else if (direction == udRestoreNewest)
            Remove(window, *it, false);
    }
}

bool LayerDeletedByItem(const TCVUndoRedoItem* item, int32_t id)
{
    const auto* deletion = item ? item->Facet<TCVUndoRedoLayerDeletion>() : nullptr;
    return deletion && deletion->IndexOfId(id) >= 0;
}
