#include "engine/FGE_Core.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_CoreInternal.h"
#include "engine/FGE_TileTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

std::atomic<bool> MagnifyingDraw{true};

void CopyPixel1(const void* row, int32_t index, void* dest)
{
    static_cast<uint8_t*>(dest)[0] = static_cast<const uint8_t*>(row)[index];
}

void CopyPixel3(const void* row, int32_t index, void* dest)
{
    const uint8_t* s = static_cast<const uint8_t*>(row) + static_cast<std::ptrdiff_t>(index) * 3;
    uint8_t* d = static_cast<uint8_t*>(dest);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

void CopyPixel4(const void* row, int32_t index, void* dest)
{
    std::memcpy(dest, static_cast<const uint8_t*>(row) + static_cast<std::ptrdiff_t>(index) * 4, 4);
}

namespace fge_core {

namespace {

// One set of blocks per drawing depth: grown, never shrunk, so the painting
// threads reuse their blocks.
struct ScratchSet {
    std::vector<uint8_t> Buffers[kScratchSlots];
};
thread_local std::vector<std::unique_ptr<ScratchSet>> tScratchSets;
thread_local std::size_t tScratchDepth = 0;

} // namespace

ScratchScope::ScratchScope()
{
    ++tScratchDepth;
}

ScratchScope::~ScratchScope()
{
    --tScratchDepth;
}

uint8_t* Scratch(ScratchSlot slot, std::size_t bytes)
{
    const std::size_t level = tScratchDepth == 0 ? 0 : tScratchDepth - 1;
    while (tScratchSets.size() <= level)
        tScratchSets.push_back(std::make_unique<ScratchSet>());
    auto& b = tScratchSets[level]->Buffers[slot];
    if (b.size() < bytes)
        b.resize(bytes);
    return b.data();
}

TFGERect Intersect(const TFGERect& a, const TFGERect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

namespace {

// num / den (den > 0) rounded to the nearest integer, halves to even.
int64_t RoundDiv(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

// Where destination offset i (from the start of A, 0-based) takes its source
// coordinate from: Trunc(i * Wc / Wa + C0) when magnifying, else
// round(i * (Wc - 1) / (Wa - 1) + C0). Exact rational arithmetic in 64 bits,
// so that positions that fall on a whole source pixel never lose it to a
// float rounding error.
int32_t MapCoord(int64_t i, int32_t Wa, int32_t Wc, int32_t C0, bool magnify)
{
    if (magnify)
        return static_cast<int32_t>((i * Wc + int64_t(C0) * Wa) / Wa);  // truncates toward zero
    return static_cast<int32_t>(RoundDiv(i * (Wc - 1) + int64_t(C0) * (Wa - 1), Wa - 1));
}

}  // namespace

void MapAxis(int32_t* out, int32_t count, int32_t first, int32_t Wa, int32_t C0, int32_t C1, bool magnify,
             SmallAxis small)
{
    const int32_t Wc = C1 - C0;
    if (Wa <= 1) {
        const int32_t v = small == SmallAxis::Middle ? (C0 + C1 - 1) / 2 : C0;
        std::fill(out, out + count, v);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = MapCoord(int64_t(first) + i, Wa, Wc, C0, magnify);
}

bool TrimToRange(const int32_t* map, int32_t count, int32_t lo, int32_t hi, int32_t& first, int32_t& last)
{
    // The mapping never decreases, so the entries inside [lo, hi) are one run.
    first = 0;
    while (first < count && map[first] < lo)
        ++first;
    last = count - 1;
    while (last >= first && map[last] >= hi)
        --last;
    return first <= last;
}

bool PlanBlock(int32_t sourceWidth, int32_t sourceHeight, const TFGEDrawRecord& record, int32_t destWidth,
               int32_t destHeight, SmallAxis smallRows, BlockPlan& plan)
{
    const TFGERect& A = record.DestRect;
    const TFGERect& C = record.SourceRect;
    if (sourceWidth <= 0 || sourceHeight <= 0 || C.Right <= C.Left || C.Bottom <= C.Top)
        return false;
    TFGERect B = Intersect(Intersect(record.ClipRect, {0, 0, destWidth, destHeight}), A);
    if (IsEmptyRect(B))
        return false;

    const int32_t Wa = A.Right - A.Left, Ha = A.Bottom - A.Top;
    const int32_t Wc = C.Right - C.Left, Hc = C.Bottom - C.Top;
    plan.Scaled = !(Wa == Wc && Ha == Hc);
    if (!plan.Scaled) {
        // A source rectangle reaching beyond the bitmap draws only its inside.
        const int32_t dx = C.Left - A.Left, dy = C.Top - A.Top;
        B = Intersect(B, {-dx, -dy, sourceWidth - dx, sourceHeight - dy});
        if (IsEmptyRect(B))
            return false;
        plan.B = B;
        plan.SrcX = B.Left + dx;
        plan.SrcY = B.Top + dy;
        return true;
    }

    const bool magnify = MagnifyingDraw.load(std::memory_order_relaxed);
    int32_t bw = B.Right - B.Left, bh = B.Bottom - B.Top;
    int32_t* cols = reinterpret_cast<int32_t*>(Scratch(kColumns, sizeof(int32_t) * std::size_t(bw)));
    int32_t* rows = reinterpret_cast<int32_t*>(Scratch(kRows, sizeof(int32_t) * std::size_t(bh)));
    MapAxis(cols, bw, B.Left - A.Left, Wa, C.Left, C.Right, magnify, SmallAxis::Middle);
    MapAxis(rows, bh, B.Top - A.Top, Ha, C.Top, C.Bottom, magnify, smallRows);
    int32_t c0, c1, r0, r1;
    if (!TrimToRange(cols, bw, 0, sourceWidth, c0, c1) || !TrimToRange(rows, bh, 0, sourceHeight, r0, r1))
        return false;
    plan.B = {B.Left + c0, B.Top + r0, B.Left + c1 + 1, B.Top + r1 + 1};
    plan.Cols = cols + c0;
    plan.Rows = rows + r0;
    return true;
}

namespace {

template <int Bpp>
void GatherRow(const uint8_t* sourceRow, const int32_t* cols, int32_t count, int32_t minCol, uint8_t* out)
{
    for (int32_t i = 0; i < count; ++i, out += Bpp) {
        if constexpr (Bpp == 4)
            CopyPixel4(sourceRow, cols[i] - minCol, out);
        else if constexpr (Bpp == 3)
            CopyPixel3(sourceRow, cols[i] - minCol, out);
        else
            CopyPixel1(sourceRow, cols[i] - minCol, out);
    }
}

}  // namespace

// The scaled rows of a plan gathered pixel by pixel from the tiles: the
// tiles under the block are locked once, the cache lines the samples lie in
// are all requested first (a reduction touches a few bytes of each source
// row, scattered over tiles, which no hardware prefetcher foresees), then the
// samples are copied and the row routine runs over the rows as RunPlan does.
static void RunPlanSampled(const BlockPlan& plan, TTileManager* tiles, int bpp, int32_t distinctRows,
                           TFGERowRoutine routine, uint8_t opacity, uint8_t* destOrigin, std::ptrdiff_t destStride)
{
    const TFGERect& B = plan.B;
    const int32_t bw = B.Right - B.Left, bh = B.Bottom - B.Top;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(bw) * bpp;
    uint8_t* rows = Scratch(kSourceBlock, std::size_t(rowBytes) * std::size_t(distinctRows));
    // The distinct source rows, in order (the row mapping never decreases).
    auto* sourceRows = reinterpret_cast<int32_t*>(Scratch(kTable, sizeof(int32_t) * std::size_t(distinctRows)));
    int32_t k = 0;
    sourceRows[0] = plan.Rows[0];
    for (int32_t j = 1; j < bh; ++j)
        if (plan.Rows[j] != plan.Rows[j - 1])
            sourceRows[++k] = plan.Rows[j];

    // Runs of distinct rows and of columns that share a row or column of tiles.
    struct Run {
        int32_t first, last, tile;
    };
    std::vector<Run> rowRuns, colRuns;
    for (int32_t r = 0; r < distinctRows; ++r)
        if (rowRuns.empty() || rowRuns.back().tile != (sourceRows[r] >> kTileShift))
            rowRuns.push_back({r, r + 1, sourceRows[r] >> kTileShift});
        else
            rowRuns.back().last = r + 1;
    for (int32_t i = 0; i < bw; ++i)
        if (colRuns.empty() || colRuns.back().tile != (plan.Cols[i] >> kTileShift))
            colRuns.push_back({i, i + 1, plan.Cols[i] >> kTileShift});
        else
            colRuns.back().last = i + 1;

    // A tile never filled is not locked (which would allocate and fill it):
    // its samples are the fill pixel.
    std::vector<pTile> locked(rowRuns.size() * colRuns.size());
    for (std::size_t a = 0; a < rowRuns.size(); ++a)
        for (std::size_t b = 0; b < colRuns.size(); ++b) {
            if (TileManagerReadsFillPixel(tiles, rowRuns[a].tile * tiles->Columns + colRuns[b].tile))
                continue;
            pTile tile = TileManagerTileAtCell(tiles, colRuns[b].tile, rowRuns[a].tile, true, false);
            locked[a * colRuns.size() + b] = tile;
            const std::ptrdiff_t tileStride = std::ptrdiff_t(tile->Width) * bpp;
            const std::ptrdiff_t from = std::ptrdiff_t(plan.Cols[colRuns[b].first] & kTileMask) * bpp;
            const std::ptrdiff_t to = std::ptrdiff_t(plan.Cols[colRuns[b].last - 1] & kTileMask) * bpp + bpp - 1;
            for (int32_t r = rowRuns[a].first; r < rowRuns[a].last; ++r) {
                const uint8_t* line = tile->Data + std::ptrdiff_t(sourceRows[r] & kTileMask) * tileStride;
                for (std::ptrdiff_t o = from & ~std::ptrdiff_t(63); o <= to; o += 64)
                    __builtin_prefetch(line + o);
            }
        }
    for (std::size_t a = 0; a < rowRuns.size(); ++a)
        for (std::size_t b = 0; b < colRuns.size(); ++b) {
            const pTile tile = locked[a * colRuns.size() + b];
            const int32_t i0 = colRuns[b].first, i1 = colRuns[b].last;
            if (!tile) {
                for (int32_t r = rowRuns[a].first; r < rowRuns[a].last; ++r) {
                    uint8_t* to = rows + std::ptrdiff_t(r) * rowBytes;
                    for (int32_t i = i0; i < i1; ++i)
                        std::memcpy(to + std::ptrdiff_t(i) * bpp, tiles->FillPixel, std::size_t(bpp));
                }
                continue;
            }
            const std::ptrdiff_t tileStride = std::ptrdiff_t(tile->Width) * bpp;
            for (int32_t r = rowRuns[a].first; r < rowRuns[a].last; ++r) {
                const uint8_t* from = tile->Data + std::ptrdiff_t(sourceRows[r] & kTileMask) * tileStride;
                uint8_t* to = rows + std::ptrdiff_t(r) * rowBytes;
                switch (bpp) {
                case 4:
                    for (int32_t i = i0; i < i1; ++i)
                        std::memcpy(to + std::ptrdiff_t(i) * 4, from + std::ptrdiff_t(plan.Cols[i] & kTileMask) * 4, 4);
                    break;
                case 3:
                    for (int32_t i = i0; i < i1; ++i)
                        std::memcpy(to + std::ptrdiff_t(i) * 3, from + std::ptrdiff_t(plan.Cols[i] & kTileMask) * 3, 3);
                    break;
                default:
                    for (int32_t i = i0; i < i1; ++i)
                        to[i] = from[plan.Cols[i] & kTileMask];
                    break;
                }
            }
        }
    for (pTile& tile : locked)
        if (tile)
            TileUnlock(tile, false);
    k = 0;
    for (int32_t j = 0; j < bh; ++j) {
        if (j > 0 && plan.Rows[j] != plan.Rows[j - 1])
            ++k;
        routine(rows + std::ptrdiff_t(k) * rowBytes, destOrigin + j * destStride, bw, opacity);
    }
}

void RunPlan(const BlockPlan& plan, TFGEBitmap* source, TFGERowRoutine routine, uint8_t* destOrigin,
             std::ptrdiff_t destStride)
{
    const TFGERect& B = plan.B;
    const int32_t bw = B.Right - B.Left, bh = B.Bottom - B.Top;
    const int bpp = source->BytesPerPixel();
    const uint8_t opacity = static_cast<uint8_t>(std::min<uint32_t>(source->MasterAlpha(), 255));
    TTileManager* tiles = source->TileManager();
    if (!routine || !tiles || bpp <= 0)
        return;

    if (!plan.Scaled) {
        const std::ptrdiff_t stride = std::ptrdiff_t(bw) * bpp;
        uint8_t* block = Scratch(kSourceBlock, std::size_t(stride) * std::size_t(bh));
        TileManagerReadRect(tiles, plan.SrcX, plan.SrcY, plan.SrcX + bw - 1, plan.SrcY + bh - 1, block, stride);
        for (int32_t j = 0; j < bh; ++j)
            routine(block + j * stride, destOrigin + j * destStride, bw, opacity);
        return;
    }

    const int32_t minCol = plan.Cols[0], maxCol = plan.Cols[bw - 1];
    const int32_t minRow = plan.Rows[0], maxRow = plan.Rows[bh - 1];
    // A reduction uses a fraction of the source rectangle: then only the
    // pixels the rows take are read, straight from the tiles.
    int32_t distinctRows = 1;
    for (int32_t j = 1; j < bh; ++j)
        distinctRows += plan.Rows[j] != plan.Rows[j - 1];
    if (2 * int64_t(bw) * distinctRows < int64_t(maxCol - minCol + 1) * (maxRow - minRow + 1)) {
        RunPlanSampled(plan, tiles, bpp, distinctRows, routine, opacity, destOrigin, destStride);
        return;
    }
    const std::ptrdiff_t stride = std::ptrdiff_t(maxCol - minCol + 1) * bpp;
    uint8_t* block = Scratch(kSourceBlock, std::size_t(stride) * std::size_t(maxRow - minRow + 1));
    TileManagerReadRect(tiles, minCol, minRow, maxCol, maxRow, block, stride);
    uint8_t* row = Scratch(kRowBuffer, std::size_t(bw) * bpp);
    int32_t previous = std::numeric_limits<int32_t>::min();
    for (int32_t j = 0; j < bh; ++j) {
        const int32_t sr = plan.Rows[j];
        if (sr != previous) {
            const uint8_t* sourceRow = block + std::ptrdiff_t(sr - minRow) * stride;
            switch (bpp) {
            case 4: GatherRow<4>(sourceRow, plan.Cols, bw, minCol, row); break;
            case 3: GatherRow<3>(sourceRow, plan.Cols, bw, minCol, row); break;
            default: GatherRow<1>(sourceRow, plan.Cols, bw, minCol, row); break;
            }
            previous = sr;
        }
        routine(row, destOrigin + j * destStride, bw, opacity);
    }
}

int32_t BlockEdge(const TFGEDrawRecord& record)
{
    const float r = float(record.DestRect.Right - record.DestRect.Left) /
                    float(record.SourceRect.Right - record.SourceRect.Left);
    if (!(r < 1.0f))
        return 128;
    return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(r * 128.0f)));
}

}  // namespace fge_core

using namespace fge_core;

void DrawMapBlock(TFGEBitmap* dest, TFGEBitmap* source, const TFGEDrawRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || !source || source->IsEmpty() || dest->IsEmpty())
        return;
    BlockPlan plan;
    if (!PlanBlock(source->Width(), source->Height(), record, dest->Width(), dest->Height(), SmallAxis::Middle,
                   plan))
        return;
    const TFGERect& B = plan.B;
    const int dbpp = dest->BytesPerPixel();
    const std::ptrdiff_t stride = std::ptrdiff_t(B.Right - B.Left) * dbpp;
    uint8_t* block = Scratch(kDestBlock, std::size_t(stride) * std::size_t(B.Bottom - B.Top));
    TileManagerReadRect(dest->TileManager(), B.Left, B.Top, B.Right - 1, B.Bottom - 1, block, stride);
    RunPlan(plan, source, record.RowRoutine, block, stride);
    TileManagerWriteRect(dest->TileManager(), B.Left, B.Top, B.Right - 1, B.Bottom - 1, block, stride);
}

// Draws a bitmap onto a destination block by block; nothing without a
// destination, from an empty bitmap or from an empty source rectangle.
template <typename Dest, typename DrawBlock>
void DrawRectInBlocks(Dest* dest, TFGEBitmap* source, const TFGEDrawRecord& record, DrawBlock drawBlock)
{
    if (!dest || !source || source->IsEmpty() || IsEmptyRect(record.SourceRect))
        return;
    ForEachBlock(record, [&](const TFGEDrawRecord& block) { drawBlock(dest, source, block); });
}

void DrawMapRect(TFGEBitmap* dest, TFGEBitmap* source, const TFGEDrawRecord& record)
{
    DrawRectInBlocks(dest, source, record, DrawMapBlock);
}

void DrawBitmapBlock(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGEDrawRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || !source || source->IsEmpty() || dest->IsEmpty())
        return;
    BlockPlan plan;
    if (!PlanBlock(source->Width(), source->Height(), record, dest->Width(), dest->Height(), SmallAxis::Middle,
                   plan))
        return;
    RunPlan(plan, source, record.RowRoutine, reinterpret_cast<uint8_t*>(dest->PixelAddress(plan.B.Left, plan.B.Top)),
            std::ptrdiff_t(dest->Width()) * 4);
}

void DrawBitmapRect(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGEDrawRecord& record)
{
    DrawRectInBlocks(dest, source, record, DrawBitmapBlock);
}

void DrawMapToBackBuffer(TFGEBackBuffer* dest, TFGEBackBuffer* source, const TFGEDrawRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || !source || source->IsEmpty() || dest->IsEmpty())
        return;
    BlockPlan plan;
    if (!PlanBlock(source->Width(), source->Height(), record, dest->Width(), dest->Height(), SmallAxis::Start,
                   plan))
        return;
    const TFGERect& B = plan.B;
    const int32_t bw = B.Right - B.Left, bh = B.Bottom - B.Top;
    if (!plan.Scaled) {
        for (int32_t j = 0; j < bh; ++j)
            EngineMove(source->PixelAddress(plan.SrcX, plan.SrcY + j), dest->PixelAddress(B.Left, B.Top + j),
                       std::ptrdiff_t(bw) * 4);
        return;
    }
    int32_t previous = std::numeric_limits<int32_t>::min();
    for (int32_t j = 0; j < bh; ++j) {
        uint32_t* d = dest->PixelAddress(B.Left, B.Top + j);
        const int32_t sr = plan.Rows[j];
        if (sr == previous) {
            EngineMove(d - dest->Width(), d, std::ptrdiff_t(bw) * 4);
            continue;
        }
        const uint32_t* s = source->ScanLine(sr);
        for (int32_t i = 0; i < bw; ++i)
            d[i] = s[plan.Cols[i]];
        previous = sr;
    }
}

namespace {

bool FoundInRow(const TFGESpanBlendTable& table, TFGERowRoutine routine, bool& raw)
{
    bool found = false;
    for (int d = 0; d < kPixelFormatCount; ++d)
        for (int m = 0; m < kBlendModeCount; ++m)
            if (table[pfRGBA][d][m] == routine) {
                found = true;
                raw = raw || m == bmRaw;
            }
    return found;
}

// True when a row of transparent 4-byte pixels leaves the destination as it
// is under the routine: so it is for every compositing routine of such
// sources but the raw copies (an empty cell of the tables does nothing).
bool ClearSourceLeavesDest(TFGERowRoutine routine)
{
    if (routine == SpanBlendTable[pfRGBA][pfRGBA][bmBlend])
        return true;
    bool raw = false;
    const bool found = FoundInRow(SpanBlendTable, routine, raw) | FoundInRow(ScalarSpanBlendTable, routine, raw);
    return found && !raw;
}

// True for the default relief routine onto relief: a source pixel of weight
// 0 leaves a destination pixel of some weight as it is, and gives one of
// weight 0 its normal only at full opacity.
bool IsReliefBlend(TFGERowRoutine routine)
{
    return routine == SpanBlendTable[pfRelief][pfRelief][bmBlend] ||
           routine == ScalarSpanBlendTable[pfRelief][pfRelief][bmBlend];
}

// What the default relief routine does with a block of never-written relief
// of weight 0 and normal (nx, ny): empty destination pixels take the normal
// at full opacity; nothing changes otherwise.
void LayFlatRelief(uint8_t* d, std::ptrdiff_t destStride, int32_t w, int32_t h, uint8_t nx, uint8_t ny,
                   uint8_t opacity)
{
    if (opacity != 255 || w <= 0)
        return;
    // Rows that hold nothing but empty pixels of that normal (a relief buffer
    // as it starts) are found by one comparison and stay as they are.
    const std::size_t rowBytes = std::size_t(w) * 3;
    uint8_t* flat = Scratch(kSourceBlock, rowBytes);
    for (std::size_t i = 0; i < rowBytes; i += 3) {
        flat[i] = nx;
        flat[i + 1] = ny;
        flat[i + 2] = 0;
    }
    for (int32_t j = 0; j < h; ++j, d += destStride) {
        if (std::memcmp(d, flat, rowBytes) == 0)
            continue;
        for (uint8_t* p = d; p < d + rowBytes; p += 3)
            if (p[2] == 0) {
                p[0] = nx;
                p[1] = ny;
            }
    }
}

// Reads the source rectangle s into a block and runs the routine over its
// rows into the buffer from d on.
void DrawBlockToBuffer(TTileManager* tiles, const TFGERect& s, uint8_t* d, std::ptrdiff_t destStride,
                       TFGERowRoutine routine, uint8_t opacity)
{
    const int32_t w = s.Right - s.Left, h = s.Bottom - s.Top;
    const std::ptrdiff_t stride = std::ptrdiff_t(w) * tiles->BytesPerPixel;
    uint8_t* block = Scratch(kSourceBlock, std::size_t(stride) * std::size_t(h));
    TileManagerReadRect(tiles, s.Left, s.Top, s.Right - 1, s.Bottom - 1, block, stride);
    for (int32_t j = 0; j < h; ++j, d += destStride)
        routine(block + j * stride, d, w, opacity);
}

}  // namespace

bool BitmapDrawsNothingToBuffer(TFGEBitmap* source, const TFGERect& SourceRect, TFGERowRoutine routine)
{
    if (!source || source->IsEmpty() || !source->TileManager() || !routine)
        return true;
    const TFGERect s = Intersect(SourceRect, source->GetBoundsRect());
    if (IsEmptyRect(s))
        return true;
    TTileManager* tiles = source->TileManager();
    if (!(tiles->HasFillPixel && tiles->BytesPerPixel == 4 && tiles->FillPixel[3] == 0 &&
          ClearSourceLeavesDest(routine)))
        return false;
    for (int32_t y = s.Top; y < s.Bottom; y = (y | kTileMask) + 1)
        for (int32_t x = s.Left; x < s.Right; x = (x | kTileMask) + 1)
            if (!TileManagerReadsFillPixel(tiles, (y >> kTileShift) * tiles->Columns + (x >> kTileShift)))
                return false;
    return true;
}

void DrawBitmapToBuffer(TFGEBuffer* dest, TFGEBitmap* source, const TFGEDrawToBufferRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || !source || dest->IsEmpty() || source->IsEmpty() || !source->TileManager() || !record.RowRoutine)
        return;
    const TFGERect clip = Intersect(record.DestClipRect, dest->GetBoundsRect());
    const TFGERect src = Intersect(record.SourceRect, source->GetBoundsRect());
    // Into buffer coordinates, clipped there, and back.
    const int32_t dx = record.DestX - record.SourceRect.Left;
    const int32_t dy = record.DestY - record.SourceRect.Top;
    const TFGERect inBuffer = Intersect({src.Left + dx, src.Top + dy, src.Right + dx, src.Bottom + dy}, clip);
    if (IsEmptyRect(inBuffer))
        return;
    const TFGERect s{inBuffer.Left - dx, inBuffer.Top - dy, inBuffer.Right - dx, inBuffer.Bottom - dy};
    TTileManager* tiles = source->TileManager();
    const uint8_t opacity = static_cast<uint8_t>(std::min<uint32_t>(source->MasterAlpha(), 255));
    const std::ptrdiff_t destStride = std::ptrdiff_t(dest->Width()) * dest->BytesPerPixel();
    // Parts of a bitmap that were never written hold its fill pixel; when that
    // pixel is transparent and the routine leaves a destination alone under a
    // transparent source, they are skipped tile by tile.
    const bool skipEmpty = tiles->HasFillPixel && tiles->BytesPerPixel == 4 && tiles->FillPixel[3] == 0 &&
                           ClearSourceLeavesDest(record.RowRoutine);
    // Never-painted relief of weight 0 is not read either: its effect on the
    // buffer is laid down directly.
    const bool flatRelief = tiles->HasFillPixel && tiles->BytesPerPixel == 3 && dest->BytesPerPixel() == 3 &&
                            tiles->FillPixel[2] == 0 && IsReliefBlend(record.RowRoutine);
    if (!skipEmpty && !flatRelief) {
        DrawBlockToBuffer(tiles, s, dest->PixelAddress(inBuffer.Left, inBuffer.Top),
                          destStride, record.RowRoutine, opacity);
        return;
    }
    for (int32_t y = s.Top; y < s.Bottom; y = (y | kTileMask) + 1) {
        const int32_t y2 = std::min(s.Bottom, (y | kTileMask) + 1);
        for (int32_t x = s.Left; x < s.Right; x = (x | kTileMask) + 1) {
            const int32_t x2 = std::min(s.Right, (x | kTileMask) + 1);
            uint8_t* d = dest->PixelAddress(x + dx, y + dy);
            if (TileManagerReadsFillPixel(tiles, (y >> kTileShift) * tiles->Columns + (x >> kTileShift))) {
                if (flatRelief)
                    LayFlatRelief(d, destStride, x2 - x, y2 - y, tiles->FillPixel[0], tiles->FillPixel[1], opacity);
                continue;
            }
            DrawBlockToBuffer(tiles, {x, y, x2, y2}, d, destStride, record.RowRoutine, opacity);
        }
    }
}
