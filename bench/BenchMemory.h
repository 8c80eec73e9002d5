#pragma once

// The image memory the document benchmarks run in (6 GiB, no paging
// thread), made on first use, and a pattern of half-transparent pixels that
// differ with the seed.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"

#include <cstdint>
#include <vector>

inline void EnsureMemory()
{
    static TFGEMemoryManager* manager = [] {
        auto* m = new TFGEMemoryManager;
        m->SetMaxMemoryByte(uint64_t(6) << 30);
        m->SetUsePaggingThread(false);
        m->Activate();
        return m;
    }();
    (void)manager;
}

inline void FillPattern(TFGEBitmap* bitmap, uint32_t seed)
{
    const int w = bitmap->Width(), h = bitmap->Height();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[size_t(x)] =
                PackARGB(uint8_t(x + seed), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(96 + (x + y + seed) % 160));
        TileManagerWriteRect(bitmap->TileManager(), 0, y, w - 1, y, row.data(), w * 4);
    }
}
