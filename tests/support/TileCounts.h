#pragma once
// Counting the tiles of a map that hold pixels, without making any.

#include "engine/FGE_TileTypes.h"

inline int TilesHoldingData(TTileManager* m)
{
    int n = 0;
    for (int32_t i = 0; i < m->Rows * m->Columns; ++i)
        if (pTile t = TileManagerExistingTile(m, i))
            n += TileHoldsData(t);
    return n;
}
