/*
 * Paints by multiplying the paint colour into the pixels and blending that product in by coverage.
 * It builds on the cover method and swaps in its own dab routine through Routines. Each dab takes
 * either a route that handles whole rows with a weight table or one that goes pixel by pixel, for
 * 3-byte and 4-byte pixels alike. On 4-byte pixels the product also depends on the pixel's alpha.
 */
#include "paintcore/PaintCore_BuildUpMethod.h"

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"

TCVPaintCoreBuildUpMethod::TCVPaintCoreBuildUpMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    // CoverageDab is a template and so cannot be virtual; this table is what leads to this class's
    // version.
    Routines = MakeCoverageRoutines<TCVPaintCoreBuildUpMethod>();
}

// Only the caption goes through translation; Key stays the same in every language.
void TCVPaintCoreBuildUpMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Lasierend"));
    Key = QStringLiteral("Buildup");
}

// The rule is fixed at compile time, so the weight lambda settles on the working opacity or the
// opacity row without a choice per pixel. The row routes leave early, and the pixel walks below
// run only when no span routine applies.
template <TCVCoverageRule Rule>
void TCVPaintCoreBuildUpMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                            TCVDabArea& area)
{
    if (PaintColor == nullptr)
        return;
    const uint8_t* P = PaintColor;
    const uint8_t* opacity = area.OpacityRow;
    const uint8_t working = category.WorkingSettings->Opacity;
    const auto weight = [&](uint8_t c) { return Rule == crGrainyEdge ? working : opacity[c]; };
    if (area.BytesPerPixel == 4 ? SpansPaintColor32() : SpansPaintColor24()) {
        const int32_t width = area.Right - area.Left;
        const TCVWeightTable& weightTable = CoverageWeightTable<Rule>(*this, opacity, working);
        if (area.BytesPerPixel == 4) {
            const bool keep = SpansKeepAlpha();
            CoverageRowWalk<Rule>(*this, mask, category, area, true, &weightTable,
                                  [&](uint8_t* q, int32_t* weights, int32_t) {
                BuildUpSpan32(P, q, weights, width, keep);
            });
            return;
        }
        TCVSpanRow<uint32_t> products(static_cast<size_t>(width));
        CoverageRowWalk<Rule>(*this, mask, category, area, false, &weightTable,
                              [&](uint8_t* q, int32_t* weights, int32_t) {
            // Builds the row of products first, packed with channel 0 in the low byte, then blends
            // them in one call. Paint 128 on pixel 200 gives 100, and paint 255 leaves 200 as it
            // is. The loop moves q to the row's end, hence the step back afterwards.
            for (int32_t x = 0; x < width; ++x, q += 3)
                products[static_cast<size_t>(x)] = Div255Table[P[0] * q[0]] |
                                                   (uint32_t(Div255Table[P[1] * q[1]]) << 8) |
                                                   (uint32_t(Div255Table[P[2] * q[2]]) << 16);
            PaintColorsSpan24(products.data(), q - 3 * static_cast<std::ptrdiff_t>(width), weights, width);
        });
        return;
    }
    if (area.BytesPerPixel == 3) {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* q, uint8_t c, size_t) {
            const uint8_t x[3] = {Div255Table[P[0] * q[0]], Div255Table[P[1] * q[1]], Div255Table[P[2] * q[2]]};
            CurPaintColor24(x, q, weight(c));
        });
    } else {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* q, uint8_t c, size_t) {
            // Alpha and all three products are read before CurPaintColor32 gets the pixel. For
            // pixel 200 and paint 128 the colour is 128 at alpha 0, about 114 at alpha 128 and 100
            // at alpha 255.
            const uint8_t A = q[3];
            const uint8_t x[3] = {BuildUpChannel(q[0], P[0], A), BuildUpChannel(q[1], P[1], A),
                                  BuildUpChannel(q[2], P[2], A)};
            CurPaintColor32(x, q, weight(c));
        });
    }
}
