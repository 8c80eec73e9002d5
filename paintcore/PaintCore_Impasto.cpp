/*
 * Builds the relief of a stroke dab by dab. Begin picks one height rule and the stroke's fixed
 * values; ApplyToDab then copies the mask, runs the rule on the copy and lets ApplyNormals turn
 * the height buffer into normals. Most rules go through Walk, which applies selection and opacity
 * to the mask before the rule sees it. The mask copy and HeightBuffer share one size and one
 * indexing, so a position in one is valid in the other. Begin has to run before the first dab,
 * since without a rule ApplyToDab does nothing.
 */
#include "paintcore/PaintCore_Impasto.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_Smear.h"

// The table index for a = 100, b = 50 is 155 * 50 + 25600 = 33350. It peaks at 65280, reached at a
// = 255 whatever b is.
uint8_t ImpastoUnion(uint8_t a, uint8_t b) { return Div255Table[(255 - a) * b + a * 256]; }

// KernelX weighs the right column against the left, KernelY the row below against the row above.
// The weights of each kernel add up to 0, so equal heights cancel out.
TCVPaintCoreImpasto::TCVPaintCoreImpasto(TCVPaintCoreLink* core, int32_t smearMethodIndex)
    : Core(core),
      KernelX{{{-1, 1, -1.0f}, {-1, 0, -2.0f}, {-1, -1, -1.0f}, {1, 1, 1.0f}, {1, 0, 2.0f}, {1, -1, 1.0f}}},
      KernelY{{{-1, 1, 1.0f}, {0, 1, 2.0f}, {1, 1, 1.0f}, {-1, -1, -1.0f}, {0, -1, -2.0f}, {1, -1, -1.0f}}},
      SmearMethodIndex(smearMethodIndex)
{
    InitBlendLookupTables();
}

void TCVPaintCoreImpasto::Begin()
{
    HeightBuffer.clear();
    HeightWidth = HeightHeight = 0;
    // Cleared before the early return, so a stroke that paints no relief cannot run the rule of
    // the stroke before it.
    Rule = nullptr;
    const TCVBrushSettings* base = Core->GetBaseSettings();
    const TCVBrushSettings* working = Core->GetWorkingSettings();
    if (base == nullptr || base->ImpastoDrawTo == 0)
        return;
    // The smear method takes precedence over whatever ImpastoMethod says.
    if (base->Method == SmearMethodIndex)
        Rule = &TCVPaintCoreImpasto::SmearRule;
    else if (base->ImpastoMethod == 0)
        Rule = &TCVPaintCoreImpasto::UniformRule;
    else if (base->ImpastoMethod == 1)
        Rule = &TCVPaintCoreImpasto::DeleteRule;
    else if (base->ImpastoMethod == 2)
        Rule = &TCVPaintCoreImpasto::PaperRule;
    else
        Rule = &TCVPaintCoreImpasto::CopyRule;
    // The sign flips both normal components in ApplyNormals, so the same heights read as hollows
    // instead of ridges.
    Sign = working != nullptr && working->ImpastoInvert != 0 ? -1 : 1;
    const TFGERect layerRect = Core->GetLayerRect();
    LayerX = layerRect.Left;
    LayerY = layerRect.Top;
    SelectionActive = Core->GetSelectionActive() ? 1 : 0;
}

void TCVPaintCoreImpasto::End()
{
    HeightBuffer.clear();
    HeightWidth = HeightHeight = 0;
}

void TCVPaintCoreImpasto::ApplyToDab(const TCVTipBuffer& mask, TCVDabArea& area)
{
    const TCVBrushSettings* working = Core->GetWorkingSettings();
    if (Rule == nullptr || working == nullptr || mask.Pixels == nullptr || mask.Width <= 0 || mask.Height <= 0)
        return;
    // Three bytes are the minimum because the height is the third byte of a relief pixel.
    if (area.Relief == nullptr || area.ReliefBytesPerPixel < 3 || area.Right <= area.Left ||
        area.Bottom <= area.Top || area.OpacityRow == nullptr)
        return;
    OpacityRow = area.OpacityRow;
    Smoothing = working->ImpastoSmoothing;
    // The percentage becomes a byte first, and that byte goes through the same opacity row as the
    // mask.
    Depth = OpacityRow[PercentToByte[working->ImpastoDepth]];
    const size_t size = static_cast<size_t>(mask.Width) * mask.Height;
    // The buffer is zeroed only when the mask size changes. Between dabs of equal size, bytes
    // outside the walked area keep their last heights, and ApplyNormals can read them as
    // neighbours.
    if (HeightWidth != mask.Width || HeightHeight != mask.Height) {
        HeightBuffer.assign(size, 0);
        HeightWidth = mask.Width;
        HeightHeight = mask.Height;
    }
    // The rules change the mask; the dab's mask may be the tip itself.
    WorkMask.assign(mask.Pixels, mask.Pixels + size);
    (this->*Rule)(WorkMask.data(), area);
    // This has to follow the rule: it measures the heights the rule just wrote and skips pixels
    // whose mask the rule left at 0.
    ApplyNormals(WorkMask.data(), area);
}

template <typename PixelRule>
void TCVPaintCoreImpasto::Walk(uint8_t* mask, TCVDabArea& area, PixelRule&& rule)
{
    const int32_t bpp = area.ReliefBytesPerPixel;
    const uint8_t* selection = SelectionActive ? area.Selection : nullptr;
    uint8_t* relief = area.Relief;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        // MaskX and MaskY give the place of the area's top left corner within the mask, which
        // matters when the dab is cut off at an edge.
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(area.MaskY + y - area.Top) * HeightWidth + area.MaskX;
        uint8_t* m = mask + row;
        uint8_t* b = HeightBuffer.data() + row;
        for (int32_t x = area.Left; x < area.Right; ++x, ++m, ++b, relief += bpp) {
            // The selection acts as a gate here: 0 clears the mask, any other value leaves it as
            // it is.
            if (selection != nullptr && *selection++ == 0)
                *m = 0;
            *m = OpacityRow[*m];
            rule(*m, relief, *b, x, y);
        }
    }
}

void TCVPaintCoreImpasto::UniformRule(uint8_t* mask, TCVDabArea& area)
{
    const uint8_t smoothing = Smoothing;
    Walk(mask, area, [smoothing](uint8_t& m, uint8_t* relief, uint8_t& b, int32_t, int32_t) {
        // The relief height rises first, so the smoothing term below works on the new total. With
        // smoothing 0 its table index is 0 whatever height is there, which leaves the buffer to
        // the mask.
        relief[2] = ImpastoUnion(relief[2], m);
        b = ImpastoUnion(m, Div255Table[smoothing * relief[2]]);
    });
}

void TCVPaintCoreImpasto::DeleteRule(uint8_t* mask, TCVDabArea& area)
{
    Walk(mask, area, [](uint8_t& m, uint8_t* relief, uint8_t& b, int32_t, int32_t) {
        // The stronger the mask, the less height remains: for height 200, mask 0 looks up 200 *
        // 256 and mask 255 only 200 * 1. The buffer takes what is left, so the normals follow the
        // lowered surface.
        relief[2] = Div255Table[relief[2] * (256 - m)];
        b = relief[2];
    });
}

void TCVPaintCoreImpasto::PaperRule(uint8_t* mask, TCVDabArea& area)
{
    const uint8_t smoothing = Smoothing;
    const int32_t width = area.Right - area.Left;
    std::vector<uint8_t> grain(static_cast<size_t>(width));
    // One less than the first row, so the first pixel fetches its grain; after that a row is
    // fetched once.
    int32_t grainRow = area.Top - 1;
    Walk(mask, area, [&](uint8_t& m, uint8_t* relief, uint8_t& b, int32_t x, int32_t y) {
        if (y != grainRow) {
            // The layer origin is added so the grain is looked up at a position independent of
            // where the layer starts.
            PaintCoreGrainRow(area.Left + LayerX, y + LayerY, width, grain.data());
            grainRow = y;
        }
        // The old height is worn down by the full mask before the grained mask is added, so new
        // paint replaces old rather than piling up. The grained m is written back to the mask and
        // so also weakens the normals.
        relief[2] = Div255Table[relief[2] * (256 - m)];
        m = Div255Table[m * grain[static_cast<size_t>(x - area.Left)]];
        relief[2] = ImpastoUnion(relief[2], m);
        b = ImpastoUnion(m, Div255Table[smoothing * relief[2]]);
    });
}

void TCVPaintCoreImpasto::SmearRule(uint8_t* mask, TCVDabArea& area)
{
    TCVPaintCoreSmear* smear = Core->GetSmear();
    const TCVSmearBuffer* source = smear != nullptr ? &smear->ReliefBuffer : nullptr;
    const int32_t bpp = area.ReliefBytesPerPixel;
    const bool usable = source != nullptr && !source->Pixels.empty() && source->BytesPerPixel == bpp;
    const int64_t count = usable ? static_cast<int64_t>(source->Width) * source->Height : 0;
    Walk(mask, area, [&](uint8_t& m, uint8_t* relief, uint8_t& b, int32_t x, int32_t y) {
        if (m > 0 && usable) {
            const int32_t f = y - area.Top + smear->MarginY;
            const int32_t column = smear->MarginX + x - area.Left;
            const int64_t i = column + static_cast<int64_t>(source->Width) * f;
            // The column is checked as well, so a jittered dab never reads
            // the next row's pixels.
            if (f >= 0 && f < source->Height && column >= 0 && column < source->Width && i >= 0 && i < count) {
                const uint8_t* s = source->Pixels.data() + i * bpp;
                // At m = 255 the index is 32385, about half of the table's range, so a dab pulls
                // the relief roughly halfway to the source. Normals and height are moved together.
                const int32_t w = Div255Table[m * 127];
                for (int k = 0; k < 3; ++k)
                    relief[k] = Div255Table[(s[k] - relief[k]) * w + relief[k] * 256];
            }
        }
        // A zero mask makes ApplyNormals skip the pixel, so the smeared normals are not
        // overwritten by measured ones.
        m = 0;
        b = 0;
    });
    // Capture comes after the walk, so this dab reads ReliefBuffer as it stood before the call. It
    // also runs when the buffer was not usable.
    if (smear != nullptr)
        smear->Capture(area);
}

void TCVPaintCoreImpasto::CopyRule(uint8_t* mask, TCVDabArea&)
{
    // Takes the raw mask as heights, without Walk, so neither selection nor opacity row applies
    // and the relief's height byte is untouched. ApplyToDab has already given both buffers the
    // same size.
    std::memcpy(HeightBuffer.data(), mask, HeightBuffer.size());
}

void TCVPaintCoreImpasto::ApplyNormals(const uint8_t* mask, TCVDabArea& area)
{
    const int32_t bpp = area.ReliefBytesPerPixel;
    const int32_t w = HeightWidth, h = HeightHeight;
    const uint8_t* heights = HeightBuffer.data();
    const float sign = static_cast<float>(Sign);
    // The kernels' offsets are -1..1: the clamped columns of each mask
    // column for the three offsets, made once per dab.
    const int32_t columns = area.Right - area.Left;
    // With MaskX 0 and w 10, column 0 stores 0, 0, 1: the border height is repeated instead of
    // reading outside the row.
    std::vector<int32_t> clampedColumns(static_cast<size_t>(columns) * 3);
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t d = -1; d <= 1; ++d)
            clampedColumns[static_cast<size_t>(i) * 3 + (d + 1)] = std::clamp(area.MaskX + i + d, 0, w - 1);
    // Local copies: the relief writes could alias the members.
    const std::array<TCVPaintCoreImpastoKernelItem, 6> kx = KernelX, ky = KernelY;
    const int32_t depth = Depth;
    uint8_t* relief = area.Relief;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const int32_t my = area.MaskY + y - area.Top;
        // Each kernel item's row, clamped.
        const uint8_t* rowX[6];
        const uint8_t* rowY[6];
        for (int k = 0; k < 6; ++k) {
            rowX[k] = heights + static_cast<std::ptrdiff_t>(std::clamp(my + kx[k].Dy, 0, h - 1)) * w;
            rowY[k] = heights + static_cast<std::ptrdiff_t>(std::clamp(my + ky[k].Dy, 0, h - 1)) * w;
        }
        const uint8_t* maskRow = mask + static_cast<std::ptrdiff_t>(my) * w + area.MaskX;
        for (int32_t i = 0; i < columns; ++i, relief += bpp) {
            const uint8_t m = maskRow[i];
            if (m == 0)
                continue;
            // Points at the middle of the three entries, so a Dx of -1, 0 or 1 can be used as the
            // index.
            const int32_t* column = &clampedColumns[static_cast<size_t>(i) * 3 + 1];
            // Summed over whole heights and scaled once: a flat buffer gives
            // exactly 0 (scaling each term leaves rounding residue).
            float gx = 0.0f, gy = 0.0f;
            for (int k = 0; k < 6; ++k) {
                gx += rowX[k][column[kx[k].Dx]] * kx[k].Weight;
                gy += rowY[k][column[ky[k].Dx]] * ky[k].Weight;
            }
            gx /= 255.0f;
            gy /= 255.0f;
            // A flat spot gives 0 and is stored as 128. A full step from 0 on the left to 255 on
            // the right gives gx = 4, which normalizes to about -0.97 and is stored as 4.
            float nx = -gx * sign, ny = -gy * sign;
            const float l = std::sqrt(nx * nx + ny * ny + 1.0f);
            if (l != 0.0f) {
                nx /= l;
                ny /= l;
            }
            // Mask 128 with depth 200 gives a weight of 100. Very faint products, such as 1 * 200,
            // shift down to 0 and leave the normal alone.
            const int32_t a = (m * depth) >> 8;
            if (a <= 0)
                continue;
            // Rounded half to even (the default rounding mode).
            const int32_t n0 = static_cast<int32_t>(std::lrintf((nx + 1.0f) * 127.5f));
            const int32_t n1 = static_cast<int32_t>(std::lrintf((ny + 1.0f) * 127.5f));
            if (a < 255) {
                relief[0] = Div255Table[a * n0 + (255 - a) * relief[0]];
                relief[1] = Div255Table[a * n1 + (255 - a) * relief[1]];
            } else {
                relief[0] = static_cast<uint8_t>(n0);
                relief[1] = static_cast<uint8_t>(n1);
            }
        }
    }
}
