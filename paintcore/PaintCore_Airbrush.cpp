/*
 * Builds the random airbrush masks, shifts dab masks by a fraction of a pixel and lays dabs on a
 * layer. The two spray methods fill a mask from the core's current tip. The four Apply functions
 * differ only in the size source, the pixel routine and the relief mask they pass to ApplyDab.
 * That template cuts the dab to the layer, copies the pixels to a buffer, runs the routine on the
 * copy and writes it back. Spare mask buffers and the pixel buffer are kept per thread and reused,
 * so their old content must not be relied on.
 */
#include "paintcore/PaintCore_Airbrush.h"

#include "paintcore/PaintCore_DabSpans.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_Undo.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "paintcore/RandomLib.h"

// --- spray masks --------------------------------------------------------------

namespace {

// Gives the tip's bytes only when it holds one byte per pixel, since the spray code reads each
// byte as a mask value. Any other tip gives null, which leaves the mask zeroed.
const uint8_t* TipPixels(const TCVBrushTip* tip)
{
    return tip != nullptr && tip->HasPixels() && tip->BytesPerPixel == 1 ? tip->Pixels.data() : nullptr;
}

// Tests against a circle of radius r centred on (r, r). The comparison is strict: with r = 5, x =
// 9 on the centre row is inside (16 < 25) and x = 10 is outside (25 is not below 25). With r = 0
// no pixel is inside. The 64-bit products keep large coordinates from overflowing.
bool InsideCircle(int32_t x, int32_t y, int32_t r)
{
    const int64_t dx = x - r, dy = y - r;
    return dx * dx + dy * dy < static_cast<int64_t>(r) * r;
}

// Source and Settings are borrowed from the core and its tip, so they are only good while the
// tip's pixels stay where they are.
struct TSprayStart {
    const TCVBrushSettings* Settings = nullptr;
    const uint8_t* Source = nullptr;  // null: the mask stays empty
    int32_t Width = 0;
    int32_t Height = 0;
};

// Both spray masks start as a zeroed buffer of the tip's size.
TSprayStart StartSprayMask(TCVPaintCoreLink* core, TCVTipBuffer& mask)
{
    // A missing tip or a negative size becomes 0, so the mask is allocated in every case and the
    // callers only have to check Source.
    const TCVBrushTip* tip = core->GetTip();
    TSprayStart start;
    start.Width = tip != nullptr ? std::max(tip->Width, 0) : 0;
    start.Height = tip != nullptr ? std::max(tip->Height, 0) : 0;
    mask.Allocate(start.Width, start.Height);
    start.Settings = core->GetWorkingSettings();
    if (start.Settings != nullptr)
        start.Source = TipPixels(tip);
    return start;
}

}  // namespace

// Throws droplets at random places and blends each one into the mask with the tip's value at the
// droplet's centre, so the spray thins out where the tip does. Returns with a zeroed mask when
// there is no usable tip or droplet.
void TCVPaintCoreAirbrush::SprayMask(TCVTipBuffer& mask)
{
    const TSprayStart start = StartSprayMask(Core, mask);
    if (start.Source == nullptr)
        return;
    const TCVBrushSettings* settings = start.Settings;
    const uint8_t* source = start.Source;
    const int32_t w = start.Width, h = start.Height;
    const int32_t r = (h - 1) / 2;
    // The droplet size is the smaller of Feature and Size, held to 1..20 so that it is a valid
    // index into Droplets. Feature 30 with Size 12 gives 12, with Size 50 it gives 20.
    const int32_t n = std::clamp<int32_t>(std::min<int32_t>(settings->Feature, settings->Size), 1, kDropletCount - 1);
    TCVBrushTip& droplet = Droplets[n];
    // A droplet depends on n alone, so once built it serves all later dabs of that size.
    if (!droplet.HasPixels())
        BuildBrushMask(droplet, tsRound, n, tpMedium, 0, 100, 0, 1);
    const int32_t dw = droplet.Width, dh = droplet.Height;
    if (dw <= 0 || dh <= 0)
        return;
    const int32_t half = dh / 2;
    // Larger droplets cover more, so fewer are thrown. Flow 50 with droplets 5 high gives 49 * 8 /
    // 5 = 78, and the loop includes its end, so 79 are tried. Those that miss the circle or hit a
    // zero tip value are not replaced.
    const int32_t count = ((static_cast<int32_t>(settings->AirbrushFlow) - 1) * 8) / dh;
    uint8_t* target = mask.Storage.data();
    for (int32_t k = 0; k <= count; ++k) {
        // The random part is the droplet's left edge, and adding half makes it the centre that is
        // tested and sampled.
        const int32_t cx = RandomRangeInt(0, w - dw) + half;
        const int32_t cy = RandomRangeInt(0, h - dh) + half;
        if (cx < 0 || cy < 0 || cx >= w || cy >= h || !InsideCircle(cx, cy, r))
            continue;
        const uint32_t v = source[static_cast<size_t>(cy) * w + cx];
        if (v == 0)
            continue;
        // The droplet is clipped to the mask: a tip smaller than a droplet
        // would otherwise be written outside it.
        const int32_t left = cx - half, top = cy - half;
        const int32_t x1 = std::max(0, -left), x2 = std::min(dw, w - left);
        const int32_t y1 = std::max(0, -top), y2 = std::min(dh, h - top);
        for (int32_t j = y1; j < y2; ++j) {
            const uint8_t* d = droplet.Pixels.data() + static_cast<size_t>(j) * dw;
            uint8_t* m = target + static_cast<size_t>(top + j) * w + left;
            // Each byte moves from its old value towards v by the share d / 255, so overlapping
            // droplets approach v and never pass it. With d = 128 and v = 200, a zero byte becomes
            // about 100 and, hit again, about 150. The sum is at most 255 * 255, which bounds the
            // table index.
            for (int32_t i = x1; i < x2; ++i)
                if (d[i] != 0)
                    m[i] = Div255Table[d[i] * v + (255u - d[i]) * m[i]];
        }
    }
}

// Copies single tip pixels to the same place in the mask. A place drawn twice gets the same value
// again, so repeats make the result sparser, not stronger.
void TCVPaintCoreAirbrush::ScatterMask(TCVTipBuffer& mask)
{
    const TSprayStart start = StartSprayMask(Core, mask);
    if (start.Source == nullptr)
        return;
    const TCVBrushSettings* settings = start.Settings;
    const uint8_t* source = start.Source;
    const int32_t w = start.Width, h = start.Height;
    const int32_t r = (h - 1) / 2;
    // The division comes first and drops the remainder: flow 50 and r = 10 give 12 * 10 = 120, so
    // 121 tries. A flow below 4 still leaves one try, because the loop includes n.
    const int32_t n = (settings->AirbrushFlow / 4) * r;
    uint8_t* target = mask.Storage.data();
    for (int32_t k = 0; k <= n; ++k) {
        const int32_t x = RandomRangeInt(0, w - 1);
        const int32_t y = RandomRangeInt(0, h - 1);
        if (InsideCircle(x, y, r)) {
            const size_t at = static_cast<size_t>(y) * w + x;
            target[at] = source[at];
        }
    }
}

// --- sub-pixel placement ----------------------------------------------------

namespace {

// A few spare mask buffers per thread: a dab takes at most two at a time.
constexpr size_t kSpareMaskBuffers = 4;
// Being per thread, the spare list needs no lock; a buffer given back on another thread joins that
// thread's list.
thread_local std::vector<std::vector<uint8_t>> SpareMaskStorage;

}  // namespace

// Moves the last spare buffer out, so the caller owns it alone. After the resize a reused buffer
// still holds bytes of an earlier mask; the caller has to write every byte it will read.
std::vector<uint8_t> TakeMaskStorage(size_t bytes)
{
    std::vector<uint8_t> storage;
    if (!SpareMaskStorage.empty()) {
        storage = std::move(SpareMaskStorage.back());
        SpareMaskStorage.pop_back();
    }
    storage.resize(bytes);
    return storage;
}

void GiveBackMaskStorage(std::vector<uint8_t>&& storage)
{
    // An empty buffer is not worth keeping, and a full list takes no more. In both cases nothing
    // is moved, and the bytes are freed with the caller's own vector.
    if (storage.capacity() > 0 && SpareMaskStorage.size() < kSpareMaskBuffers)
        SpareMaskStorage.push_back(std::move(storage));
}

void ShiftDabMask(TCVTipBuffer& mask, const TCVPaintCoreGenericCategory& category)
{
    const TCVBrushSettings* settings = category.WorkingSettings;
    if (settings == nullptr || !settings->AntiAlias || mask.Pixels == nullptr || mask.Width <= 0 ||
        mask.Height <= 0)
        return;
    // x - floor(x), like the area's origin, so dabs left of or above the
    // layer are placed the same way as all others.
    const TFixed fx = category.CurrentPoint.X & 0xFFFF;
    // The mask of the low 16 bits also works below zero: -0.25 is stored as 0xFFFFC000 and yields
    // 0xC000, which is 0.75 to the right of -1.
    const TFixed fy = category.CurrentPoint.Y & 0xFFFF;
    // With both fractions zero the dab already lies on whole pixels and the mask can stay as it
    // is.
    if (fx <= 0 && fy <= 0)
        return;
    // The shares of the pixel itself, its left neighbour, the one above and the one above left.
    // For fx = 0x8000 and fy = 0x4000 they are 0x6000, 0x6000, 0x2000 and 0x2000, which add up to
    // 0x10000, so a flat area keeps its value.
    const TCVMaskShiftWeights weights{static_cast<uint32_t>(FixedMul(0x10000 - fx, 0x10000 - fy)),
                                      static_cast<uint32_t>(FixedMul(fx, 0x10000 - fy)),
                                      static_cast<uint32_t>(FixedMul(0x10000 - fx, fy)),
                                      static_cast<uint32_t>(FixedMul(fx, fy))};
    const int32_t w = mask.Width, h = mask.Height;
    std::vector<uint8_t> shifted = TakeMaskStorage(static_cast<size_t>(w) * h);
    // Each row also reads the row above it, even across the start of a band. The result therefore
    // goes to a second buffer; written in place, later rows would read values already shifted.
    RunDabBands(w, h, [&](int32_t first, int32_t last) {
        for (int32_t y = first; y < last; ++y) {
            const uint8_t* row = mask.Pixels + static_cast<size_t>(y) * w;
            ShiftMaskRow(row, y > 0 ? row - w : nullptr, shifted.data() + static_cast<size_t>(y) * w, w, weights);
        }
    });
    // The old bytes are taken out before Adopt replaces them, so that they can go back to the
    // spare list.
    std::vector<uint8_t> previous = std::move(mask.Storage);
    mask.Adopt(std::move(shifted), w, h);
    GiveBackMaskStorage(std::move(previous));
}

// --- applying a dab -----------------------------------------------------------

namespace {

// Rectangles that don't meet give a result with Right <= Left or Bottom <= Top, so callers must
// test for that before using its size.
TFGERect Clip(const TFGERect& a, const TFGERect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// A buffer per thread that grows to the largest dab and is kept: a dab
// costs no allocation. One in use (a dab laid from inside another) makes
// the inner one allocate its own.
class TDabBuffer {
public:
    explicit TDabBuffer(size_t bytes)
    {
        thread_local std::vector<uint8_t> kept;
        thread_local bool busy = false;
        // While an outer dab uses the kept buffer it must not be resized, since that could move
        // the bytes the outer dab points to.
        if (!busy) {
            busy = true;
            // Only the object that claimed the kept buffer holds this pointer, so an inner
            // buffer's destructor leaves the flag set for the outer one.
            Busy = &busy;
            if (kept.size() < bytes)
                kept.resize(bytes);
            Data = kept.data();
        } else {
            Own.reset(new uint8_t[bytes]);
            Data = Own.get();
        }
    }
    ~TDabBuffer()
    {
        if (Busy != nullptr)
            *Busy = false;
    }
    TDabBuffer(const TDabBuffer&) = delete;
    TDabBuffer& operator=(const TDabBuffer&) = delete;
    uint8_t* Data = nullptr;

private:
    bool* Busy = nullptr;
    std::unique_ptr<uint8_t[]> Own;
};

// Returns tightly packed rows that the caller owns. The rectangle calls take the last pixel, not
// the one after it: an area from 10 to 14 is passed as 10 to 13. The area must not be empty.
std::unique_ptr<uint8_t[]> ReadArea(TTileManager* tiles, const TCVDabArea& area, int32_t bpp)
{
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * bpp;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(stride) * (area.Bottom - area.Top)]);
    TileManagerReadRect(tiles, area.Left, area.Top, area.Right - 1, area.Bottom - 1, buffer.get(), stride);
    return buffer;
}

void WriteArea(TTileManager* tiles, const TCVDabArea& area, const uint8_t* buffer, int32_t bpp)
{
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * bpp;
    TileManagerWriteRect(tiles, area.Left, area.Top, area.Right - 1, area.Bottom - 1, buffer, stride);
}

// The layer pixels under a dab, each tile locked once for the whole dab:
// Read copies the area into the buffer with every tile that holds pixels
// locked for writing, Write copies the buffer back and unlocks them. A tile
// that reads as the map's fill pixel stays unlocked and is written through
// TileManagerWriteRect, which leaves it empty when only the fill lands there.
class TDabTiles {
public:
    // Area is kept by reference and walked again in Write. The caller's area must outlive this
    // object, and its edges must not change between Read and Write.
    TDabTiles(TTileManager* tiles, const TCVDabArea& area, uint8_t* buffer)
        : Tiles(tiles), Area(area), Buffer(buffer), Bpp(tiles->BytesPerPixel),
          Stride(static_cast<std::ptrdiff_t>(area.Right - area.Left) * tiles->BytesPerPixel)
    {
    }
    ~TDabTiles()
    {
        // Left by a routine that raised: the tiles go back unwritten.
        for (size_t k = 0; k < HeldCount; ++k)
            if (pTile& tile = HeldAt(k))
                TileUnlock(tile, false);
    }
    TDabTiles(const TDabTiles&) = delete;
    TDabTiles& operator=(const TDabTiles&) = delete;

    void Read()
    {
        ForEachBlock([this](int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* b) {
            if (TileManagerReadsFillPixel(Tiles, index)) {
                TileManagerReadRect(Tiles, x, y, x + w - 1, y + h - 1, b, Stride);
                // A null entry still takes a place, because Write matches blocks to tiles by their
                // order alone.
                Hold(nullptr);
                return;
            }
            pTile tile = TileManagerGetTile(Tiles, index, true, true);
            Hold(tile);
            // Tile rows and buffer rows have different lengths, so both addresses advance by their
            // own stride.
            const std::ptrdiff_t tileStride = static_cast<std::ptrdiff_t>(tile->Width) * Bpp;
            const uint8_t* t = TilePixelAddress(tile, x, y);
            for (int32_t row = 0; row < h; ++row, t += tileStride, b += Stride)
                std::memcpy(b, t, static_cast<size_t>(w) * Bpp);
        });
    }

    // Must follow Read. It visits the same blocks in the same order, so the k-th block finds the
    // k-th held entry.
    void Write()
    {
        size_t k = 0;
        ForEachBlock([this, &k](int32_t, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* b) {
            pTile& tile = HeldAt(k++);
            if (tile == nullptr) {
                TileManagerWriteRect(Tiles, x, y, x + w - 1, y + h - 1, b, Stride);
                return;
            }
            const std::ptrdiff_t tileStride = static_cast<std::ptrdiff_t>(tile->Width) * Bpp;
            uint8_t* t = TilePixelAddress(tile, x, y);
            for (int32_t row = 0; row < h; ++row, t += tileStride, b += Stride)
                std::memcpy(t, b, static_cast<size_t>(w) * Bpp);
            TileUnlock(tile, true);
            tile = nullptr;
        });
    }

private:
    // visit(slot index, x, y, width, height, buffer address) per tile block
    // of the area, rows of tiles top to bottom.
    template <typename Visit>
    void ForEachBlock(Visit&& visit)
    {
        // ORing with the tile mask and adding 1 jumps to the next tile border. If tiles were 64
        // wide, an area from 50 to 140 would split into widths 14, 64 and 12. Coordinates must not
        // be negative, which ApplyDab ensures by clamping.
        for (int32_t y = Area.Top; y < Area.Bottom; y = (y | kTileMask) + 1) {
            const int32_t h = std::min((y | kTileMask) + 1, Area.Bottom) - y;
            for (int32_t x = Area.Left; x < Area.Right; x = (x | kTileMask) + 1) {
                const int32_t w = std::min((x | kTileMask) + 1, Area.Right) - x;
                const int32_t index = (y >> kTileShift) * Tiles->Columns + (x >> kTileShift);
                visit(index, x, y, w, h,
                      Buffer + static_cast<std::ptrdiff_t>(y - Area.Top) * Stride +
                          static_cast<std::ptrdiff_t>(x - Area.Left) * Bpp);
            }
        }
    }

    TTileManager* Tiles;
    const TCVDabArea& Area;
    uint8_t* Buffer;
    int32_t Bpp;
    std::ptrdiff_t Stride;
    void Hold(pTile tile)
    {
        if (HeldCount < kInlineTiles)
            Inline[HeldCount] = tile;
        else
            Extra.push_back(tile);
        ++HeldCount;
    }
    // Returns a reference so that Write and the destructor can clear the entry in place.
    pTile& HeldAt(size_t k) { return k < kInlineTiles ? Inline[k] : Extra[k - kInlineTiles]; }

    // The tile locked for each block, null for the blocks of fill tiles;
    // small dabs keep them in place.
    static constexpr size_t kInlineTiles = 16;
    pTile Inline[kInlineTiles] = {};
    std::vector<pTile> Extra;
    size_t HeldCount = 0;
};

// The sequence every member of the apply family shares. paint runs the
// member's pixel routine; relief is the mask of the relief step, or null for
// members without one.
template <typename Paint>
void ApplyDab(int32_t maskWidth, int32_t maskHeight, TCVPaintCoreGenericCategory& category,
              const TCVTipBuffer* relief, Paint&& paint)
{
    TCVPaintCoreLink* core = category.Core;
    TCVLayer* layer = core->GetLayer();
    const TCVBrushSettings* settings = core->GetWorkingSettings();
    if (layer == nullptr || settings == nullptr || layer->Bitmap()->IsEmpty())
        return;
    TFGEBitmap* bitmap = layer->Bitmap();
    TFGEBitmap* reliefBitmap = layer->ReliefBitmap();
    TTileManager* tiles = bitmap->TileManager();

    TCVDabArea area;
    const TFGERect& layerRect = category.LayerRect;
    // The mask is centred on the point and moved into layer coordinates. At x = 100 with a mask 15
    // wide and the layer at 0, the area runs from 93 to 108, the right edge not included.
    area.Left = FixedToInt(category.CurrentPoint.X) - maskWidth / 2 - layerRect.Left;
    area.Top = FixedToInt(category.CurrentPoint.Y) - maskHeight / 2 - layerRect.Top;
    area.Right = area.Left + maskWidth;
    area.Bottom = area.Top + maskHeight;
    // The cut-off part has to be taken before Left and Top are clamped. With Left = -3, MaskX
    // becomes 3 and Left 0, so the layer's first column uses mask column 3.
    area.MaskX = area.Left < 0 ? -area.Left : 0;
    area.MaskY = area.Top < 0 ? -area.Top : 0;
    area.Left = std::max(area.Left, 0);
    area.Top = std::max(area.Top, 0);
    area.Right = std::min(area.Right, bitmap->Width());
    area.Bottom = std::min(area.Bottom, bitmap->Height());
    // Nothing of the dab lies on the layer: nothing is read or written.
    if (area.Right <= area.Left || area.Bottom <= area.Top)
        return;

    // Opened only after the early returns above, so that each BeginUpdate meets its EndUpdate
    // below.
    bitmap->BeginUpdate();
    reliefBitmap->BeginUpdate();

    area.BytesPerPixel = static_cast<uint8_t>(tiles->BytesPerPixel);
    const size_t areaPixels = static_cast<size_t>(area.Right - area.Left) * (area.Bottom - area.Top);
    TDabBuffer pixels(areaPixels * area.BytesPerPixel);
    area.Pixels = pixels.Data;

    std::unique_ptr<uint8_t[]> reliefPixels;
    // The relief is read only if this step will run and the layer has one; otherwise reliefPixels
    // stays empty.
    const bool withRelief = relief != nullptr && settings->ImpastoDrawTo != 0 && !reliefBitmap->IsEmpty();
    if (withRelief) {
        area.ReliefBytesPerPixel = static_cast<uint8_t>(reliefBitmap->TileManager()->BytesPerPixel);
        reliefPixels = ReadArea(reliefBitmap->TileManager(), area, area.ReliefBytesPerPixel);
        area.Relief = reliefPixels.get();
    }

    std::unique_ptr<uint8_t[]> selection;
    // The selection lies in document pixels, so the layer's offset is added back to the clipped
    // area.
    if (category.SelectionActive) {
        selection.reset(new uint8_t[areaPixels]);
        ReadDabSelection(core->GetSelection(),
                      {area.Left + layerRect.Left, area.Top + layerRect.Top, area.Right + layerRect.Left,
                       area.Bottom + layerRect.Top},
                      selection.get());
        area.Selection = selection.get();
    }

    area.Flags = 0;
    area.OpacityRow = GetProductRow(settings->Opacity);

    // The stroke's backup takes the tiles before they are locked for
    // writing, so that it keeps what they held before the stroke.
    if (TCVPaintCoreUndo* undo = core->GetUndo())
        undo->BackupDab(area);

    {
        // The inner block ends the tile object's life before the relief is written and the update
        // brackets close, so no layer tile is still locked by then.
        TDabTiles layerTiles(tiles, area, area.Pixels);
        layerTiles.Read();
        // ImpastoDrawTo 0 runs only the paint step, 1 only the relief step, and other values run
        // both, paint first.
        if (settings->ImpastoDrawTo != 1)
            paint(area);
        if (relief != nullptr && settings->ImpastoDrawTo != 0)
            core->ApplyImpasto(*relief, area);
        layerTiles.Write();
    }
    if (area.Relief != nullptr)
        WriteArea(reliefBitmap->TileManager(), area, area.Relief, area.ReliefBytesPerPixel);

    reliefBitmap->EndUpdate();
    bitmap->EndUpdate();

    // Asked for after both brackets are closed, with only the clipped area, again in document
    // pixels.
    UpdateViewForDab({area.Left + layerRect.Left, area.Top + layerRect.Top, area.Right + layerRect.Left,
                      area.Bottom + layerRect.Top});
}

}  // namespace

void ReadDabSelection(TFGESelection* selection, const TFGERect& area, uint8_t* buffer)
{
    const int32_t width = area.Right - area.Left;
    // Whatever the mask does not cover stays 0, that is, not selected. A null selection or an
    // empty mask therefore gives a buffer of zeros.
    std::memset(buffer, 0, static_cast<size_t>(width) * (area.Bottom - area.Top));
    if (selection == nullptr || selection->Mask() == nullptr || selection->Mask()->IsEmpty())
        return;
    const TFGERect bounds = RoundedSelectionBounds(selection);
    TFGERect part = Clip(area, bounds);
    // The mask bitmap may be smaller than the rounded bounds.
    TFGEBitmap* mask = selection->Mask();
    part = Clip(part, {bounds.Left, bounds.Top, bounds.Left + mask->Width(), bounds.Top + mask->Height()});
    if (part.Right <= part.Left || part.Bottom <= part.Top)
        return;
    // For an area from 100 to 120 and bounds starting at 110, the part runs from 110 to 120:
    // writing starts 10 bytes into the row, and mask columns 0 to 9 are read.
    uint8_t* at = buffer + static_cast<std::ptrdiff_t>(part.Top - area.Top) * width + (part.Left - area.Left);
    TileManagerReadRect(mask->TileManager(), part.Left - bounds.Left, part.Top - bounds.Top,
                        part.Right - 1 - bounds.Left, part.Bottom - 1 - bounds.Top, at, width);
}

// Without a paint method the colour step does nothing, but the relief step can still run.
void ApplyMaskDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category)
{
    TCVPaintCoreGenericMethod* method = category.Core->GetMethod();
    ApplyDab(mask.Width, mask.Height, category, &mask, [&](TCVDabArea& area) {
        if (method != nullptr)
            method->CallDabRoutine(mask, category, area);
    });
}

void ApplyAirbrushDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                      TCVAirbrushDabRoutine routine)
{
    ApplyDab(mask.Width, mask.Height, category, &mask, [&](TCVDabArea& area) {
        if (routine != nullptr)
            routine(category, mask, area);
    });
}

// The frame's size takes the place of a mask's, and the null relief keeps ApplyDab from running
// the relief step.
void ApplyStampDab(const TBrushDataHolder32& frame, TCVPaintCoreGenericCategory& category,
                   TCVStampDabRoutine routine)
{
    ApplyDab(frame.Width, frame.Height, category, nullptr, [&](TCVDabArea& area) {
        if (routine != nullptr)
            routine(category, frame, area);
    });
}

// Only the mask's size is used here, to place the area; the routine is not given the mask itself.
void ApplyPixelDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVPixelDabRoutine routine)
{
    ApplyDab(mask.Width, mask.Height, category, nullptr, [&](TCVDabArea& area) {
        if (routine != nullptr)
            routine(category, area);
    });
}
