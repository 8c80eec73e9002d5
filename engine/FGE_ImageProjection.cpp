#include "engine/FGE_ImageProjection.h"

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_Layers.h"
#include "engine/FGE_TileWorkers.h"

#include <algorithm>
#include <cstring>
#include <vector>

std::atomic<TFGEImpasto*> CurrentImpasto{nullptr};

namespace {

int BytesPerPixelOfFormat(uint8_t format)
{
    switch (format) {
    case pfGray: return 1;
    case pfRGB:
    case pfRelief: return 3;
    case pfRGBA: return 4;
    default: return 0;
    }
}

// The neutral relief pixel: flat normal, no weight (bytes 128, 128, 0).
constexpr uint32_t kNeutralRelief = 0x008080;

TFGERect TileRectOf(TTileManager* manager, TTile* tile)
{
    int32_t c = 0, r = 0;
    TileManagerCellOfTile(manager, tile, c, r);
    return {c * kTileSize, r * kTileSize, c * kTileSize + tile->Width, r * kTileSize + tile->Height};
}

void PaintLayers(TFGEDocument* document, TFGEBuffer* colour, TFGEBuffer* relief, const TFGERect& rect)
{
    for (TFGECustomLayer* layer : document->Layers()->Items())
        if (layer->Visible())
            layer->Paint(colour, relief, rect);
}

// One 2 x 2 block per destination pixel; an odd last row or column of the
// source is dropped. s0 and s1 are two source rows, d the destination row.
template <int Bpp>
void AverageRow(const uint8_t* s0, const uint8_t* s1, uint8_t* d, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, s0 += 2 * Bpp, s1 += 2 * Bpp, d += Bpp)
        for (int k = 0; k < Bpp; ++k)
            d[k] = uint8_t((s0[k] + s0[k + Bpp] + s1[k] + s1[k + Bpp] + 2) >> 2);
}

// Straight BGRA to premultiplied: each colour channel weighted by alpha + 1;
// four opaque pixels average plainly (rounded). Without a branch per pixel:
// the weighted sum of four transparent pixels is below 1024 and so gives 0,
// and (A + 2) >> 2 is 255 for four opaque ones.
void PremultiplyRow(const uint8_t* s0, const uint8_t* s1, uint8_t* d, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, s0 += 8, s1 += 8, d += 4) {
        const uint32_t a0 = s0[3], a1 = s0[7], a2 = s1[3], a3 = s1[7];
        const uint32_t A = a0 + a1 + a2 + a3;
        const bool opaque = A == 4 * 255;
        for (int k = 0; k < 3; ++k) {
            const uint32_t plain = (s0[k] + s0[k + 4] + s1[k] + s1[k + 4] + 2) >> 2;
            const uint32_t weighted =
                ((a0 + 1) * s0[k] + (a1 + 1) * s0[k + 4] + (a2 + 1) * s1[k] + (a3 + 1) * s1[k + 4]) >> 10;
            d[k] = uint8_t(opaque ? plain : weighted);
        }
        d[3] = uint8_t((A + 2) >> 2);
    }
}

using TRowReducer = void (*)(const uint8_t* s0, const uint8_t* s1, uint8_t* d, int32_t count);

bool IsReducedLevel(const TTileManager* manager)
{
    return manager->FillRoutine == DownsampleFromFull || manager->FillRoutine == Downsample;
}

// The index of a level in its pyramid (0 when it is none of the reduced ones).
int32_t LevelIndex(const TFGEPyramid* pyramid, const TTileManager* level)
{
    for (int32_t i = 1; i <= pyramid->TopLevel; ++i)
        if (pyramid->Levels[i] == level)
            return i;
    return 0;
}

// The level a reduced level is made from; the pyramid is its fill data.
TTileManager* LevelBelow(TTileManager* level)
{
    auto* pyramid = static_cast<TFGEPyramid*>(level->UserData);
    return pyramid->Levels[std::max(LevelIndex(pyramid, level) - 1, 0)];
}

// True when the colour tile at (column, row) of a level of a colour pyramid
// holds no content yet and is known to come out transparent black: no
// visible layer paints colour anywhere in its part of the document. Such a
// tile is left out of the reduction above it, which starts from zero, so
// that empty parts of the document need no level 0 tile at all.
bool EmptyAndNeedsNoFill(TTileManager* m, int32_t column, int32_t row)
{
    if (m->BytesPerPixel != 4 || column < 0 || row < 0 || column >= m->Columns || row >= m->Rows)
        return false;
    const pTile existing = TileManagerExistingTile(m, row * m->Columns + column);
    if (existing && existing->Valid.load())
        return false;
    int32_t halvings = 0;
    TTileManager* level0 = m;
    while (IsReducedLevel(level0)) {
        level0 = LevelBelow(level0);
        ++halvings;
    }
    if (level0->FillRoutine != RenderTileColor && level0->FillRoutine != RenderTileShaded)
        return false;
    auto* document = static_cast<TFGEDocument*>(level0->UserData);
    const int64_t span = int64_t(kTileSize) << halvings;
    const int64_t left = column * span, top = row * span;
    if (left >= level0->Width || top >= level0->Height)
        return false;
    const TFGERect rect{int32_t(left), int32_t(top), int32_t(std::min<int64_t>(left + span, level0->Width)),
                        int32_t(std::min<int64_t>(top + span, level0->Height))};
    for (TFGECustomLayer* layer : document->Layers()->Items())
        if (layer->Visible() && !layer->PaintsNoColourIn(rect))
            return false;
    return true;
}

struct TCell {
    int32_t Column, Row;
};

// Fills the tiles of the lower levels under the given cells of `level` that
// are not filled yet, on the tile workers, level by level from level 0 up,
// one run a level: each tile is filled on the thread that locks it (level 0
// composited from the layers, the others reduced from the level below, which
// is then ready), and the down-sampling of the cells themselves finds its
// sources ready. While level 0 is not kept it is left out: each tile of
// level 1 composites its four level-0 tiles on its own thread and drops
// them, so that they are never all there at once.
void PrepareTilesUnder(TFGEPyramid* pyramid, int32_t level, const std::vector<TCell>& cells)
{
    std::vector<pTile> pending;
    for (int32_t k = pyramid->KeepLevel0 ? 0 : 1; k < level; ++k) {
        TTileManager* m = pyramid->Levels[k];
        const int32_t halvings = level - k;
        pending.clear();
        for (const TCell& cell : cells) {
            const int32_t c0 = cell.Column << halvings, r0 = cell.Row << halvings;
            const int32_t c1 = std::min(m->Columns, (cell.Column + 1) << halvings);
            const int32_t r1 = std::min(m->Rows, (cell.Row + 1) << halvings);
            for (int32_t row = r0; row < r1; ++row)
                for (int32_t column = c0; column < c1; ++column) {
                    if (EmptyAndNeedsNoFill(m, column, row))
                        continue;
                    pTile t = TileManagerGetTile(m, row * m->Columns + column, false, false);
                    if (!t->Valid)
                        pending.push_back(t);
                }
        }
        if (pending.size() < 2)
            continue;
        RunTileJobs(int32_t(pending.size()), [&pending](int32_t i) {
            pTile t = pending[size_t(i)];
            TileLock(t);
            TileUnlock(t, false);
        });
    }
}

void RefreshLevel1Tile(TFGEPyramid* pyramid, int32_t index);

// Reduces the quarter (dx, dy) of a tile at cell (c, r) of a reduced level
// from its tile of the level below; the quarter holds zeros where nothing
// lies below it. A level-1 tile reduced from level 0 that is not kept drops
// its level-0 tile afterwards; a level-1 tile read for level 2 is first
// brought up to date.
void ReduceQuarter(TFGEPyramid* pyramid, int32_t level, TTile* tile, int32_t c, int32_t r, int32_t dx, int32_t dy,
                   TRowReducer reduce)
{
    TTileManager* source = pyramid->Levels[level - 1];
    const int bpp = tile->BytesPerPixel;
    const std::ptrdiff_t dstride = std::ptrdiff_t(tile->Width) * bpp;
    const int32_t qx = 32 * dx, qy = 32 * dy;
    const int32_t column = 2 * c + dx, row = 2 * r + dy;
    if (qx >= tile->Width || qy >= tile->Height)
        return;
    const int32_t qw = std::min<int32_t>(32, tile->Width - qx), qh = std::min<int32_t>(32, tile->Height - qy);
    for (int32_t y = 0; y < qh; ++y)
        std::memset(tile->Data + (qy + y) * dstride + std::ptrdiff_t(qx) * bpp, 0, size_t(qw) * bpp);
    if (column >= source->Columns || row >= source->Rows || EmptyAndNeedsNoFill(source, column, row))
        return;  // a quarter of zeros
    const int32_t index = row * source->Columns + column;
    if (level == 2 && !pyramid->KeepLevel0)
        RefreshLevel1Tile(pyramid, index);
    pTile s = TileManagerGetTile(source, index, true, false);
    const std::ptrdiff_t sstride = std::ptrdiff_t(s->Width) * bpp;
    const int32_t w = std::min<int32_t>(s->Width / 2, qw);
    const int32_t h = std::min<int32_t>(s->Height / 2, qh);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s0 = s->Data + 2 * y * sstride;
        reduce(s0, s0 + sstride, tile->Data + (qy + y) * dstride + std::ptrdiff_t(qx) * bpp, w);
    }
    TileUnlock(s, false);
    if (level == 1 && !pyramid->KeepLevel0) {
        pTile done = TileManagerExistingTile(source, index);
        if (done && done->LockCount.load() == 0)
            TileManagerInvalidateTile(source, index);
    }
}

TRowReducer ReducerOf(int32_t level, int bpp)
{
    // Level 1 premultiplies colour, which then averages like any channel.
    if (level == 1 && bpp == 4)
        return PremultiplyRow;
    switch (bpp) {
    case 1: return AverageRow<1>;
    case 3: return AverageRow<3>;
    case 4: return AverageRow<4>;
    default: return nullptr;
    }
}

void DownsampleTile(TTileManager* manager, TTile* tile, TFGEPyramid* pyramid)
{
    const int32_t level = LevelIndex(pyramid, manager);
    const TRowReducer reduce = ReducerOf(level, tile->BytesPerPixel);
    if (level == 0 || !reduce)
        return;
    int32_t c = 0, r = 0;
    TileManagerCellOfTile(manager, tile, c, r);
    // Nothing to spread out inside a job: its tiles below are ready.
    if (!InTileJob())
        PrepareTilesUnder(pyramid, level, {TCell{c, r}});
    std::memset(tile->Data, 0, tile->Size);
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
            ReduceQuarter(pyramid, level, tile, c, r, dx, dy, reduce);
}

// Makes the stale quarters of the level-1 tile at the index again.
void RefreshLevel1Tile(TFGEPyramid* pyramid, int32_t index)
{
    uint8_t& stale = pyramid->StaleQuarters[size_t(index)];
    if (stale == 0)
        return;
    const uint8_t quarters = stale;
    stale = 0;
    TTileManager* level1 = pyramid->Levels[1];
    pTile existing = TileManagerExistingTile(level1, index);
    if (!existing || !existing->Valid.load())
        return;  // made whole when read
    const TRowReducer reduce = ReducerOf(1, level1->BytesPerPixel);
    pTile t = TileManagerGetTile(level1, index, true, true);
    const int32_t c = index % level1->Columns, r = index / level1->Columns;
    for (int32_t q = 0; q < 4; ++q)
        if (quarters & (1 << q))
            ReduceQuarter(pyramid, 1, t, c, r, q & 1, q >> 1, reduce);
    TileUnlock(t, true);
}

// Marks the quarters of the level-1 tiles over level-0 pixels x..x2, y..y2
// (inclusive) stale. A tile not made yet needs no mark; a tile stale in every
// quarter is dropped instead, to be made whole when read.
void MarkLevel1Stale(TFGEPyramid* pyramid, int32_t x, int32_t y, int32_t x2, int32_t y2)
{
    TTileManager* level0 = pyramid->Levels[0];
    TTileManager* level1 = pyramid->Levels[1];
    x = std::max(x, 0);
    y = std::max(y, 0);
    x2 = std::min(x2, level0->Width - 1);
    y2 = std::min(y2, level0->Height - 1);
    if (x > x2 || y > y2)
        return;
    const int32_t c0 = x >> kTileShift, c1 = x2 >> kTileShift, r0 = y >> kTileShift, r1 = y2 >> kTileShift;
    for (int32_t r = r0 >> 1; r <= r1 >> 1 && r < level1->Rows; ++r)
        for (int32_t c = c0 >> 1; c <= c1 >> 1 && c < level1->Columns; ++c) {
            const int32_t index = r * level1->Columns + c;
            const pTile tile = TileManagerExistingTile(level1, index);
            if (!tile || !tile->Valid.load())
                continue;
            uint8_t& stale = pyramid->StaleQuarters[size_t(index)];
            uint8_t whole = 0;
            for (int32_t q = 0; q < 4; ++q) {
                const int32_t column = 2 * c + (q & 1), row = 2 * r + (q >> 1);
                if (column >= level0->Columns || row >= level0->Rows)
                    continue;
                whole |= uint8_t(1 << q);
                if (column >= c0 && column <= c1 && row >= r0 && row <= r1)
                    stale |= uint8_t(1 << q);
            }
            if (stale == whole) {
                stale = 0;
                TileManagerInvalidateTile(level1, index);
            }
        }
}

void ShadeByRelief(TFGEBuffer& colour, const TFGEBuffer& relief, const TFGEImpasto& model)
{
    ShadePixelsByRelief(colour.Data(), 4, relief.Data(), int64_t(colour.Width()) * colour.Height(), model);
}

}  // namespace

// --- pyramid ---------------------------------------------------------------

TFGEPyramid* PyramidCreate(uint8_t format, uint32_t width, uint32_t height)
{
    auto* p = new TFGEPyramid;
    p->Format = format;
    p->Width = width;
    p->Height = height;
    p->BytesPerPixel = uint8_t(BytesPerPixelOfFormat(format));
    p->Levels[0] = TileManagerCreate(int32_t(width), int32_t(height), p->BytesPerPixel);
    p->TopLevel = 0;
    return p;
}

void PyramidFree(TFGEPyramid*& pyramid)
{
    if (!pyramid)
        return;
    for (int i = 0; i <= pyramid->TopLevel; ++i)
        if (pyramid->Levels[i])
            TileManagerRelease(pyramid->Levels[i]);
    delete pyramid;
    pyramid = nullptr;
}

int32_t PyramidLevelForScale(uint32_t width, uint32_t height, float scale)
{
    int32_t i = 0;
    float f = 1.0f;
    for (;;) {
        width >>= 1;
        height >>= 1;
        if (width == 0 || height == 0 || (width <= 64 && height <= 64))
            break;
        f /= 2;
        if (f < scale)
            break;
        ++i;
        if (i == kPyramidMaxLevels)
            break;
    }
    return i;
}

int32_t PyramidEnsureLevels(TFGEPyramid* pyramid, int32_t level)
{
    const int32_t n = std::min(level, kPyramidMaxLevels - 1);
    if (n <= pyramid->TopLevel)
        return n;
    for (int32_t i = pyramid->TopLevel + 1; i <= n; ++i) {
        const uint32_t wi = pyramid->Width >> i, hi = pyramid->Height >> i;
        if (wi == 0 || hi == 0 || (wi <= 32 && hi <= 32))
            break;
        pyramid->TopLevel = i;
        TTileManager* m = TileManagerCreate(int32_t(wi), int32_t(hi), pyramid->BytesPerPixel);
        pyramid->Levels[i] = m;
        TileManagerSetFillRoutine(m, i == 1 ? DownsampleFromFull : Downsample, pyramid);
        if (i == 1)
            pyramid->StaleQuarters.assign(size_t(m->Rows) * size_t(m->Columns), 0);
    }
    return pyramid->TopLevel;
}

TTileManager* PyramidGetLevel(TFGEPyramid* pyramid, int32_t level, bool& reduced)
{
    const int32_t served = PyramidEnsureLevels(pyramid, level);
    reduced = served > 0;
    return pyramid->Levels[served];
}

void PyramidInvalidateRect(TFGEPyramid* pyramid, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!pyramid)
        return;
    // Inclusive corners, halved per level: halving the size instead would
    // lose the last pixel of a rectangle that starts on an odd coordinate.
    int32_t x2 = x + std::max(width, 1) - 1;
    int32_t y2 = y + std::max(height, 1) - 1;
    const int32_t x0 = x, y0 = y, x02 = x2, y02 = y2;
    for (int32_t i = 0; i <= pyramid->TopLevel; ++i) {
        if (i == 1 && !pyramid->KeepLevel0)
            MarkLevel1Stale(pyramid, x0, y0, x02, y02);
        else
            TileManagerInvalidateRect(pyramid->Levels[i], x, y, x2 - x + 1, y2 - y + 1);
        x >>= 1;
        y >>= 1;
        x2 >>= 1;
        y2 >>= 1;
    }
}

void PyramidSetRenderer(TFGEPyramid* pyramid, TTileFillRoutine routine, void* data)
{
    TileManagerSetFillRoutine(pyramid->Levels[0], routine, data);
}

void PyramidKeepLevel0(TFGEPyramid* pyramid, bool keep)
{
    if (!pyramid || pyramid->KeepLevel0 == keep)
        return;
    pyramid->KeepLevel0 = keep;
    TTileManager* level0 = pyramid->Levels[0];
    if (!keep) {
        TileManagerInvalidateRect(level0, 0, 0, level0->Width, level0->Height);
        return;
    }
    TTileManager* level1 = pyramid->TopLevel >= 1 ? pyramid->Levels[1] : nullptr;
    for (size_t i = 0; level1 && i < pyramid->StaleQuarters.size(); ++i)
        if (pyramid->StaleQuarters[i] != 0) {
            pyramid->StaleQuarters[i] = 0;
            TileManagerInvalidateTile(level1, int32_t(i));
        }
}

void PyramidRefreshLevel1(TFGEPyramid* pyramid)
{
    if (!pyramid || pyramid->TopLevel < 1)
        return;
    std::vector<int32_t> stale;
    for (size_t i = 0; i < pyramid->StaleQuarters.size(); ++i)
        if (pyramid->StaleQuarters[i] != 0)
            stale.push_back(int32_t(i));
    if (stale.empty())
        return;
    if (stale.size() == 1 || InTileJob()) {
        for (int32_t index : stale)
            RefreshLevel1Tile(pyramid, index);
        return;
    }
    RunTileJobs(int32_t(stale.size()), [&](int32_t i) { RefreshLevel1Tile(pyramid, stale[size_t(i)]); });
}

// --- fill routines -----------------------------------------------------------

void RenderTileShaded(TTileManager* manager, TTile* tile, void* document)
{
    auto* doc = static_cast<TFGEDocument*>(document);
    TFGEBuffer colour(tile->Width, tile->Height, 4, tile->Data);
    colour.Clear();
    const TFGERect rect = TileRectOf(manager, tile);
    if (!doc->HasImpastoLayer()) {
        PaintLayers(doc, &colour, nullptr, rect);
        return;
    }
    TFGEBuffer relief;
    relief.SetSize(tile->Width, tile->Height, 3);
    relief.FillRGB(kNeutralRelief);
    PaintLayers(doc, &colour, &relief, rect);
    const TFGEImpasto* model = CurrentImpasto.load();
    if (model && model->Enabled)
        ShadeByRelief(colour, relief, *model);
}

void RenderTileColor(TTileManager* manager, TTile* tile, void* document)
{
    TFGEBuffer colour(tile->Width, tile->Height, 4, tile->Data);
    colour.Clear();
    PaintLayers(static_cast<TFGEDocument*>(document), &colour, nullptr, TileRectOf(manager, tile));
}

void RenderTileRelief(TTileManager* manager, TTile* tile, void* document)
{
    TFGEBuffer relief(tile->Width, tile->Height, 3, tile->Data);
    relief.FillRGB(kNeutralRelief);
    PaintLayers(static_cast<TFGEDocument*>(document), nullptr, &relief, TileRectOf(manager, tile));
}

void DownsampleFromFull(TTileManager* manager, TTile* tile, void* pyramid)
{
    DownsampleTile(manager, tile, static_cast<TFGEPyramid*>(pyramid));
}

void Downsample(TTileManager* manager, TTile* tile, void* pyramid)
{
    DownsampleTile(manager, tile, static_cast<TFGEPyramid*>(pyramid));
}

// --- TFGEImageProjection -----------------------------------------------------

TFGEImageProjection::TFGEImageProjection(TFGEDocument* document, uint8_t format)
    : FDocument(document),
      FWidth(document ? document->Width() : 0),
      FHeight(document ? document->Height() : 0),
      FFormat(format)
{
}

TFGEImageProjection::~TFGEImageProjection() { PyramidFree(FPyramid); }

void TFGEImageProjection::SetRenderMode(uint8_t mode)
{
    if (mode == FRenderMode)
        return;
    FRenderMode = mode;
    BindRenderer();
}

void TFGEImageProjection::BindRenderer()
{
    if (!FPyramid)
        return;
    switch (FRenderMode) {
    case 0: PyramidSetRenderer(FPyramid, RenderTileShaded, FDocument); break;
    case 1: PyramidSetRenderer(FPyramid, RenderTileColor, FDocument); break;
    case 2: PyramidSetRenderer(FPyramid, RenderTileRelief, FDocument); break;
    default: break;
    }
}

void TFGEImageProjection::EnsurePyramid()
{
    if (!FDocument)
        return;
    const int32_t w = std::max(FDocument->Width(), 0), h = std::max(FDocument->Height(), 0);
    if (FPyramid && (FPyramid->Width != uint32_t(w) || FPyramid->Height != uint32_t(h)))
        PyramidFree(FPyramid);
    if (!FPyramid) {
        FPyramid = PyramidCreate(FFormat, uint32_t(w), uint32_t(h));
        BindRenderer();
    }
}

TTileManager* TFGEImageProjection::GetTilesForScale(float scale, bool& reduced)
{
    TTileManager* shown = LevelForScale(scale, reduced);
    // Level 1, when it is the level shown, is brought up to date here
    // (higher levels bring it up to date as they are made).
    if (reduced && shown == FPyramid->Levels[1])
        PyramidRefreshLevel1(FPyramid);
    return shown;
}

TTileManager* TFGEImageProjection::LevelForScale(float scale, bool& reduced)
{
    reduced = false;
    // Made at the first request, and again whole when the picture's size
    // changed (a turned or resized picture has nothing in common with the
    // levels of the old one).
    EnsurePyramid();
    if (!FPyramid)
        return nullptr;
    int32_t level = 0;
    if (scale < 1.0f && FUseLevels && FDocument)
        level = PyramidLevelForScale(uint32_t(std::max(FDocument->Width(), 0)),
                                     uint32_t(std::max(FDocument->Height(), 0)), scale);
    TTileManager* shown = PyramidGetLevel(FPyramid, level, reduced);
    // A view at a reduced scale keeps no full-size picture.
    PyramidKeepLevel0(FPyramid, !reduced);
    return shown;
}

void TFGEImageProjection::PrepareTiles(TTileManager* level, const TFGERect& Pixels)
{
    if (!level || InTileJob())
        return;
    const int32_t c0 = std::max(Pixels.Left, 0) >> kTileShift, r0 = std::max(Pixels.Top, 0) >> kTileShift;
    const int32_t c1 = std::min(level->Columns, ((std::min(Pixels.Right, level->Width) - 1) >> kTileShift) + 1);
    const int32_t r1 = std::min(level->Rows, ((std::min(Pixels.Bottom, level->Height) - 1) >> kTileShift) + 1);
    std::vector<pTile> pending;
    std::vector<TCell> cells;
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c) {
            const pTile existing = TileManagerExistingTile(level, r * level->Columns + c);
            if (existing && existing->Valid.load())
                continue;
            pending.push_back(TileManagerGetTile(level, r * level->Columns + c, false, false));
            cells.push_back({c, r});
        }
    if (pending.size() < 2)
        return;
    // The levels below a reduced level are made first, all cells together,
    // one run a level: a run a tile and level would wake every worker for a
    // handful of tiles, and one job a cell would leave most workers idle
    // while a few reduce everything under their cells.
    if (IsReducedLevel(level)) {
        auto* pyramid = static_cast<TFGEPyramid*>(level->UserData);
        PrepareTilesUnder(pyramid, LevelIndex(pyramid, level), cells);
    }
    // Each tile is filled on the thread that locks it: level 0 composited
    // from the layers, a reduced tile from the level below it.
    RunTileJobs(int32_t(pending.size()), [&pending](int32_t i) {
        pTile t = pending[size_t(i)];
        TileLock(t);
        TileUnlock(t, false);
    });
}

TTileManager* TFGEImageProjection::GetFullTiles()
{
    bool reduced = false;
    EnsurePyramid();
    if (!FPyramid)
        return nullptr;
    return PyramidGetLevel(FPyramid, 0, reduced);
}

void TFGEImageProjection::InvalidateRect(const TFGERect& rect)
{
    if (!FPyramid || !FDocument)
        return;
    const int32_t l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
    const int32_t r = std::min(rect.Right, FDocument->Width()), b = std::min(rect.Bottom, FDocument->Height());
    if (l >= r || t >= b)
        return;
    PyramidInvalidateRect(FPyramid, l, t, r - l, b - t);
}
