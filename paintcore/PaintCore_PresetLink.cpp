/*
 * Publishes one pointer to the preset libraries and routes grain rows through it.
 */
#include "paintcore/PaintCore_PresetLink.h"

#include <atomic>
#include <cstring>

namespace {
// The release store pairs with the acquire load, so a thread that sees the pointer also sees the
// object set up before installation.
std::atomic<TCVPaintCorePresets*> InstalledPresets{nullptr};
}  // namespace

TCVPaintCorePresets* PaintCorePresets() { return InstalledPresets.load(std::memory_order_acquire); }
void SetPaintCorePresets(TCVPaintCorePresets* presets) { InstalledPresets.store(presets, std::memory_order_release); }

void PaintCoreGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain)
{
    // A negative count cast to size_t would make memset run far past the buffer.
    if (count <= 0)
        return;
    if (const TCVPaintCorePresets* presets = PaintCorePresets())
        presets->GetGrainRow(x, y, count, grain);
    else
        std::memset(grain, 255, static_cast<size_t>(count));
}
