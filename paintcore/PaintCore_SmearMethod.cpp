/*
 * Paints a dab by mixing pixels held in the core's smear buffer into the pixels under the tip.
 * CoverageDab fills an empty buffer from the layer, maps area columns to buffer columns through
 * the margins, and mixes either row by row or pixel by pixel, depending on the pixel depth and the
 * span routines available. The buffer is refilled only after the mixing, so what one dab leaves
 * behind becomes the source of the next.
 */
#include "paintcore/PaintCore_SmearMethod.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_Smear.h"

TCVPaintCoreSmearMethod::TCVPaintCoreSmearMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    // CoverageDab is a member template and so cannot be virtual; naming this class here is what
    // puts its version into the routine table.
    Routines = MakeCoverageRoutines<TCVPaintCoreSmearMethod>();
    SubmethodCount = 4;
}

void TCVPaintCoreSmearMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Verwischen"));
    Key = QStringLiteral("Smear");
}

uint32_t TCVPaintCoreSmearMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    // These bits are cleared whatever the category offers; bit 3 goes too for submethods 0 and 1,
    // so the result depends on the current Submethod.
    uint32_t result = categoryCapabilities & ~((1u << 4) | (1u << 5) | (1u << 7) | (1u << 12) | (1u << 21));
    if (Submethod == 0 || Submethod == 1)
        result &= ~(1u << 3);
    return result;
}

template <TCVCoverageRule Rule>
void TCVPaintCoreSmearMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                          TCVDabArea& area)
{
    TCVPaintCoreSmear* smear = Core->GetSmear();
    if (smear == nullptr || area.Right <= area.Left)
        return;
    // The buffer is empty at the first dab of a stroke. Capture can leave it empty when no layer
    // pixel lies under the tip, hence the second test below.
    if (smear->ColorBuffer.Pixels.empty())
        smear->Capture();
    const TCVSmearBuffer& buffer = smear->ColorBuffer;
    const int32_t bpp = area.BytesPerPixel;
    if (!buffer.Pixels.empty() && buffer.BytesPerPixel == bpp) {
        const int64_t count = static_cast<int64_t>(buffer.Width) * buffer.Height;
        // The source pixel at the area offsets (x, f), or null outside the buffer.
        const auto source = [&](int32_t x, int32_t f) -> const uint8_t* {
            const int32_t column = smear->MarginX + x;
            // The column needs its own test: one past the row's end would still give a valid
            // index, but in the next row. Rows moved out by MarginY are caught by the test on i.
            if (f >= buffer.Height || column < 0 || column >= buffer.Width)
                return nullptr;
            const int64_t i = column + static_cast<int64_t>(buffer.Width) * (f + smear->MarginY);
            if (i < 0 || i >= count)
                return nullptr;
            return buffer.Pixels.data() + i * bpp;
        };
        const uint8_t* opacity = area.OpacityRow;
        if (bpp == 4 ? SpansComposite32() : SpansPaintColor24()) {
            const int32_t width = area.Right - area.Left;
            // The area's columns the buffer holds, lo .. hi - 1.
            const int32_t lo = std::clamp(-smear->MarginX, 0, width);
            // With MarginX = -3, a buffer 10 wide and an area 20 wide, lo is 3 and hi is 13, so
            // area columns 3 to 12 read buffer columns 0 to 9.
            const int32_t hi = std::clamp(buffer.Width - smear->MarginX, 0, width);
            // On 4 bytes the source is composited at half the weight.
            const TCVWeightTable& weightTable = CachedWeights(opacity, -1, bpp == 4 ? 127 : 255);
            const bool keep = SpansKeepAlpha();
            TCVSpanRow<uint32_t> mixed(static_cast<size_t>(width));
            CoverageRowWalk<Rule>(*this, mask, category, area, bpp == 4, &weightTable,
                                  [&](uint8_t* pixels, int32_t* weights, int32_t f) {
                const uint8_t* s = lo < hi ? source(lo, f) : nullptr;
                if (s == nullptr)
                    return;
                if (bpp == 4) {
                    CompositeSpan32(s, pixels + 4 * lo, weights + lo, hi - lo, keep, true);
                    return;
                }
                // Half of the source over the pixel, painted in at the weight.
                for (int32_t x = lo; x < hi; ++x, s += 3) {
                    // The mix is made in a copy, because the pixel itself must stay unchanged
                    // until it is painted at the dab's weight.
                    uint8_t half[3] = {pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]};
                    BlendOpaqueOntoRGB(s, half, 127);
                    mixed[static_cast<size_t>(x)] = half[0] | (uint32_t(half[1]) << 8) | (uint32_t(half[2]) << 16);
                }
                PaintColorsSpan24(mixed.data() + lo, pixels + 3 * lo, weights + lo, hi - lo);
            });
        } else if (bpp == 3) {
            CoverageWalk<Rule>(*this, mask, category, area,
                               [&](uint8_t* pixel, uint8_t c, size_t, int32_t column, int32_t f) {
                const uint8_t* s = source(column, f);
                if (s == nullptr)
                    return;
                // Same two steps for a single pixel: x becomes the half-way mix, then the pixel
                // moves toward x by the opacity of its coverage.
                uint8_t x[3] = {pixel[0], pixel[1], pixel[2]};
                PaintColor24(s, x, 127);
                CurPaintColor24(x, pixel, opacity[c]);
            });
        } else {
            CoverageWalk<Rule>(*this, mask, category, area,
                               [&](uint8_t* pixel, uint8_t c, size_t, int32_t column, int32_t f) {
                const uint8_t* s = source(column, f);
                if (s == nullptr)
                    return;
                uint8_t x[4];
                std::memcpy(x, pixel, 4);
                CurCompositePixel32(s, x, Div255Table[opacity[c] * 127]);
                // A result with zero alpha is stored as four zero bytes, so no colour stays behind
                // in a fully transparent pixel.
                if (x[3] != 0)
                    std::memcpy(pixel, x, 4);
                else
                    std::memset(pixel, 0, 4);
            });
        }
    }
    // Must come after the walk, since it reads the pixels just painted.
    if (category.WorkingSettings->ImpastoDrawTo == 0)
        smear->Capture(area);
}
