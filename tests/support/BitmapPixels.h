#pragma once

// Reading and writing every pixel of a tiled bitmap in tests.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include <cstdint>
#include <random>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The bitmap's pixels row by row (empty for an empty bitmap).
inline Bytes ReadPixels(TFGEBitmap* map)
{
    Bytes pixels(size_t(map->Width()) * map->Height() * map->BytesPerPixel());
    if (!pixels.empty())
        TileManagerReadRect(map->TileManager(), 0, 0, map->Width() - 1, map->Height() - 1, pixels.data(),
                            std::ptrdiff_t(map->Width()) * map->BytesPerPixel());
    return pixels;
}

inline void WritePixels(TFGEBitmap* map, const Bytes& pixels)
{
    TileManagerWriteRect(map->TileManager(), 0, 0, map->Width() - 1, map->Height() - 1, pixels.data(),
                         std::ptrdiff_t(map->Width()) * map->BytesPerPixel());
}

// count bytes of a fixed pseudo-random sequence.
inline Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}
