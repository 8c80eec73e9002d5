/*
 * Keeps and restores a rectangle of a bitmap's tiles by sharing references rather than copying
 * pixels. A restore first shares the copy's filled tiles into the bitmap; unless filledOnly is
 * set, it then empties the slots that have no content in the copy.
 */
#include "history/UndoTileCopy.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Utils.h"

#include <algorithm>

TCVTileGridRef CopyBitmapTiles(TFGEBitmap* bitmap, const TFGERect& rect)
{
    TTileManager* source = bitmap ? bitmap->TileManager() : nullptr;
    if (!source)
        return nullptr;
    TCVTileGridRef copy(TileManagerCreate(source->Width, source->Height, source->BytesPerPixel));
    ShareFilledTilesInRect(source, copy.get(), rect.Left, rect.Top, rect.Right, rect.Bottom);
    return copy;
}

void RestoreBitmapTiles(TTileManager* copy, TFGEBitmap* bitmap, const TFGERect& rect, bool filledOnly)
{
    TTileManager* dest = bitmap ? bitmap->TileManager() : nullptr;
    if (!copy || !dest)
        return;
    ShareFilledTilesInRect(copy, dest, rect.Left, rect.Top, rect.Right, rect.Bottom);
    // A copy of another pixel depth empties no slot of the bitmap.
    if (filledOnly || copy->BytesPerPixel != dest->BytesPerPixel)
        return;
    const int32_t x1 = std::max(rect.Left, 0), y1 = std::max(rect.Top, 0);
    const int32_t x2 = std::min({rect.Right, copy->Width, dest->Width});
    const int32_t y2 = std::min({rect.Bottom, copy->Height, dest->Height});
    if (x1 >= x2 || y1 >= y2)
        return;
    // Right and bottom are exclusive, so the last pixel is x2 - 1: an edge exactly on a tile
    // border leaves the next column alone.
    for (int32_t row = y1 >> kTileShift; row <= (y2 - 1) >> kTileShift; ++row) {
        for (int32_t column = x1 >> kTileShift; column <= (x2 - 1) >> kTileShift; ++column) {
            const size_t slot = size_t(row) * size_t(copy->Columns) + size_t(column);
            const pTile kept = slot < copy->Tiles.size() ? copy->Tiles[slot] : nullptr;
            if (kept && TileHoldsData(kept))
                continue;
            // The two grids may differ in width, so each index uses its own grid's Columns.
            TileManagerInvalidateTile(dest, row * dest->Columns + column);
        }
    }
}
