/*
 * Base painting method: it registers itself with the paint core and lays a dab of one colour into
 * a pixel area through a mask. Register fills in the captions, the dab routine and the colour
 * before handing the method to the core; BeginStroke then notes whether a selection is active. A
 * dab goes through GenericDabRoutine to PaintColourDab, which blends whole rows with weights from
 * CachedWeights when span routines apply, and otherwise works pixel by pixel.
 * ReadStrokeOriginalRect stands apart and fetches the layer as it was before the stroke.
 */
#include "paintcore/PaintCore_GenericMethod.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_DabSpans.h"
#include "paintcore/PaintCore_LowLevel.h"

TCVPaintCoreGenericMethod::TCVPaintCoreGenericMethod(TCVPaintCoreLink* core) : Core(core)
{
    InitBlendLookupTables();
}

// AddMethod comes last so that the core receives a method whose captions, submethods, routine and
// colour are already set. Id and Submethod start at -1, which is no valid index.
void TCVPaintCoreGenericMethod::Register()
{
    Id = -1;
    RegisterCaption();
    Submethod = -1;
    DabRoutine = &TCVPaintCoreGenericMethod::GenericDabRoutine;
    Soft = 1;
    RegisterSubmethods();
    PaintColor = Core->GetDabColor();
    Core->AddMethod(*this);
}

void TCVPaintCoreGenericMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Generic Method"));
    Key = QStringLiteral("Generic");
}

void TCVPaintCoreGenericMethod::RegisterSubmethods() { Submethods.clear(); }

void TCVPaintCoreGenericMethod::SelectSubmethod(int32_t index)
{
    if (index != Submethod)
        Submethod = index;
}

void TCVPaintCoreGenericMethod::PreProcessSettings(TCVBrushSettings&, uint8_t&) {}
void TCVPaintCoreGenericMethod::PostProcessTip(const TCVBrushSettings&, TCVBrushTip&, uint8_t&) {}

void TCVPaintCoreGenericMethod::BeginStroke(uint8_t& hardTip)
{
    // Taken once per stroke; the span path of PaintColourDab reads this stored flag at each dab
    // instead of asking the core again.
    SelectionActive = Core->GetSelectionActive() ? 1 : 0;
    hardTip = Soft == 0 ? 1 : 0;
}

void TCVPaintCoreGenericMethod::EndStroke() {}
bool TCVPaintCoreGenericMethod::IsReady() { return true; }
uint32_t TCVPaintCoreGenericMethod::GetCapabilities(uint32_t) { return 0; }

void TCVPaintCoreGenericMethod::AddSubmethod(const QString& caption, const QString& key, uint8_t code)
{
    Submethods.push_back({caption, key, code});
}

// Captions keep the order of Submethods, so a position in the list is also an index into
// Submethods.
void GetSubmethodCaptions(const TCVPaintCoreGenericMethod& method, QStringList& list)
{
    list.clear();
    for (const TCVPaintCoreSubMethod& submethod : method.Submethods)
        list.append(submethod.Caption);
}

namespace {

// Rows 0..rows - 1 in bands on the workers when the dab is large, else here.
template <typename Rows>
void RunRows(int32_t width, int32_t rows, const Rows& band)
{
    if (DabWantsBands(width, rows))
        RunDabBands(width, rows, band);
    else
        band(0, rows);
}

}  // namespace

void TCVPaintCoreGenericMethod::GenericDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory&,
                                                  TCVDabArea& area)
{
    PaintColourDab(mask, area, PaintColor);
}

void TCVPaintCoreGenericMethod::PaintColourDab(const TCVTipBuffer& mask, TCVDabArea& area, const uint8_t* colour)
{
    // Right and Bottom are exclusive, so equal edges mean an empty area. This return comes before
    // any blending, so EndBlend is not called for it.
    if (area.Right <= area.Left || area.Bottom <= area.Top || mask.Pixels == nullptr || colour == nullptr)
        return;
    const TCVBlendPixelProc paint = area.BytesPerPixel == 4 ? CurPaintColor32 : CurPaintColor24;
    const uint8_t* opacity = area.OpacityRow;
    const uint8_t* selection = area.Selection;
    uint8_t* pixel = area.Pixels;
    const int32_t bpp = area.BytesPerPixel;
    const int32_t width = area.Right - area.Left;
    const bool spans = bpp == 4 ? SpansPaintColor32() : bpp == 3 && SpansPaintColor24();
    if (spans) {
        // The engine's own blend: whole rows through the span routines, the
        // coverage turned into weights first.
        const bool keep = bpp == 4 && SpansKeepAlpha();
        const bool selected = SelectionActive && selection != nullptr;
        // Fills Weights and WeightOf before any band starts, so the workers only read them.
        CachedWeights(opacity);
        if (!selected && bpp == 4) {
            // Without a selection a pixel is touched when its mask value is
            // not 0: the weights come straight from the mask.
            const int32_t* weightOf = WeightOf;
            const int32_t product = Weights.Product;
            const auto rows = [&](int32_t first, int32_t last) {
                // Area rows are packed without padding, so a band finds its first row from the row
                // number alone.
                uint8_t* row = pixel + static_cast<std::ptrdiff_t>(first) * width * 4;
                for (int32_t y = first; y < last; ++y, row += static_cast<std::ptrdiff_t>(width) * 4) {
                    const uint8_t* coverage =
                        mask.Pixels + static_cast<std::ptrdiff_t>(area.MaskY + y) * mask.Width + area.MaskX;
                    // A row of the multiply table is computed, not looked up.
                    if (product >= 0)
                        PaintProductSpan32(colour, row, coverage, product, width, keep);
                    else
                        PaintCoverageSpan32(colour, row, coverage, weightOf, width, keep);
                }
            };
            RunRows(width, area.Bottom - area.Top, rows);
            EndBlend();
            return;
        }
        const TCVCoverageRowRule plain{};
        const auto rows = [&](int32_t first, int32_t last) {
            // Each band has its own weight row; a shared one would be overwritten by other
            // workers.
            TCVSpanRow<int32_t> weights(static_cast<size_t>(width));
            // Counted in pixels: the selection holds one byte per pixel, while the pixel data
            // needs the factor bpp. With width 40, first 8 and 3 bytes per pixel, the selection
            // starts at 320 and the pixels at 960.
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(first) * width;
            const uint8_t* rowSelection = selected ? selection + offset : nullptr;
            uint8_t* row = pixel + offset * bpp;
            for (int32_t y = first; y < last; ++y, row += static_cast<std::ptrdiff_t>(width) * bpp) {
                const uint8_t* m = mask.Pixels + static_cast<std::ptrdiff_t>(area.MaskY + y) * mask.Width + area.MaskX;
                // With a selection, mask and selection are first combined into coverage, which is
                // then turned into weights in place. Without one, the mask gives the weights
                // directly.
                if (rowSelection != nullptr) {
                    CoverageRow(plain, m, rowSelection, nullptr, nullptr, weights.data(), width);
                    CoverageWeightsRow(weights.data(), Weights, width);
                    rowSelection += width;
                } else {
                    MaskWeightsRow(m, Weights, weights.data(), width);
                }
                if (bpp == 4)
                    PaintColorSpan32(colour, row, weights.data(), width, keep);
                else
                    PaintColorSpan24(colour, row, weights.data(), width);
            }
        };
        RunRows(width, area.Bottom - area.Top, rows);
        EndBlend();
        return;
    }
    for (int32_t row = area.Top; row < area.Bottom; ++row) {
        // The mask can be wider than the area, so its pointer is worked out anew for each row,
        // while pixel simply runs on through the packed area.
        const uint8_t* m = mask.Pixels + static_cast<std::ptrdiff_t>(area.MaskY + row - area.Top) * mask.Width +
                           area.MaskX;
        for (int32_t column = area.Left; column < area.Right; ++column, pixel += bpp) {
            uint8_t coverage;
            // The loop header moves only pixel; SampleMaskAdvance steps the mask and selection
            // pointers.
            if (SampleMaskAdvance(selection, m, coverage))
                paint(colour, pixel, opacity[coverage]);
        }
    }
    EndBlend();
}

const TCVWeightTable& TCVPaintCoreGenericMethod::CachedWeights(const uint8_t* opacity, int32_t edgeWeight,
                                                               int32_t scale)
{
    // The opacity table is compared by content, not by address, so a table refilled in place is
    // noticed. Between dabs with equal inputs the weights are reused.
    if (WeightsValid && WeightEdge == edgeWeight && WeightScale == scale &&
        std::memcmp(WeightOpacity, opacity, sizeof(WeightOpacity)) == 0)
        return Weights;
    std::memcpy(WeightOpacity, opacity, sizeof(WeightOpacity));
    WeightEdge = edgeWeight;
    WeightScale = scale;
    // A non-negative edgeWeight overrides the opacity table for all entries. Otherwise a scale
    // below 255 reduces each opacity: opacity 200 with scale 128 looks up Div255Table[25600]. A
    // scale of 255 or more leaves the opacity as it is.
    for (int i = 0; i < 256; ++i)
        Weights.Of[i] = edgeWeight >= 0 ? edgeWeight : scale < 255 ? Div255Table[opacity[i] * scale] : opacity[i];
    Weights.FindProduct();
    // Mask value 0 means untouched, even when edgeWeight has given Weights.Of[0] a weight, so
    // WeightOf marks it as a skip.
    WeightOf[0] = kSpanSkip;
    for (int i = 1; i < 256; ++i)
        WeightOf[i] = Weights.Of[i];
    WeightsValid = true;
    return Weights;
}

// right and bottom are inclusive, and stride is in bytes. Parts outside the layer, and cells for
// which no tile is found, leave destination as it was, so the caller must fill it beforehand if
// those pixels matter.
void ReadStrokeOriginalRect(const TCVPaintCoreLink* core, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            uint8_t* destination, std::ptrdiff_t stride)
{
    if (core == nullptr)
        return;
    TTileManager* layer = core->GetLayerTiles();
    TTileManager* backup = core->GetStrokeBackupTiles();
    if (layer == nullptr || right < left || bottom < top)
        return;
    const int32_t bpp = layer->BytesPerPixel;
    // Only whole tile rows inside the layer are read.
    const int32_t x1 = std::max(left, 0), y1 = std::max(top, 0);
    const int32_t x2 = std::min(right, layer->Width - 1), y2 = std::min(bottom, layer->Height - 1);
    // Setting the low bits and adding 1 jumps to the next tile edge: with a mask of 63, y = 70
    // goes to 128. Only the first step can start inside a tile.
    for (int32_t y = y1; y <= y2; y = (y | kTileMask) + 1) {
        for (int32_t x = x1; x <= x2; x = (x | kTileMask) + 1) {
            const int32_t column = x >> kTileShift, row = y >> kTileShift;
            // A tile the stroke has already written to was backed up first:
            // the backup holds what was there before the stroke.
            pTile tile = nullptr;
            // The cell is checked against the backup's own size before indexing, and only a valid
            // saved tile is fetched. Anything else falls back to the layer's tile.
            if (backup != nullptr && column < backup->Columns && row < backup->Rows && !backup->Tiles.empty()) {
                const pTile saved = backup->Tiles[static_cast<size_t>(row * backup->Columns + column)];
                if (saved != nullptr && saved->Valid)
                    tile = TileManagerTileAtCell(backup, column, row, true, false);
            }
            if (tile == nullptr)
                tile = TileManagerTileAtCell(layer, column, row, true, false);
            if (tile == nullptr)
                continue;
            // The copy ends at the tile's edge or the rectangle's, whichever is nearer. With
            // 64-pixel tiles, x = 70 and x2 = 100 leave min(58, 31) = 31 pixels.
            const int32_t w = std::min<int32_t>(tile->Width - (x & kTileMask), x2 - x + 1);
            const int32_t h = std::min<int32_t>(tile->Height - (y & kTileMask), y2 - y + 1);
            const std::ptrdiff_t tileStride = static_cast<std::ptrdiff_t>(tile->Width) * tile->BytesPerPixel;
            const uint8_t* source = TilePixelAddress(tile, x, y);
            // Measured from the requested left and top, not the clipped ones, so pixels keep their
            // place: with left = -3, layer column 0 lands three pixels in.
            uint8_t* target = destination + static_cast<std::ptrdiff_t>(x - left) * bpp +
                              static_cast<std::ptrdiff_t>(y - top) * stride;
            for (int32_t r = 0; r < h; ++r, source += tileStride, target += stride)
                EngineMove(source, target, static_cast<std::ptrdiff_t>(w) * bpp);
            // Releases the tile fetched in this pass; the continue above is taken only when there
            // is none to release.
            TileUnlock(tile, false);
        }
    }
}
