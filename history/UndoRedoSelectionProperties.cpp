/*
 * Keeps the names and rectangles of saved selections and writes them back when the history moves,
 * after saving the current values into the latest-state item.
 */
#include "history/UndoRedoSelectionProperties.h"

#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoSelectionProperties::AddSelection(TCVSelectionHolderItem* item)
{
    if (!item || IndexOfId(item->Id) >= 0)
        return;
    FEntries.push_back({item->Name, item->Rect, item->Id});
}

int32_t TCVUndoRedoSelectionProperties::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoSelectionProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                           int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoSelectionProperties>() : nullptr;
    for (const TCVUndoSelectionProperties& entry : FEntries) {
        // Found by id on each move, because a selection deleted and made again is a different
        // object. When there is none, AddSelection ignores the null and nothing is written.
        TCVSelectionHolderItem* item = FindStoredSelectionById(window, entry.Id);
        if (saved && saved->IndexOfId(entry.Id) < 0)
            saved->AddSelection(item);
        if (!WritesBack(direction) || !item)
            continue;
        item->Name = entry.Name;
        item->Rect = entry.Rect;
    }
}
