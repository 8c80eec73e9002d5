/*
 * Copies the document selection's mask and bounds, as chosen by FFlags, and writes them back.
 * Apply saves the present selection into an empty latest-state facet before changing anything,
 * using that facet's own flags.
 */
#include "history/UndoRedoFGESelectionData.h"

#include "engine/FGE_Selection.h"
#include "history/UndoLayerAccess.h"

void TCVUndoRedoFGESelectionData::Capture(TCVDocumentWindowAccess* window)
{
    // Clear leaves FFlags as they are, so flags set beforehand decide what this capture keeps.
    Clear();
    TFGESelection* selection = UndoSelectionOf(window);
    if (!selection || !selection->HasSelection())
        return;
    if (FFlags & kSelectionDataMask)
        FTiles = CopyBitmapTiles(selection->Mask(), selection->Mask()->GetBoundsRect());
    if (FFlags & kSelectionDataBounds)
        FBounds = selection->Bounds();
    FHasData = true;
}

void TCVUndoRedoFGESelectionData::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                        int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoFGESelectionData>() : nullptr;
    if (saved && !saved->HasData())
        saved->Capture(window);
    TFGESelection* selection = UndoSelectionOf(window);
    if (!WritesBack(direction) || !selection)
        return;
    selection->BeginUpdate();
    if ((FFlags & kSelectionDataMask) && FTiles) {
        TFGEBitmap* mask = selection->Mask();
        // The mask takes the copy's size first, so the full bounds used for the restore match the
        // tiles.
        if (mask->Width() != FTiles->Width || mask->Height() != FTiles->Height)
            mask->SetSize(FTiles->Width, FTiles->Height, pfGray);
        RestoreBitmapTiles(FTiles.get(), mask, mask->GetBoundsRect(), false);
    }
    if (FFlags & kSelectionDataBounds)
        selection->SetFloatBounds(FBounds);
    selection->Update();
    selection->EndUpdate();
    // Read after the update, so the report covers the restored selection.
    AddChangedRect(RoundUndoRect(selection->Bounds()), false);
}
