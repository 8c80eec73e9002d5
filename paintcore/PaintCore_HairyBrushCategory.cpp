/*
 * Builds a set of bristles together with the brush's tip and, during a stroke, moves the bristles
 * across the layer. BuildBaseTip runs on the tip thread and swaps in a finished set under
 * BristlesLock; BeginStroke and PaintDab take the same lock while they use it. BeginStroke must
 * come before the dabs, since it resets FirstDab and loads the bristles with paint. PaintDab then
 * draws from PrevDabPoint and ScalePrev to the current point and scale, and stores these for the
 * next dab. The layer changes only through a temporary buffer, between the undo backup and the
 * view update.
 */
#include "paintcore/PaintCore_HairyBrushCategory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/CVLayers.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_Colors.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_HairyBrushHelper.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_Undo.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "paintcore/RandomLib.h"

namespace {

// The layer pixel at (x, y) as blue, green, red, alpha: alpha 255 on
// 3-byte layers, the grey value in all three colours on 1-byte maps, all 0
// where the layer has no tile.
void ReadLayerPixel(TCVLayer* layer, int32_t x, int32_t y, uint8_t* pixel)
{
    // Zeroing first makes a missing tile read as alpha 0, which DrawBristle takes as no colour to
    // mix in.
    std::memset(pixel, 0, 4);
    TTileManager* tiles = layer->Bitmap()->TileManager();
    if (tiles == nullptr || tiles->Width <= 0 || tiles->Height <= 0)
        return;
    // A dab centre outside the layer samples the nearest edge pixel.
    x = std::clamp(x, 0, tiles->Width - 1);
    y = std::clamp(y, 0, tiles->Height - 1);
    pTile tile = TileManagerTileAtCell(tiles, x >> kTileShift, y >> kTileShift, true, false);
    if (tile == nullptr)
        return;
    const uint8_t* at = TilePixelAddress(tile, x, y);
    switch (tiles->BytesPerPixel) {
    case 1: pixel[0] = pixel[1] = pixel[2] = at[0]; pixel[3] = 255; break;
    case 3: std::memcpy(pixel, at, 3); pixel[3] = 255; break;
    default: std::memcpy(pixel, at, 4); break;
    }
    TileUnlock(tile, false);
}

// Replaces the tip's coverage by where the bristles lay paint: every pixel of
// a bristle's own mask, at its offset from the centre, whose opacity at the
// bristle's strength is above 0. The soft base mask alone fades below the
// outline's threshold at about half the brush's width, while the bristles
// paint out to its rim; the tip keeps its size for spacing and margins.
void StampBristleFootprint(const TCVPaintCoreBristleSet& bristles, TCVBrushTip& tip)
{
    // Without bristles the soft mask stays as it is; clearing it would leave an empty tip.
    if (bristles.empty() || !tip.HasPixels())
        return;
    std::fill(tip.Pixels.begin(), tip.Pixels.end(), uint8_t(0));
    const int32_t cx = tip.Width / 2, cy = tip.Height / 2;
    for (const TCVPaintCoreBristleItem& bristle : bristles) {
        const TCVBrushTip& own = bristle.Tip;
        if (!own.HasPixels())
            continue;
        // Bristles near the rim can reach over the tip's edge, so their masks are cut. With a tip
        // 40 wide, a bristle 5 wide and OffsetX -19, left is 20 - 19 - 2 = -1, so x runs from 1 to
        // 4 and fills tip columns 0 to 3.
        const int32_t left = cx + bristle.OffsetX - own.Width / 2;
        const int32_t top = cy + bristle.OffsetY - own.Height / 2;
        const int32_t x0 = std::max(0, -left), x1 = std::min(own.Width, tip.Width - left);
        for (int32_t y = std::max(0, -top); y < std::min(own.Height, tip.Height - top); ++y) {
            const uint8_t* from = own.Pixels.data() + size_t(y) * size_t(own.Width);
            uint8_t* to = tip.Pixels.data() + size_t(top + y) * size_t(tip.Width) + size_t(left);
            // The same product as in DrawBristle at full strength, so the footprint matches what
            // gets painted: at strength 255 a mask byte of 1 gives 0 and is left out, while 2
            // gives 1 and counts.
            for (int32_t x = x0; x < x1; ++x)
                if (((bristle.Strength * from[x]) >> 8) != 0)
                    to[x] = 255;
        }
    }
}

}  // namespace

void TCVPaintCoreHairyBrushCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Haarpinsel"));
    Key = QStringLiteral("Hairy Brush");
}

bool TCVPaintCoreHairyBrushCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort)
{
    if (!abort) {
        // A bristle's tip is a tenth of the brush size, at least 2, but never more than
        // BristleSize. With BristleSize 8, size 50 gives 5, size 10 gives 2 and size 200 gives 8.
        const int32_t bristleTip = std::min<int32_t>(
            settings.BristleSize, std::max<int32_t>(2, static_cast<int32_t>(std::nearbyint(settings.Size * 0.1))));
        // Built in a local set without the lock, so that painting waits only for the short move
        // below and never sees a half-built set.
        TCVPaintCoreBristleSet set;
        BuildBristleSet(set, settings.Size, settings.Profile, settings.Angle, settings.AngleRatio,
                        settings.BristleProfile, settings.BristleClumpiness, bristleTip, settings.Feature * 20 + 100);
        // Sets the tip's dimensions, which the stamping needs; the coverage itself is then
        // replaced.
        BuildBrushMask(tip, 0, settings.Size, settings.Profile, settings.Angle, settings.AngleRatio, 0, 1);
        StampBristleFootprint(set, tip);
        std::lock_guard lock(BristlesLock);
        Bristles = std::move(set);
        return true;
    }
    // An aborted build still yields a valid soft tip and leaves the previous Bristles in place.
    BuildBrushMask(tip, 0, settings.Size, settings.Profile, settings.Angle, settings.AngleRatio, 0, 1);
    return true;
}

void TCVPaintCoreHairyBrushCategory::BeginStroke()
{
    TCVPaintCoreGenericCategoryEx::BeginStroke();
    // Wait before taking the lock: BuildBaseTip needs BristlesLock to hand over its set, so
    // waiting with it held could block both threads.
    Core->WaitForTip();
    FirstDab = 1;
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    const TRGBTriple foreground = sources != nullptr ? sources->Foreground() : TRGBTriple{0, 0, 0};
    const TCVPaintCoreColorManager* colors = Core->GetColorManager();
    const int32_t resaturation = WorkingSettings->Resaturation;
    const uint8_t bleedWeight = BristleBleedWeight(WorkingSettings->Bleed);
    std::lock_guard lock(BristlesLock);
    int32_t i = 0;
    for (TCVPaintCoreBristleItem& bristle : Bristles) {
        bristle.Opacity = bristle.Strength;
        // About one bristle in four takes a colour from the table, by its position in the set; the
        // others use the foreground colour.
        if (RandomRangeInt(0, 99) % 4 == 0 && colors != nullptr) {
            colors->GetTableColor(i, bristle.BaseColor);
        } else {
            bristle.BaseColor[0] = foreground.Blue;
            bristle.BaseColor[1] = foreground.Green;
            bristle.BaseColor[2] = foreground.Red;
        }
        // The higher the resaturation, the lower a load can start: a draw of 50 gives 255 - 127.5,
        // rounded down to 127, while 0 gives the full 255.
        bristle.PaintLoad =
            static_cast<int32_t>(std::floor(255.0L - RandomRangeInt(0, resaturation) / 100.0L * 255.0L));
        // At least 1, so that the load runs out in the end. A load of 127 at rate 10 lasts 13
        // drawn positions.
        bristle.DryRate = std::max(1, RandomRangeInt(0, resaturation) >> 1);
        bristle.LoadMax = 255;
        bristle.HasPrev = 0;
        std::memcpy(bristle.PrevColor, bristle.BaseColor, 3);
        bristle.BleedWeight = bleedWeight;
        ++i;
    }
}

void TCVPaintCoreHairyBrushCategory::PaintDab()
{
    TCVLayer* layer = Core->GetLayer();
    if (layer == nullptr || layer->Bitmap()->IsEmpty())
        return;
    // Bristle offsets are multiplied by this scale: working size 30 on base size 60 gives 0.5 and
    // draws an offset of 8 at 4. A base size of 0 falls back to 1 to avoid the division.
    ScaleNow = BaseSettings->Size != 0 ? static_cast<float>(WorkingSettings->Size) / BaseSettings->Size : 1.0f;
    const int32_t cx = FixedToInt(CurrentPoint.X) - LayerRect.Left;
    const int32_t cy = FixedToInt(CurrentPoint.Y) - LayerRect.Top;
    std::lock_guard lock(BristlesLock);
    if (FirstDab) {
        // A line needs two points, so the first dab only samples the pixel under the centre, and
        // all bristles share that sample.
        uint8_t picked[4];
        ReadLayerPixel(layer, cx, cy, picked);
        for (TCVPaintCoreBristleItem& bristle : Bristles)
            std::memcpy(bristle.PickedColor, picked, 4);
    } else {
        const TCVBrushTip* tip = Core->GetTip();
        const int32_t tipWidth = tip != nullptr ? tip->Width : 0, tipHeight = tip != nullptr ? tip->Height : 0;
        // Half the tip plus half a bristle on either side of the centre, so that bristles at the
        // rim fit into the rectangle.
        const int32_t dx = tipWidth / 2 + BaseSettings->BristleSize / 2;
        const int32_t dy = BaseSettings->BristleSize / 2 + tipHeight / 2;
        const int32_t px = FixedToInt(PrevDabPoint.X) - LayerRect.Left;
        const int32_t py = FixedToInt(PrevDabPoint.Y) - LayerRect.Top;
        TFGERect rect{std::min(px - dx, cx - dx), std::min(py - dy, cy - dy), std::max(px + dx + 1, cx + dx),
                      std::max(py + dy + 1, cy + dy)};
        // The buffer reads and writes the rectangle without clipping it, so it must lie inside the
        // layer.
        rect.Left = std::max(rect.Left, 0);
        rect.Top = std::max(rect.Top, 0);
        rect.Right = std::min(rect.Right, layer->Bitmap()->Width());
        rect.Bottom = std::min(rect.Bottom, layer->Bitmap()->Height());
        if (rect.Right > rect.Left && rect.Bottom > rect.Top) {
            // The backup must come before the buffer writes back, or it would hold pixels already
            // painted.
            if (TCVPaintCoreUndo* undo = Core->GetUndo()) {
                TCVDabArea area;
                area.Left = rect.Left;
                area.Top = rect.Top;
                area.Right = rect.Right;
                area.Bottom = rect.Bottom;
                undo->BackupDab(area);
            }
            {
                // The block ends the buffer's life before UpdateViewForDab: its destructor writes
                // the pixels to the layer, and an earlier update would show the old ones.
                TCVPaintCoreHairyBuffer buffer(layer, rect, SelectionActive ? Core->GetSelection() : nullptr,
                                               LayerRect.Left, LayerRect.Top);
                buffer.OpacityRow = GetProductRow(WorkingSettings->Opacity);
                const TCVPaintCoreColorManager* colors = Core->GetColorManager();
                buffer.Gamma = colors != nullptr ? colors->Gamma : nullptr;
                buffer.Settings = WorkingSettings;
                const int32_t bx = px - rect.Left, by = py - rect.Top, ex = cx - rect.Left, ey = cy - rect.Top;
                for (TCVPaintCoreBristleItem& bristle : Bristles) {
                    const auto offset = [](int32_t value, float scale) {
                        return static_cast<int32_t>(std::nearbyint(value * scale));
                    };
                    // The start uses the previous dab's scale and the end this one's, so a
                    // bristle's line continues where its last one ended even when the size
                    // changes.
                    buffer.DrawBristleLine(bristle, bx + offset(bristle.OffsetX, ScalePrev),
                                           by + offset(bristle.OffsetY, ScalePrev),
                                           ex + offset(bristle.OffsetX, ScaleNow),
                                           ey + offset(bristle.OffsetY, ScaleNow));
                }
            }
            UpdateViewForDab({rect.Left + LayerRect.Left, rect.Top + LayerRect.Top, rect.Right + LayerRect.Left,
                              rect.Bottom + LayerRect.Top});
        }
    }
    // Also done when the rectangle was clipped away, so a stroke that comes back onto the layer
    // continues from its last point outside.
    FirstDab = 0;
    PrevDabPoint = CurrentPoint;
    ScalePrev = ScaleNow;
}
