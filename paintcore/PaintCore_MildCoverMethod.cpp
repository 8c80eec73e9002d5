/*
 * Paints a dab by pulling each touched pixel toward a fixed target, the stroke-start pixel under
 * one coat of paint at the base opacity. CoverageDab reads the stroke-start pixels, derives a
 * weight for each coverage, then takes one of two row paths or a walk pixel by pixel. As the
 * target does not depend on the current pixel, overlapping dabs approach the same coat. The row
 * paths need the engine's own blend routines in place; the walk uses whichever routines are
 * current.
 */
#include "paintcore/PaintCore_MildCoverMethod.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"

TCVPaintCoreMildCoverMethod::TCVPaintCoreMildCoverMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    Routines = MakeCoverageRoutines<TCVPaintCoreMildCoverMethod>();
}

void TCVPaintCoreMildCoverMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Weich Deckend"));
    Key = QStringLiteral("Mild-Cover");
}

template <TCVCoverageRule Rule>
void TCVPaintCoreMildCoverMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                              TCVDabArea& area)
{
    if (PaintColor == nullptr || area.Right <= area.Left || area.Bottom <= area.Top)
        return;
    const int32_t bpp = area.BytesPerPixel;
    if (bpp != 3 && bpp != 4)
        return;
    // The stroke-start pixels of the area (zero where the layer had no tile).
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * bpp;
    std::vector<uint8_t>& start = StartPixels;
    // The buffer still holds the previous dab, so it must be zeroed first: areas without a tile
    // would otherwise show old pixels.
    start.assign(static_cast<size_t>(stride) * (area.Bottom - area.Top), 0);
    ReadOriginalRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1, start.data(), stride);

    const uint8_t base = PercentToByte[category.BaseSettings->Opacity];
    // The working opacity as a percentage of the base: 50 percent gives base 128, and a working
    // opacity of 64 then gives share 50, so coverage 200 weighs 100. A base of 0 gives share 0,
    // and nothing is painted.
    const uint8_t share = RatioTable[category.WorkingSettings->Opacity][base];
    const uint8_t* R = GetPercentRow(share);
    const uint8_t* P = PaintColor;
    const uint8_t edgeWeight = R[base];
    const auto weight = [&](uint8_t c) { return Rule == crGrainyEdge ? edgeWeight : R[c]; };
    const int32_t width = area.Right - area.Left;
    const TCVWeightTable& weightTable = CoverageWeightTable<Rule>(*this, R, edgeWeight);
    if (bpp == 4 && SpansPaintColor32() && SpansMix32()) {
        // Each row's coats are made in place over its stroke-start pixels.
        TCVSpanRow<int32_t> baseWeights(static_cast<size_t>(width));
        std::fill(baseWeights.data(), baseWeights.data() + width, int32_t(base));
        const bool keep = SpansKeepAlpha();
        CoverageRowWalk<Rule>(*this, mask, category, area, true, &weightTable,
                              [&](uint8_t* pixels, int32_t* weights, int32_t y) {
            // This overwrites the row's stroke-start pixels, so a row can be coated once only; the
            // next dab reads them again.
            uint8_t* coats = start.data() + static_cast<std::ptrdiff_t>(y) * stride;
            PaintColorSpan32(P, coats, baseWeights.data(), width, keep);
            MixSpan32(coats, pixels, weights, width);
        });
        return;
    }
    if (bpp == 3 && SpansPaintColor24()) {
        TCVSpanRow<uint32_t> coats(static_cast<size_t>(width));
        CoverageRowWalk<Rule>(*this, mask, category, area, false, &weightTable,
                              [&](uint8_t* pixels, int32_t* weights, int32_t y) {
            const uint8_t* s = start.data() + static_cast<std::ptrdiff_t>(y) * stride;
            for (int32_t x = 0; x < width; ++x, s += 3) {
                // Packs the coat with blue in the low byte. With base 128, paint 200 over 100
                // gives 38300 / 255, about 150.
                uint32_t coat = 0;
                for (int k = 0; k < 3; ++k)
                    coat |= uint32_t(Div255Table[base * P[k] + (255 - base) * s[k]]) << (8 * k);
                coats[static_cast<size_t>(x)] = coat;
            }
            PaintColorsSpan24(coats.data(), pixels, weights, width);
        });
        return;
    }
    if (bpp == 3) {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t index) {
            MildCoverPixel24(P, start.data() + index * 3, base, pixel, weight(c));
        });
    } else {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t index) {
            MildCoverPixel32(P, start.data() + index * 4, base, pixel, weight(c));
        });
    }
}
