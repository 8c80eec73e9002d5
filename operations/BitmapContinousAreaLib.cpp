/*
 * Builds 8-bit coverage masks by comparing pixels with a seed colour. The two mask makers share
 * AreaMask, which allocates the mask, reads the seed and starts a pass: a flood fill from the seed
 * or a sweep over the whole rectangle. Each pass turns the tolerance into a 256-entry table once,
 * picks a distance kind from the source format and then runs a template made for that kind, so the
 * pixel loops do no format tests. Pixels are reached through cursors that each keep one tile
 * locked, and the flood fill holds its pending spans in a growing ring queue.
 */
#include "operations/BitmapContinousAreaLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- TCVQueue

void TCVQueue::Push(int32_t value)
{
    // A full ring grows before the new item is placed. This also covers the first push, when the
    // size is 0 and the modulo below would divide by zero.
    if (FCount == FItems.size()) {
        // Unroll the ring into a buffer twice the size.
        std::vector<int32_t> grown(std::max<size_t>(64, FItems.size() * 2));
        for (size_t i = 0; i < FCount; ++i)
            grown[i] = FItems[(FHead + i) % FItems.size()];
        // The items now start at index 0 in queue order, so the head must be reset together with
        // the swap.
        FItems.swap(grown);
        FHead = 0;
    }
    FItems[(FHead + FCount) % FItems.size()] = value;
    ++FCount;
    FPeak = std::max(FPeak, FCount);
}

int32_t TCVQueue::Pop()
{
    // An empty queue gives 0, which is also a valid item, so callers must test IsEmpty first.
    if (FCount == 0)
        return 0;
    const int32_t value = FItems[FHead];
    FHead = (FHead + 1) % FItems.size();
    --FCount;
    return value;
}

// ---- coverage

TCVCoverageTable MakeCoverageTable(int32_t tolerance, bool softEdge)
{
    TCVCoverageTable table;
    for (int32_t d = 0; d < 256; ++d) {
        // Tolerance 0 covers only distance 0, and a negative tolerance covers nothing, not even
        // the seed. Taking this branch also keeps the division below away from zero.
        if (!softEdge || tolerance < 1) {
            table.Value[d] = d <= tolerance ? 255 : 0;
            continue;
        }
        // With tolerance 10, distance 10 gives v = 0.5 and 255, distance 12 gives 0.3 and 154, and
        // distance 15 gives 0. The largest v below 0.5 comes from tolerance 254 at distance 255
        // and yields 254, so the rounded value always fits a byte.
        const float v = 1.5f - static_cast<float>(d) / static_cast<float>(tolerance);
        if (v <= 0.0f)
            table.Value[d] = 0;
        else if (v >= 0.5f)
            table.Value[d] = 255;
        else
            table.Value[d] = static_cast<uint8_t>(std::lrint(v * 512.0f));
    }
    return table;
}

namespace {

// How a pixel's distance to the seed is measured.
enum TDistanceKind { dkGray, dkColor3, dkColor4, dkAlpha };

// Gives the table entry for the distance between pixel p and seed s. Kind is fixed at compile
// time, so the alpha byte is read only for the kinds whose pixels have one.
template <TDistanceKind Kind>
inline uint8_t Coverage(const uint8_t* p, const uint8_t* s, const uint8_t* table)
{
    if constexpr (Kind == dkGray) {
        return table[std::abs(p[0] - s[0])];
    } else if constexpr (Kind == dkAlpha) {
        return table[std::abs(p[3] - s[3])];
    } else {
        // Fully transparent pixels are rejected before their colour is looked at, so even one with
        // the seed's exact colour bytes stays uncovered.
        if constexpr (Kind == dkColor4)
            if (p[3] == 0)
                return 0;
        const int d = std::max({std::abs(p[0] - s[0]), std::abs(p[1] - s[1]), std::abs(p[2] - s[2])});
        return table[d];
    }
}

TDistanceKind DistanceKindOf(uint8_t format, bool transparentSeed)
{
    switch (format) {
    case pfGray: return dkGray;
    case pfRGBA: return transparentSeed ? dkAlpha : dkColor4;
    default: return dkColor3;
    }
}

// Walks one map's pixels by pointer, holding the lock of one tile: moving to
// another tile column or another row of tiles releases the held tile and
// locks the next.
class TTileCursor {
public:
    TTileCursor(TFGEBitmap* map, bool write)
        : FManager(map->TileManager()), FBytes(map->BytesPerPixel()), FWrite(write)
    {
    }
    ~TTileCursor() { Release(); }
    TTileCursor(const TTileCursor&) = delete;
    TTileCursor& operator=(const TTileCursor&) = delete;

    // The returned pointer may be advanced only within the current tile's part of the row, and it
    // is valid only until this cursor moves to another tile or is released.
    uint8_t* At(int32_t x, int32_t y)
    {
        // After construction or Release, FY is -1, so the first call with a valid row always goes
        // through Move and never uses a stale row pointer.
        if (y != FY || (x >> kTileShift) != FColumn)
            Move(x, y);
        return FRow + static_cast<std::ptrdiff_t>(x) * FBytes;
    }

    void Release()
    {
        // The unlock passes the same write flag that was given when the tile was locked.
        if (FTile != nullptr)
            TileUnlock(FTile, FWrite);
        FTile = nullptr;
        FColumn = -1;
        FY = -1;
    }

private:
    void Move(int32_t x, int32_t y)
    {
        const int32_t column = x >> kTileShift;
        // A new row inside the same tile keeps the lock and only recomputes the row pointer. FY
        // still holds the previous row here, so it must not be updated before this test.
        if (FTile == nullptr || column != FColumn || (y >> kTileShift) != (FY >> kTileShift)) {
            Release();
            FTile = TileManagerTileAtPixel(FManager, x, y, true, FWrite);
            FColumn = column;
        }
        FY = y;
        // The row pointer is made so that x itself indexes it.
        FRow = FTile->Data + static_cast<std::ptrdiff_t>(y & kTileMask) * FTile->Width * FBytes -
               static_cast<std::ptrdiff_t>(column << kTileShift) * FBytes;
    }

    TTileManager* FManager;
    int32_t FBytes;
    bool FWrite;
    pTile FTile = nullptr;
    int32_t FColumn = -1;
    int32_t FY = -1;
    uint8_t* FRow = nullptr;
};

TFGERect ClipToSource(const TFGERect& rect, const TFGEBitmap* source)
{
    return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, source->Width()),
            std::min(rect.Bottom, source->Height())};
}

bool Contains(const TFGERect& r, int32_t x, int32_t y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Undoes the packing done in ReadSeed, lowest byte first: 0x00302010 becomes 10, 20, 30, 00 in
// hexadecimal.
void SeedBytes(uint32_t seedColor, uint8_t (&bytes)[4])
{
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<uint8_t>(seedColor >> (8 * k));
}

// Takes a span of one row from the queue, grows each covered run found in it to its full width,
// and queues that run's extent for the rows above and below. The seed must lie inside r, and the
// mask must start at 0 there, because a non-zero byte counts as visited.
template <TDistanceKind Kind>
void FloodFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& r, const uint8_t* seed, int32_t seedX,
               int32_t seedY, const uint8_t* table, int64_t* peakQueue)
{
    // The main scan and the right extension only move right along a row,
    // the left extension only left: each has its own cursors.
    TTileCursor src(source, false), dst(mask, true);
    // These cursors can hold the same tiles as the first pair at the same time, so tile locking
    // has to allow that on one thread.
    TTileCursor srcLeft(source, false), dstLeft(mask, true);
    TCVQueue queue;
    queue.Push(seedY);
    // Span ends are exclusive on both sides, so this first span contains just the seed pixel.
    queue.Push(seedX - 1);
    queue.Push(seedX + 1);
    while (!queue.IsEmpty()) {
        const int32_t y = queue.Pop();
        const int32_t l = queue.Pop();
        const int32_t right = queue.Pop();
        for (int32_t x = l + 1; x < right; ++x) {
            // The row a run came from is queued again by its neighbours; skipping visited pixels
            // here is what makes the fill end.
            if (*dst.At(x, y) != 0)
                continue;
            uint8_t c = Coverage<Kind>(src.At(x, y), seed, table);
            if (c == 0)
                continue;
            *dst.At(x, y) = c;
            // A failing pixel keeps its mask byte 0: its coverage is 0 at
            // every visit, so writing it would change nothing.
            int32_t xl = x - 1;
            // Only a run starting at the span's first pixel can grow left, since a later x follows
            // a pixel that failed. The mask needs no check: had a pixel of this run been visited,
            // the whole run would already be filled.
            while (xl >= r.Left) {
                c = Coverage<Kind>(srcLeft.At(xl, y), seed, table);
                if (c == 0)
                    break;
                *dstLeft.At(xl, y) = c;
                --xl;
            }
            int32_t xr = x + 1;
            while (xr < r.Right) {
                c = Coverage<Kind>(src.At(xr, y), seed, table);
                if (c == 0)
                    break;
                *dst.At(xr, y) = c;
                ++xr;
            }
            // Both xl and xr now stand one past the run. If pixels 3 to 7 are covered and the scan
            // met 5, they are 2 and 8, and the neighbouring rows scan 3 to 7.
            if (y + 1 < r.Bottom) {
                queue.Push(y + 1);
                queue.Push(xl);
                queue.Push(xr);
            }
            if (y - 1 >= r.Top) {
                queue.Push(y - 1);
                queue.Push(xl);
                queue.Push(xr);
            }
            // x + 1 .. xr - 1 are now covered and xr failed (or lies outside):
            // the scan goes on after xr.
            x = xr;
        }
    }
    // Spans are pushed and popped in whole triples, so the peak item count is a multiple of 3.
    if (peakQueue != nullptr)
        *peakQueue = queue.PeakCount() / 3;
}

template <TDistanceKind Kind>
void GlobalFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& r, const uint8_t* seed, const uint8_t* table)
{
    TTileCursor src(source, false), dst(mask, true);
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        int32_t x = r.Left;
        while (x < r.Right) {
            // One tile's part of the row at a time.
            const int32_t end = std::min(r.Right, ((x >> kTileShift) + 1) << kTileShift);
            // Source and mask have the same size and tile grid, so both pointers stay inside their
            // tiles up to end.
            const uint8_t* p = src.At(x, y);
            uint8_t* m = dst.At(x, y);
            const int32_t bytes = source->BytesPerPixel();
            for (int32_t i = x; i < end; ++i, p += bytes, ++m)
                *m = Coverage<Kind>(p, seed, table);
            x = end;
        }
    }
}

bool UsableSource(const TFGEBitmap* source)
{
    // The range test relies on the format constants being ordered from pfGray to pfRelief.
    return source != nullptr && !source->IsEmpty() && source->Format() >= pfGray && source->Format() <= pfRelief;
}

std::unique_ptr<TFGEBitmap> EmptyMaskFor(const TFGEBitmap* source)
{
    // The result is never null; for a null or empty source it is a bitmap that was given no size.
    auto mask = std::make_unique<TFGEBitmap>();
    mask->SetFillPixel(0);
    if (source != nullptr && !source->IsEmpty())
        mask->SetSize(source->Width(), source->Height(), pfGray);
    return mask;
}

// The seed pixel's bytes and whether transparent-seed mode is on; false for
// a seed outside the source.
bool ReadSeed(TFGEBitmap* source, int32_t seedX, int32_t seedY, bool allowTransparentSeed, uint32_t& seedColor,
              bool& transparentSeed)
{
    if (seedX < 0 || seedY < 0 || seedX >= source->Width() || seedY >= source->Height())
        return false;
    // The cursor's destructor unlocks the tile on return, before the pass takes its own locks.
    TTileCursor cursor(source, false);
    const uint8_t* p = cursor.At(seedX, seedY);
    seedColor = 0;
    for (int k = 0; k < source->BytesPerPixel(); ++k)
        seedColor |= static_cast<uint32_t>(p[k]) << (8 * k);
    // The format test comes before p[3], because pixels of other formats may have no fourth byte.
    transparentSeed = allowTransparentSeed && source->Format() == pfRGBA && p[3] == 0;
    return true;
}

}  // namespace

uint8_t PixelCoverage(const uint8_t* pixel, const uint8_t* seed, uint8_t format, bool transparentSeed,
                      const TCVCoverageTable& table)
{
    // Uses the same kind selection and distance code as the two fills, so a single pixel gets the
    // value they would write for it.
    switch (DistanceKindOf(format, transparentSeed)) {
    case dkGray: return Coverage<dkGray>(pixel, seed, table.Value);
    case dkAlpha: return Coverage<dkAlpha>(pixel, seed, table.Value);
    case dkColor4: return Coverage<dkColor4>(pixel, seed, table.Value);
    default: return Coverage<dkColor3>(pixel, seed, table.Value);
    }
}

void ScanlineFloodFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& rect, uint32_t seedColor,
                       int32_t seedX, int32_t seedY, int32_t tolerance, bool transparentSeed, bool softEdge,
                       int64_t* peakQueue)
{
    // Cleared first, so the early returns below report a peak of 0.
    if (peakQueue != nullptr)
        *peakQueue = 0;
    if (!UsableSource(source) || mask == nullptr || mask->Width() != source->Width() ||
        mask->Height() != source->Height() || mask->Format() != pfGray)
        return;
    const TFGERect r = ClipToSource(rect, source);
    // This also rejects a rectangle that is empty after clipping, as it contains no point.
    if (!Contains(r, seedX, seedY))
        return;
    const TCVCoverageTable table = MakeCoverageTable(tolerance, softEdge);
    uint8_t seed[4];
    SeedBytes(seedColor, seed);
    // The kind is chosen once for the whole fill, and each case runs its own instance of the loop.
    switch (DistanceKindOf(source->Format(), transparentSeed)) {
    case dkGray: FloodFill<dkGray>(source, mask, r, seed, seedX, seedY, table.Value, peakQueue); break;
    case dkAlpha: FloodFill<dkAlpha>(source, mask, r, seed, seedX, seedY, table.Value, peakQueue); break;
    case dkColor4: FloodFill<dkColor4>(source, mask, r, seed, seedX, seedY, table.Value, peakQueue); break;
    default: FloodFill<dkColor3>(source, mask, r, seed, seedX, seedY, table.Value, peakQueue); break;
    }
}

void GlobalToleranceFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& rect, uint32_t seedColor,
                         int32_t tolerance, bool transparentSeed, bool softEdge)
{
    if (!UsableSource(source) || mask == nullptr || mask->Width() != source->Width() ||
        mask->Height() != source->Height() || mask->Format() != pfGray)
        return;
    const TFGERect r = ClipToSource(rect, source);
    // There is no seed position to test here, so an empty clipped rectangle needs its own check.
    // The seed colour may come from outside the rectangle.
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        return;
    const TCVCoverageTable table = MakeCoverageTable(tolerance, softEdge);
    uint8_t seed[4];
    SeedBytes(seedColor, seed);
    switch (DistanceKindOf(source->Format(), transparentSeed)) {
    case dkGray: GlobalFill<dkGray>(source, mask, r, seed, table.Value); break;
    case dkAlpha: GlobalFill<dkAlpha>(source, mask, r, seed, table.Value); break;
    case dkColor4: GlobalFill<dkColor4>(source, mask, r, seed, table.Value); break;
    default: GlobalFill<dkColor3>(source, mask, r, seed, table.Value); break;
    }
}

namespace {

// The common start of both masks: the empty mask, the seed pixel and the
// mode; the pass runs only for a seed inside the source.
template<class Pass>
std::unique_ptr<TFGEBitmap> AreaMask(TFGEBitmap* source, bool allowTransparentSeed, int32_t seedX, int32_t seedY,
                                     Pass pass)
{
    std::unique_ptr<TFGEBitmap> mask = EmptyMaskFor(source);
    uint32_t seedColor = 0;
    bool transparentSeed = false;
    // UsableSource must come first, since ReadSeed dereferences the source. If either fails, the
    // mask is returned as it was created.
    if (UsableSource(source) && ReadSeed(source, seedX, seedY, allowTransparentSeed, seedColor, transparentSeed))
        pass(mask.get(), seedColor, transparentSeed);
    return mask;
}

}  // namespace

std::unique_ptr<TFGEBitmap> ContinuousAreaMask(TFGEBitmap* source, const TFGERect& rect, bool softEdge,
                                               int32_t tolerance, bool allowTransparentSeed, int32_t seedX,
                                               int32_t seedY)
{
    // AreaMask runs the lambda before it returns, so capturing the parameters by reference is
    // enough.
    return AreaMask(source, allowTransparentSeed, seedX, seedY,
                    [&](TFGEBitmap* mask, uint32_t seedColor, bool transparentSeed) {
                        ScanlineFloodFill(source, mask, rect, seedColor, seedX, seedY, tolerance, transparentSeed,
                                          softEdge);
                    });
}

std::unique_ptr<TFGEBitmap> GlobalAreaMask(TFGEBitmap* source, const TFGERect& rect, bool softEdge,
                                           int32_t tolerance, bool allowTransparentSeed, int32_t seedX,
                                           int32_t seedY)
{
    // Unlike the connected fill, this pass still works when the seed lies outside the rectangle,
    // as long as it is inside the source.
    return AreaMask(source, allowTransparentSeed, seedX, seedY,
                    [&](TFGEBitmap* mask, uint32_t seedColor, bool transparentSeed) {
                        GlobalToleranceFill(source, mask, rect, seedColor, tolerance, transparentSeed, softEdge);
                    });
}
