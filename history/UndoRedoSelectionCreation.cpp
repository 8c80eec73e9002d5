/*
 * Records saved selections by id and list position, and makes or deletes them in the window's
 * holder as the history moves. The base list supplies Recreate and Remove, and the creation
 * facet's Apply chooses between them by direction. Both look the id up first, so a selection that
 * already exists is not made twice and one that is gone is not deleted again.
 */
#include "history/UndoRedoSelectionCreation.h"

#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoSelectionList::AddSelection(TCVDocumentWindowAccess* window, TCVSelectionHolderItem* item)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    if (!item || !holder)
        return;
    AddRecord({item->Id, holder->IndexOf(item)});
}

void TCVUndoRedoSelectionList::AddRecord(const TCVUndoSelectionCreation& record)
{
    if (IndexOfId(record.Id) < 0)
        FEntries.push_back(record);
}

int32_t TCVUndoRedoSelectionList::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoSelectionList::Recreate(TCVDocumentWindowAccess* window, const TCVUndoSelectionCreation& record)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    if (!holder || FindStoredSelectionById(window, record.Id))
        return;
    TCVSelectionHolderItem* item = holder->NewItem();
    // The new item takes the recorded id, because the facets that fill in its name, rectangle and
    // mask find it by that id.
    item->Id = record.Id;
    holder->Move(item, record.Position);
}

void TCVUndoRedoSelectionList::Remove(TCVDocumentWindowAccess* window, const TCVUndoSelectionCreation& record)
{
    TCVSelectionHolder* holder = UndoHolderOf(window);
    if (TCVSelectionHolderItem* item = FindStoredSelectionById(window, record.Id))
        holder->Delete(holder->IndexOf(item));
}

void TCVUndoRedoSelectionCreation::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                         int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoSelectionCreation>() : nullptr;
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        // This must come before Remove, as the position can be read only while the selection is
        // still in the list. An id already saved keeps its first record.
        if (saved && saved->IndexOfId(it->Id) < 0)
            saved->AddSelection(window, FindStoredSelectionById(window, it->Id));
        if (direction == udStepBack)
            Remove(window, *it);
    }
    if (direction != udRestoreNewest)
        return;
    // Restoring the newest state puts every saved selection it names at its
    // place, made again or not. The records hold the newest list first to
    // last, so placing them in that order gives each its place.
    for (const TCVUndoSelectionCreation& record : FEntries) {
        // With records for id 7 at 0 and id 9 at 1 and only 9 in the list, 7 is made at 0 and then
        // 9 is moved to 1.
        if (TCVSelectionHolderItem* item = FindStoredSelectionById(window, record.Id))
            UndoHolderOf(window)->Move(item, record.Position);
        else
            Recreate(window, record);
    }
}
