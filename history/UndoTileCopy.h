#pragma once
// Pixel copies of the undo facets: tile grids that share a bitmap's tiles
// copy-on-write. Taking a copy and writing it back move tile references only;
// the engine clones a shared tile when one of its owners writes to it.
//
// A copy holds only the tiles that have content. A slot the bitmap never
// filled stays empty in the copy, so copying a large empty layer costs no
// tile memory; writing the copy back empties that slot of the bitmap again,
// and the bitmap's own new-tile fill gives it its first content, as before.

#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"

#include <memory>

class TFGEBitmap;

struct TCVTileManagerRelease {
    void operator()(TTileManager* manager) const { TileManagerRelease(manager); }
};
// One owned reference to a tile grid.
using TCVTileGridRef = std::unique_ptr<TTileManager, TCVTileManagerRelease>;

// A new grid of the bitmap's size and depth sharing the tiles with content
// that meet the rectangle (pixels, right and bottom exclusive).
TCVTileGridRef CopyBitmapTiles(TFGEBitmap* bitmap, const TFGERect& rect);
// Shares the copy's tiles that meet the rectangle into the bitmap's slots.
// With filledOnly the bitmap keeps its own tiles where the copy has none;
// otherwise those slots are emptied.
void RestoreBitmapTiles(TTileManager* copy, TFGEBitmap* bitmap, const TFGERect& rect, bool filledOnly);
