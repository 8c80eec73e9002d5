/*
 * Holds copies of layer bitmaps as tile grids and puts them back into the layers. The Add methods
 * fill the list, and the first copy for a key stays. Apply walks that list: for each entry it
 * first lets the latest-state item copy the layer's present bitmap, then WriteBack finds the layer
 * by id and restores size, format and tiles.
 */
#include "history/UndoRedoBitmapLayerData.h"

#include "engine/CVLayers.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoLayerDeletion.h"

#include <algorithm>
#include <climits>

namespace {

TFGEBitmap* BitmapOf(TCVLayer* layer, uint8_t which)
{
    switch (which) {
    case kUndoColorBitmap: return layer->Bitmap();
    case kUndoReliefBitmap: return layer->ReliefBitmap();
    default: return nullptr;
    }
}

}  // namespace

void TCVUndoRedoBitmapLayerData::AddLayer(TCVLayer* layer, uint8_t which) { AddLayerRect(layer, {}, which); }

void TCVUndoRedoBitmapLayerData::AddLayerRect(TCVLayer* layer, const TFGERect& rect, uint8_t which)
{
    if (!layer || layer->Kind() == kLayerKindGroup)
        return;
    const TCVBitmapLayerDataKey key = BitmapLayerDataKey(layer->Id(), which);
    // The earliest copy is kept, so adding a layer twice does not replace its older pixels with
    // newer ones. Colour and relief of layer 5 have the keys (5, 0) and (5, 1) and can both be
    // held.
    if (IndexOfKey(key) >= 0)
        return;
    TFGEBitmap* bitmap = BitmapOf(layer, which);
    if (!bitmap)
        return;
    TCVUndoBitmapLayerData entry;
    entry.Key = key;
    // An empty bitmap still gets an entry, with just key and state, so that WriteBack can empty
    // the bitmap again.
    if (bitmap->IsEmpty()) {
        entry.State = bdsEmpty;
    } else {
        entry.Rect = IsEmptyUndoRect(rect) ? bitmap->GetBoundsRect() : rect;
        entry.Width = bitmap->Width();
        entry.Height = bitmap->Height();
        entry.Format = bitmap->Format();
        entry.Tiles = CopyBitmapTiles(bitmap, entry.Rect);
        entry.State = bdsTiles;
    }
    FEntries.push_back(std::move(entry));
}

void TCVUndoRedoBitmapLayerData::AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format,
                                             TTileManager* grid)
{
    const TCVBitmapLayerDataKey key = BitmapLayerDataKey(layerId, which);
    if (!grid || IndexOfKey(key) >= 0)
        return;
    TCVUndoBitmapLayerData entry;
    entry.Key = key;
    entry.Rect = IsEmptyUndoRect(rect) ? TFGERect{0, 0, grid->Width, grid->Height} : rect;
    // The grid's size stands in for the bitmap's: WriteBack resizes a bitmap that differs from it
    // before restoring tiles.
    entry.Width = grid->Width;
    entry.Height = grid->Height;
    entry.Format = format;
    entry.Tiles.reset(TileManagerAddRef(grid));
    entry.State = bdsTileGrid;
    FEntries.push_back(std::move(entry));
}

int32_t TCVUndoRedoBitmapLayerData::IndexOfKey(const TCVBitmapLayerDataKey& key) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Key == key)
            return static_cast<int32_t>(i);
    return -1;
}

const TCVUndoBitmapLayerData* TCVUndoRedoBitmapLayerData::GetEntry(int32_t index) const
{
    return index >= 0 && index < Count() ? &FEntries[static_cast<size_t>(index)] : nullptr;
}

void TCVUndoRedoBitmapLayerData::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                       int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoBitmapLayerData>() : nullptr;
    for (const TCVUndoBitmapLayerData& entry : FEntries) {
        // Must come before WriteBack, which replaces the pixels being saved. The whole bitmap is
        // saved even when the entry covers a rectangle, and a layer that is not found is ignored
        // by AddLayer.
        if (saved && saved->IndexOfKey(entry.Key) < 0 && !LayerDeletedByItem(Owner(), entry.Key.LayerId))
            saved->AddLayer(FindLayerById(window, entry.Key.LayerId), entry.Key.Which);
        if (WritesBack(direction))
            WriteBack(window, entry);
    }
}

void TCVUndoRedoBitmapLayerData::WriteBack(TCVDocumentWindowAccess* window, const TCVUndoBitmapLayerData& entry)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TCVLayer* layer = FindLayerById(window, entry.Key.LayerId);
    if (!view || !layer || layer->Kind() == kLayerKindGroup)
        return;
    TFGEBitmap* bitmap = BitmapOf(layer, entry.Key.Which);
    if (!bitmap)
        return;
    TCVViewUpdateBracket bracket(view);
    bitmap->BeginUpdate();
    if (entry.State == bdsEmpty) {
        bitmap->SetSize(0, 0, 0);
    } else {
        // Size and format have to match the recorded ones before the tiles go back, since Rect was
        // taken in a bitmap of that size.
        if (bitmap->Width() != entry.Width || bitmap->Height() != entry.Height || bitmap->Format() != entry.Format)
            bitmap->SetSize(entry.Width, entry.Height, entry.Format);
        RestoreBitmapTiles(entry.Tiles.get(), bitmap, entry.Rect, entry.State == bdsTileGrid);
        const TFGEFloatRect& location = layer->Location();
        // Rect is in bitmap pixels, so the layer's place is added for the report: Left 10 in a
        // layer at 100 becomes 110. The sums are 64-bit and clamped, so a far-off layer cannot
        // overflow int32_t.
        const int64_t dx = TruncUndoSide(location.Left), dy = TruncUndoSide(location.Top);
        const auto side = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        AddChangedRect({side(entry.Rect.Left + dx), side(entry.Rect.Top + dy), side(entry.Rect.Right + dx),
                        side(entry.Rect.Bottom + dy)},
                       true);
    }
    bitmap->EndUpdate();
}
