#pragma once
// Pieces of the map drawing shared by the drawing units of the engine: block
// planning, the column and row mappings and per-thread scratch blocks.

#include "engine/FGE_Core.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fge_core {

enum ScratchSlot { kSourceBlock, kRowBuffer, kDestBlock, kColumns, kRows, kTable, kScratchSlots };

// A per-thread block of at least `bytes` bytes, reused between calls. A slot
// stays valid until the next request for the same slot on this thread at the
// same drawing depth.
uint8_t* Scratch(ScratchSlot slot, std::size_t bytes);

// Every public drawing routine opens one of these. Reading a source tile can
// run the tile's fill routine, which may draw again on the same thread (a
// display tile composited on first read); the nested drawing then gets blocks
// of its own instead of overwriting the ones the outer drawing is using.
class ScratchScope
{
public:
    ScratchScope();
    ~ScratchScope();
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
};

TFGERect Intersect(const TFGERect& a, const TFGERect& b);
inline bool IsEmptyRect(const TFGERect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// What a destination axis of at most one pixel takes: the source's middle or
// its first coordinate.
enum class SmallAxis { Middle, Start };

// Fills out[0..count) with the source coordinate of destination offsets
// first, first + 1, ... (0-based from the start of A) on an axis of
// destination length Wa and source range [C0, C1).
void MapAxis(int32_t* out, int32_t count, int32_t first, int32_t Wa, int32_t C0, int32_t C1, bool magnify,
             SmallAxis small);
// The run of entries that lies inside [lo, hi); false when none does.
bool TrimToRange(const int32_t* map, int32_t count, int32_t lo, int32_t hi, int32_t& first, int32_t& last);

struct BlockPlan {
    TFGERect B;  // the destination pixels to draw
    bool Scaled = false;
    int32_t SrcX = 0, SrcY = 0;       // unscaled: source pixel of B's top-left
    const int32_t* Cols = nullptr;    // scaled: source column of each column of B
    const int32_t* Rows = nullptr;    // scaled: source row of each row of B
};

// Clips the block against the destination and A (and, as a guard, against
// the source bitmap) and works out the source coordinates; false when nothing
// is to be drawn.
bool PlanBlock(int32_t sourceWidth, int32_t sourceHeight, const TFGEDrawRecord& record, int32_t destWidth,
               int32_t destHeight, SmallAxis smallRows, BlockPlan& plan);
// Reads the source once and runs the row routine over B's rows; destOrigin
// is the address of B's top-left destination pixel.
void RunPlan(const BlockPlan& plan, TFGEBitmap* source, TFGERowRoutine routine, uint8_t* destOrigin,
             std::ptrdiff_t destStride);

// The block edge: 128 when magnifying, else max(1, round(r * 128)).
int32_t BlockEdge(const TFGEDrawRecord& record);

template <typename Block>
void ForEachBlock(const TFGEDrawRecord& record, Block&& block)
{
    const int32_t e = BlockEdge(record);
    const TFGERect& B = record.ClipRect;
    TFGEDrawRecord part = record;
    for (int32_t y = B.Top; y < B.Bottom; y += e)
        for (int32_t x = B.Left; x < B.Right; x += e) {
            part.ClipRect = {x, y, x + std::min(B.Right - x, e), y + std::min(B.Bottom - y, e)};
            block(part);
        }
}

}  // namespace fge_core
