/*
 * Keeps tile copies of saved selections' masks and writes them back when the history moves. For
 * each record, Apply first saves the current mask into the latest-state item and then overwrites
 * it.
 */
#include "history/UndoRedoSelectionData.h"

#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoSelectionData::AddSelection(TCVSelectionHolderItem* item)
{
    if (!item || !item->Mask || item->Mask->IsEmpty() || IndexOfId(item->Id) >= 0)
        return;
    FEntries.push_back({item->Id, CopyBitmapTiles(item->Mask.get(), item->Mask->GetBoundsRect())});
}

int32_t TCVUndoRedoSelectionData::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoSelectionData::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoSelectionData>() : nullptr;
    for (const TCVUndoSelectionData& entry : FEntries) {
        TCVSelectionHolderItem* item = FindStoredSelectionById(window, entry.Id);
        // Only the first copy of an id is kept. A later step back meets an older mask, which must
        // not replace the newest one.
        if (saved && saved->IndexOfId(entry.Id) < 0)
            saved->AddSelection(item);
        if (!WritesBack(direction) || !item || !entry.Tiles)
            continue;
        TFGEBitmap* mask = item->Mask.get();
        // The mask gets the recorded size before the tiles go in, because its own bounds are the
        // area restored.
        if (mask->Width() != entry.Tiles->Width || mask->Height() != entry.Tiles->Height)
            mask->SetSize(entry.Tiles->Width, entry.Tiles->Height, pfGray);
        mask->BeginUpdate();
        RestoreBitmapTiles(entry.Tiles.get(), mask, mask->GetBoundsRect(), false);
        mask->EndUpdate();
    }
}
