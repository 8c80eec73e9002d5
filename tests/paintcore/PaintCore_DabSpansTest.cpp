/*
 * Compares the row routines that paint a dab with slower references: a vector form against its
 * scalar form, and both against a blend applied pixel by pixel. Test data comes from generators
 * with fixed seeds, so a failing row comes back on the next run. The references work on their own
 * copies of the start pixels, because the span routines paint in place. The opacity tables, the
 * selected blend routines and the tile worker count are state outside the tests: a test fills or
 * selects what it needs first, and those that change the worker count set it back to 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <tuple>
#include <utility>
#include <random>
#include <vector>

#include "PaintCoreFakeCore.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileWorkers.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_DabSpans.h"
#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"

namespace {

// Splits one mask pixel over four places by the 16.16 fractions of the shift: its own place, the
// left neighbour's share, the share of the row above, and that of the row above to the left. For
// fx = 0x8000 and fy = 0 the weights are 0x8000, 0x8000, 0 and 0.
TCVMaskShiftWeights WeightsFor(TFixed fx, TFixed fy)
{
    return {static_cast<uint32_t>(FixedMul(0x10000 - fx, 0x10000 - fy)),
            static_cast<uint32_t>(FixedMul(fx, 0x10000 - fy)), static_cast<uint32_t>(FixedMul(0x10000 - fx, fy)),
            static_cast<uint32_t>(FixedMul(fx, fy))};
}

}  // namespace

// The vector shift matches the scalar one at every width around the vector
// lengths, every kind of fraction, with and without a row above.
TEST(DabSpans, MaskShiftMatchesTheScalarRoutine)
{
    // Pure horizontal and pure vertical shifts leave two of the weights at 0, while 1 and 0xFFFF
    // push a weight to the very end of its range, where rounding differences between the two
    // routines would show first.
    const TFixed fractions[][2] = {{0x8000, 0},      {0, 0x8000},      {0x4000, 0xC000}, {1, 0xFFFF},
                                   {0xFFFF, 0xFFFF}, {0x1234, 0x9876}, {0xFFFF, 1}};
    std::mt19937 random(85);
    // The widths sit just below, at and just above 8, 16, 32 and 64, so the leftover pixels after
    // whole vectors are tested at both of their extremes.
    for (int32_t width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 250, 501}) {
        std::vector<uint8_t> up(static_cast<size_t>(width)), row(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            // Runs of full coverage between random values.
            row[size_t(x)] = (x / 5) % 3 == 0 ? 255 : uint8_t(random());
            // The full runs have another period than those in the row below, so full and random
            // values meet in all four pairings. Full below random is the last to appear, at x =
            // 49, so the widths from 63 up hold every pairing.
            up[size_t(x)] = (x / 7) % 2 == 0 ? 255 : uint8_t(random());
        }
        for (const auto& f : fractions) {
            const TCVMaskShiftWeights w = WeightsFor(f[0], f[1]);
            for (bool withUp : {false, true}) {
                SCOPED_TRACE(::testing::Message() << width << " " << f[0] << "," << f[1] << " " << withUp);
                // The two buffers start with different bytes, so a pixel that either routine fails
                // to write, or that both leave alone, breaks the comparison.
                std::vector<uint8_t> expected(size_t(width), 0xAB), actual(size_t(width), 0xCD);
                ShiftMaskRowScalar(row.data(), withUp ? up.data() : nullptr, expected.data(), width, w);
                ShiftMaskRow(row.data(), withUp ? up.data() : nullptr, actual.data(), width, w);
                ASSERT_EQ(expected, actual);
            }
        }
    }
    // Half a pixel to the right: half of each value and half of its left neighbour's.
    const uint8_t row[3] = {200, 100, 0};
    uint8_t out[3];
    ShiftMaskRow(row, nullptr, out, 3, WeightsFor(0x8000, 0));
    // Column 0 has no left neighbour, which counts as 0: 200/2 = 100. Then 100/2 + 200/2 = 150 and
    // 0/2 + 100/2 = 50. The width stays 3, so whatever moves past the right edge is dropped.
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 150);
    EXPECT_EQ(out[2], 50);
}

// The vector colour span paints what the engine's colour-onto-pixel blend
// paints pixel by pixel, over opaque, clear and half-transparent pixels and
// weights that skip, are full or lie between.
TEST(DabSpans, ColourSpanMatchesTheEnginesPixelBlend)
{
    InitOpacityTables();
    // The table is indexed by source format, target format and blend mode: a 3-byte colour onto a
    // 4-byte pixel. This routine is the reference for the whole test.
    const TFGEPixelBlendProc engine = PixelBlendTable[pfRGB][pfRGBA][bmBlend];
    const uint8_t colour[3] = {12, 200, 77};
    std::mt19937 random(58);
    enum { opaque, clear, mixed, opaqueWithOneHalf };
    enum { full, skip, varied, fullWithSkips };
    // A count of 0 must paint nothing, and the others leave a tail of different length behind the
    // vector blocks.
    for (int32_t count : {0, 1, 3, 7, 8, 9, 16, 17, 31, 33, 100}) {
        for (int alphas : {opaque, clear, mixed, opaqueWithOneHalf}) {
            for (int weightKind : {full, skip, varied, fullWithSkips}) {
                SCOPED_TRACE(::testing::Message() << count << " " << alphas << " " << weightKind);
                std::vector<uint8_t> pixels(size_t(count) * 4);
                std::vector<int32_t> weights(static_cast<size_t>(count));
                for (int32_t i = 0; i < count; ++i) {
                    uint8_t* p = &pixels[size_t(i) * 4];
                    for (int k = 0; k < 3; ++k)
                        p[k] = uint8_t(random());
                    const int pick = int(random() % 4);
                    // In the mixed kind about a quarter of the pixels are clear, a quarter opaque
                    // and the rest random. The last kind puts a single alpha of 128 in the middle
                    // of an opaque run, so a block that is nearly all opaque must still treat that
                    // one pixel differently.
                    p[3] = alphas == opaque ? 255
                         : alphas == clear  ? 0
                         : alphas == mixed  ? (pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random()))
                                            : (i == count / 2 ? 128 : 255);
                    // The draw gives -1 to 256, and 256 is cut to 255 below, so full weight turns
                    // up twice as often as any other value.
                    const int32_t v = int32_t(random() % 258) - 1;  // -1..256
                    // The last kind skips pixels 2, 7, 12 and so on, so a block of eight holds
                    // full and skipped pixels side by side.
                    weights[size_t(i)] = weightKind == full ? 255
                                       : weightKind == skip ? kSpanSkip
                                       : weightKind == varied ? (v > 255 ? 255 : v)
                                                              : (i % 5 == 2 ? kSpanSkip : 255);
                }
                std::vector<uint8_t> expected = pixels;
                // The skip mark has to be tested before the weight is narrowed to a byte, since a
                // byte can no longer tell the mark from a weight. A skipped pixel keeps its old
                // bytes, whereas weight 0 still goes through the blend.
                for (int32_t i = 0; i < count; ++i)
                    if (weights[size_t(i)] != kSpanSkip)
                        engine(colour, &expected[size_t(i) * 4], uint8_t(weights[size_t(i)]));
                std::vector<uint8_t> scalar = pixels;
                PaintColorSpan32Scalar(colour, scalar.data(), weights.data(), count);
                ASSERT_EQ(expected, scalar);
                // Copied before the next call paints over the pixels, so that the coverage check
                // below starts from unpainted ones.
                std::vector<uint8_t> fromCoverage = pixels;
                PaintColorSpan32(colour, pixels.data(), weights.data(), count);
                ASSERT_EQ(expected, pixels);

                // The same weights looked up by coverage byte.
                std::vector<uint8_t> coverage(static_cast<size_t>(count));
                // The table maps a coverage to itself except that 0 and 254 both mean skip. A
                // routine that tested the byte for 0, and not the weight it looked up, would
                // wrongly paint at 254.
                int32_t weightOf[256];
                for (int c = 0; c < 256; ++c)
                    weightOf[c] = c == 0 ? kSpanSkip : c == 255 ? 255 : c == 254 ? kSpanSkip : c;
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t w = weights[size_t(i)];
                    // Turns each weight back into a coverage byte. Skips alternate between the two
                    // skipping bytes 254 and 0, and weight 0 moves to 1 because byte 0 would skip.
                    coverage[size_t(i)] = uint8_t(w == kSpanSkip ? (i % 2 ? 0 : 254) : w == 0 ? 1 : w);
                    // Read back through the table, because the round trip can change a weight: 0
                    // has become 1, and a random 254 has become a skip. The reference must use the
                    // same weights as the coverage routine.
                    weights[size_t(i)] = weightOf[coverage[size_t(i)]];
                }
                // The scalar colour span was matched with the engine above, so it can now serve as
                // the reference for the coverage and product routines.
                expected = fromCoverage;
                PaintColorSpan32Scalar(colour, expected.data(), weights.data(), count);
                std::vector<uint8_t> scalarCoverage = fromCoverage;
                PaintCoverageSpan32Scalar(colour, scalarCoverage.data(), coverage.data(), weightOf, count);
                ASSERT_EQ(expected, scalarCoverage);
                PaintCoverageSpan32(colour, fromCoverage.data(), coverage.data(), weightOf, count);
                ASSERT_EQ(expected, fromCoverage);

                // Weights computed as the multiply table's row of an opacity.
                const int32_t op = int32_t(random() % 256);
                // Coverage 0 becomes a skip and not the weight 0 that the product would give,
                // which is the rule the product routines must follow without being handed a table.
                for (int32_t i = 0; i < count; ++i)
                    weights[size_t(i)] = coverage[size_t(i)] == 0 ? kSpanSkip
                                                                  : GetProductRow(uint8_t(op))[coverage[size_t(i)]];
                // The pixels were already painted by the vector span above. That does no harm
                // here, as the reference and both product routines start from the same copy.
                expected = pixels;
                PaintColorSpan32Scalar(colour, expected.data(), weights.data(), count);
                std::vector<uint8_t> product = pixels, productScalar = pixels;
                PaintProductSpan32Scalar(colour, productScalar.data(), coverage.data(), op, count);
                ASSERT_EQ(expected, productScalar);
                PaintProductSpan32(colour, product.data(), coverage.data(), op, count);
                ASSERT_EQ(expected, product);
            }
        }
    }
}

// The plain colour routine through the span path paints what the
// per-pixel loop paints, with the area's mask offset and a selection.
TEST(DabSpans, DabRoutineThroughSpansPaintsWhatThePixelLoopPaints)
{
    InitBlendRoutines();
    SelectBlendRoutines(false);
    FakePaintCore core;
    TCVPaintCoreGenericMethod method(&core);
    method.Register();
    FakePaintCore other;
    // The category gets a core of its own, while the reference below takes the dab colour from the
    // method's core. Reading the colour through the category would therefore consult another
    // object.
    TCVPaintCoreGenericCategory category(&other);
    std::mt19937 random(7);
    // Declared outside the loop, so its address stays the same from dab to dab while its contents
    // change: the multiplier is 174, then 200, then 280. Weights remembered by address alone would
    // be stale in the second pass.
    uint8_t opacity[256];
    for (const auto& [mw, mh, workers] : {std::tuple{41, 23, 1}, std::tuple{300, 270, 1}, std::tuple{300, 270, 5}}) {
    SCOPED_TRACE(::testing::Message() << mw << "x" << mh << " on " << workers);
    SetTileWorkerCount(workers);
    // Each pass another opacity in the same row: no weights of an earlier dab stay.
    for (int i = 0; i < 256; ++i)
        opacity[i] = uint8_t((i * (150 + 20 * workers + mw / 10) + 127) / 255);
    std::vector<uint8_t> maskPixels(size_t(mw * mh));
    for (size_t i = 0; i < maskPixels.size(); ++i)
        maskPixels[i] = i % 9 < 4 ? 255 : i % 9 == 4 ? 0 : uint8_t(random());
    // The buffer is pointed at the test's own mask bytes, which stay alive and keep their size for
    // the whole pass.
    TCVTipBuffer mask;
    mask.View(maskPixels.data(), mw, mh);
    const TFGEPixelBlendProc engine = PixelBlendTable[pfRGB][pfRGBA][bmBlend];
    for (bool withSelection : {false, true}) {
        SCOPED_TRACE(withSelection);
        // For the 41x23 mask the area is 37x20. With the offsets it reads mask columns 3 to 39 and
        // rows 2 to 21, which stays inside the mask, and a routine that ignored the offsets would
        // pick up other coverages.
        TCVDabArea area;
        area.Left = 0;
        area.Top = 0;
        area.Right = mw - 4;
        area.Bottom = mh - 3;
        area.MaskX = 3;
        area.MaskY = 2;
        const int32_t w = area.Right - area.Left, h = area.Bottom - area.Top;
        std::vector<uint8_t> pixels(size_t(w * h * 4));
        // Every tenth pixel from pixel 0 has alpha 90, every ninth from pixel 1 has alpha 0, and
        // the rest are opaque. Where both fall together, as at pixel 10, 90 wins.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 4 == 3 ? (i % 40 == 3 ? 90 : i % 36 == 7 ? 0 : 255) : uint8_t(random());
        std::vector<uint8_t> selection(size_t(w * h));
        for (auto& s : selection)
            s = uint8_t(random() % 3 == 0 ? 0 : random());
        std::vector<uint8_t> expected = pixels;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The mask is indexed with its own width mw, while pixels and selection use the
                // area's width w. Mixing up the two strides would shear the result.
                const uint8_t m = maskPixels[size_t((y + area.MaskY) * mw + x + area.MaskX)];
                const uint8_t s = withSelection ? selection[size_t(y * w + x)] : 255;
                // A zero in the mask or in the selection leaves the pixel untouched, whatever the
                // opacity row holds for 0.
                if (m == 0 || s == 0)
                    continue;
                // The selection scales the coverage before the opacity is looked up, not after.
                // Should the product come out as 0, the pixel still goes to the engine, with
                // opacity[0] = 127/255 = 0.
                const uint8_t c = withSelection ? Div255Table[m * s] : m;
                engine(core.DabColor, &expected[size_t((y * w + x) * 4)], opacity[c]);
            }
        // Handed over after the expected picture was copied and painted, because the routine
        // writes straight into this buffer.
        area.Pixels = pixels.data();
        area.BytesPerPixel = 4;
        area.OpacityRow = opacity;
        area.Selection = withSelection ? selection.data() : nullptr;
        // The method's flag and the area's selection pointer are switched together, so neither
        // pass runs with one set and the other not.
        method.SelectionActive = withSelection ? 1 : 0;
        method.CallDabRoutine(mask, category, area);
        EXPECT_EQ(expected, pixels);
    }
    }
    SetTileWorkerCount(0);
    InitBlendRoutines({});
}

// The computed weight is the multiply table's entry everywhere.
TEST(DabSpans, ProductWeightIsTheMultiplyTable)
{
    InitOpacityTables();
    // Compares all 65536 pairs. The argument orders differ: ProductWeight takes the coverage first
    // and the opacity second, whereas the table is addressed by opacity for the row and then by
    // coverage.
    for (int o = 0; o < 256; ++o)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(ProductWeight(c, o), GetProductRow(uint8_t(o))[c]) << o << " " << c;
}

// Bands cover every row once, whatever the size of the dab and the pool.
TEST(DabSpans, BandsCoverEveryRowOnce)
{
    for (int32_t workers : {1, 3, 0}) {
        SetTileWorkerCount(workers);
        // The sizes include a width one below another (127 and 128), a row count one above another
        // (32 and 33), and a dab without rows, which the callback must not report any row for.
        for (const auto& [width, rows] : {std::pair{5, 5}, std::pair{127, 400}, std::pair{128, 32}, std::pair{128, 33},
                                          std::pair{500, 500}, std::pair{500, 0}}) {
            SCOPED_TRACE(::testing::Message() << workers << " " << width << "x" << rows);
            // The counters are atomic because several bands may run at the same time. At least one
            // is made, so the vector is never empty when there are no rows.
            std::vector<std::atomic<int>> seen(static_cast<size_t>(std::max(rows, 1)));
            // A band is half open: it covers first up to but not including last. A gap between
            // bands leaves a counter at 0 and an overlap raises it to 2, so the check for exactly
            // 1 finds both.
            RunDabBands(width, rows, [&](int32_t first, int32_t last) {
                for (int32_t y = first; y < last; ++y)
                    seen[size_t(y)].fetch_add(1);
            });
            for (int32_t y = 0; y < rows; ++y)
                ASSERT_EQ(seen[size_t(y)].load(), 1) << y;
        }
    }
    SetTileWorkerCount(0);
}

// A wide mask shifted on the pool is the mask shifted row by row.
TEST(DabSpans, AWideMaskShiftedInBandsMatchesTheScalarRows)
{
    FakePaintCore core;
    core.Working.AntiAlias = 1;
    TCVPaintCoreGenericCategory category(&core);
    // The whole pixels, 10 and 7, must not influence the shift: only the low 16 bits count. 10.3 *
    // 65536 is cut to 675020, whose low 16 bits are 19660, the same as 0.3 * 65536 gives for the
    // reference.
    category.CurrentPoint.X = TFixed(10.3 * 65536.0);
    category.CurrentPoint.Y = TFixed(7.8 * 65536.0);
    const int32_t w = 301, h = 257;
    std::vector<uint8_t> source(size_t(w * h));
    std::mt19937 random(3);
    for (auto& v : source)
        v = uint8_t(random() % 3 == 0 ? 255 : random());
    std::vector<uint8_t> expected(source.size());
    const TCVMaskShiftWeights weights = WeightsFor(TFixed(0.3 * 65536.0) & 0xFFFF, TFixed(7.8 * 65536.0) & 0xFFFF);
    // Each expected row is computed from the unshifted source, including the row above it. The
    // first row has none and passes null.
    for (int32_t y = 0; y < h; ++y)
        ShiftMaskRowScalar(&source[size_t(y * w)], y > 0 ? &source[size_t((y - 1) * w)] : nullptr,
                           &expected[size_t(y * w)], w, weights);
    for (int32_t workers : {1, 4}) {
        SetTileWorkerCount(workers);
        TCVTipBuffer mask;
        mask.View(source.data(), w, h);
        // Both passes view the same source, so the second can match only if the first shift left
        // the source bytes unchanged. That matters with bands too, as the first row of a band
        // needs the unshifted row above it.
        ShiftDabMask(mask, category);
        ASSERT_EQ(mask.Width, w);
        EXPECT_EQ(expected, std::vector<uint8_t>(mask.Pixels, mask.Pixels + source.size())) << workers;
    }
    SetTileWorkerCount(0);
}

namespace {

// Pixels of every kind the spans branch on: opaque, clear, half transparent
// (one in an opaque run, or anywhere), and weights that skip, are full,
// lie between or mix the two.
enum TAlphas { aOpaque, aClear, aMixed, aOpaqueWithOneHalf };
enum TWeightKind { wFull, wSkip, wVaried, wFullWithSkips };

// The three arrays run in parallel, one entry to a pixel, with four bytes in Pixels. The count is
// taken from Weights by the test that uses the case.
struct TSpanCase {
    std::vector<uint8_t> Pixels;  // 4 bytes a pixel
    std::vector<int32_t> Weights;
    std::vector<uint32_t> Colours;
};

// Draws from the caller's generator, so the data depends on the order in which the cases are built
// as well as on the arguments.
TSpanCase MakeSpanCase(std::mt19937& random, int32_t count, int alphas, int weightKind)
{
    TSpanCase c;
    c.Pixels.resize(size_t(count) * 4);
    c.Weights.resize(size_t(count));
    c.Colours.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = &c.Pixels[size_t(i) * 4];
        for (int k = 0; k < 3; ++k)
            p[k] = uint8_t(random());
        const int pick = int(random() % 4);
        p[3] = alphas == aOpaque ? 255
             : alphas == aClear  ? 0
             : alphas == aMixed  ? (pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random()))
                                 : (i == count / 2 ? 128 : 255);
        const int32_t v = int32_t(random() % 258) - 1;  // -1..256
        c.Weights[size_t(i)] = weightKind == wFull ? 255
                             : weightKind == wSkip ? kSpanSkip
                             : weightKind == wVaried ? (v > 255 ? 255 : v)
                                                     : (i % 5 == 2 ? kSpanSkip : 255);
        // Colours at the ends of the range too; the top byte is not read.
        const int edge = int(random() % 4);
        // The colour spans unpack the low three bytes, but the mixing and compositing checks read
        // the same words as 4-byte pixels. On a little-endian machine 0xFF000000 is then opaque
        // black and 0x00FFFFFF is fully transparent white.
        c.Colours[size_t(i)] = edge == 0 ? 0xFF000000u : edge == 1 ? 0x00FFFFFFu : uint32_t(random());
    }
    return c;
}

// Every pair of weight 0..255 and alpha 0..255 once, colours random.
TSpanCase MakeEveryPairCase(std::mt19937& random)
{
    TSpanCase c = MakeSpanCase(random, 65536, aMixed, wVaried);
    // The low byte of i is the weight and the high byte the alpha: i = 0x80FF gives weight 255 on
    // alpha 128. The random weights, skips among them, are all overwritten, while the colours stay
    // random.
    for (int32_t i = 0; i < 65536; ++i) {
        c.Weights[size_t(i)] = i & 255;
        c.Pixels[size_t(i) * 4 + 3] = uint8_t(i >> 8);
    }
    return c;
}

// Drops every fourth byte, so the 3-byte spans start from the same colours as the 4-byte ones.
std::vector<uint8_t> ThreeBytes(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size(); i += 4)
        out.insert(out.end(), pixels.begin() + std::ptrdiff_t(i), pixels.begin() + std::ptrdiff_t(i) + 3);
    return out;
}

}  // namespace

// Every span routine paints what the per-pixel routine the methods called
// before painted (the engine's blends as the stroke selects them, with and
// without the transparency lock), in its vector and its scalar form: widths
// around the vector lengths and beyond a chunk of 3-byte pixels, every kind
// of alpha and weight, and every pair of weight and alpha once.
TEST(DabSpans, SpansPaintWhatThePerPixelRoutinesPaint)
{
    InitOpacityTables();
    InitBlendRoutines();
    const uint8_t colour[3] = {12, 200, 77};
    std::mt19937 random(8585);
    std::vector<std::tuple<int32_t, int, int>> cases;
    for (int32_t count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 300})
        for (int alphas : {aOpaque, aClear, aMixed, aOpaqueWithOneHalf})
            for (int weightKind : {wFull, wSkip, wVaried, wFullWithSkips})
                cases.emplace_back(count, alphas, weightKind);
    // The negative count is a marker, not a length. It selects the 65536-pixel case below, after
    // the 240 ordinary combinations.
    cases.emplace_back(-1, 0, 0);  // every pair
    for (const auto& [count, alphas, weightKind] : cases) {
        const TSpanCase c = count < 0 ? MakeEveryPairCase(random) : MakeSpanCase(random, count, alphas, weightKind);
        // Taken from the case and not from count, which is -1 for the case with every pair.
        const int32_t n = int32_t(c.Weights.size());
        const int32_t* w = c.Weights.data();
        for (bool keep : {false, true}) {
            SCOPED_TRACE(::testing::Message() << n << " alphas " << alphas << " weights " << weightKind << " keep "
                                              << keep);
            // The per-pixel routines get the lock from this selection, while the spans get it as
            // their keep argument. Selecting must come before any expected picture is computed, or
            // the two sides would follow different rules.
            SelectBlendRoutines(keep);
            // The routines each span stands for, pixel by pixel.
            const auto perPixel = [&](auto paint) {
                // Works on a copy of the start pixels and never calls paint for a skipped pixel.
                // The index is passed along so that a reference can fetch the pixel's own colour.
                std::vector<uint8_t> out = c.Pixels;
                for (int32_t i = 0; i < n; ++i)
                    if (w[i] != kSpanSkip)
                        paint(&out[size_t(i) * 4], i, uint8_t(w[i]));
                return out;
            };
            const auto unpack = [&](int32_t i, uint8_t* rgb) {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = uint8_t(c.Colours[size_t(i)] >> (8 * k));
            };
            const auto check = [&](const char* name, const std::vector<uint8_t>& expected, auto span) {
                SCOPED_TRACE(name);
                for (int pass = 0; pass < 2; ++pass) {
                    // The size of the expected picture tells 3-byte from 4-byte targets. Each pass
                    // takes a new copy, so the scalar form does not paint over the vector form's
                    // result.
                    std::vector<uint8_t> out = expected.size() == c.Pixels.size() ? c.Pixels : ThreeBytes(c.Pixels);
                    span(out.data(), pass == 0);
                    // A fatal assertion inside the lambda leaves just the lambda, so the remaining
                    // span routines are still checked after one has failed.
                    ASSERT_EQ(expected, out) << (pass == 0 ? "vector" : "scalar");
                }
            };

            check("colour", perPixel([&](uint8_t* p, int32_t, uint8_t o) { CurPaintColor32(colour, p, o); }),
                  [&](uint8_t* p, bool vec) {
                      (vec ? PaintColorSpan32 : PaintColorSpan32Scalar)(colour, p, w, n, keep);
                  });
            check("colours", perPixel([&](uint8_t* p, int32_t i, uint8_t o) {
                      uint8_t rgb[3];
                      unpack(i, rgb);
                      CurPaintColor32(rgb, p, o);
                  }),
                  [&](uint8_t* p, bool vec) {
                      (vec ? PaintColorsSpan32 : PaintColorsSpan32Scalar)(c.Colours.data(), p, w, n, keep);
                  });
            check("build-up", perPixel([&](uint8_t* q, int32_t, uint8_t o) {
                      // All three channels are worked out from the old pixel and its alpha before
                      // the paint routine writes to it.
                      const uint8_t x[3] = {BuildUpChannel(q[0], colour[0], q[3]),
                                            BuildUpChannel(q[1], colour[1], q[3]),
                                            BuildUpChannel(q[2], colour[2], q[3])};
                      CurPaintColor32(x, q, o);
                  }),
                  [&](uint8_t* p, bool vec) { (vec ? BuildUpSpan32 : BuildUpSpan32Scalar)(colour, p, w, n, keep); });
            // The coats of the mild cover are mixed in whatever the lock.
            check("mix", perPixel([&](uint8_t* p, int32_t i, uint8_t o) {
                      // All four bytes are copied, so the source's alpha takes part in the mix.
                      // MixSpan32 has no keep argument, and the result must be the same in both
                      // passes of the loop.
                      uint8_t s[4];
                      std::memcpy(s, &c.Colours[size_t(i)], 4);
                      MixPixel32(s, p, o);
                  }),
                  [&](uint8_t* p, bool vec) {
                      const auto* s = reinterpret_cast<const uint8_t*>(c.Colours.data());
                      (vec ? MixSpan32 : MixSpan32Scalar)(s, p, w, n);
                  });
            // Source pixels composited, by themselves and as the smear does it.
            const auto* sources = reinterpret_cast<const uint8_t*>(c.Colours.data());
            for (bool clearEmpty : {false, true}) {
                check(clearEmpty ? "smear" : "composite", perPixel([&](uint8_t* p, int32_t i, uint8_t o) {
                          CurCompositePixel32(sources + 4 * i, p, o);
                          // A painted pixel that ends with alpha 0 loses its colour as well. A
                          // skipped pixel never gets here, so a clear one keeps its colour bytes
                          // even when clearEmpty is set.
                          if (clearEmpty && p[3] == 0)
                              std::memset(p, 0, 4);
                      }),
                      [&](uint8_t* p, bool vec) {
                          (vec ? CompositeSpan32 : CompositeSpan32Scalar)(sources, p, w, n, keep, clearEmpty);
                      });
            }
            // The spans below take no keep argument, so they are checked once, in the unlocked
            // pass.
            if (keep)
                continue;
            // The eraser takes alpha away whatever the lock.
            check("erase", perPixel([&](uint8_t* p, int32_t, uint8_t o) {
                      // The weight is the share taken away: 128 on alpha 255 leaves 127 * 255 /
                      // 255 = 127, and 255 leaves nothing. When no alpha remains the colour is
                      // zeroed too, even at weight 0 on a pixel that was clear already.
                      const uint8_t alpha = Div255Table[(255 - o) * p[3]];
                      if (alpha == 0)
                          std::memset(p, 0, 4);
                      else
                          p[3] = alpha;
                  }),
                  [&](uint8_t* p, bool vec) { (vec ? EraseAlphaSpan32 : EraseAlphaSpan32Scalar)(p, w, n); });
            // 3-byte pixels.
            std::vector<uint8_t> rgb = ThreeBytes(c.Pixels), rgbColours = rgb;
            // perPixel steps four bytes at a time, so the 3-byte references need a loop of their
            // own. It paints the fixed colour and the pixel's own colour into separate buffers.
            for (int32_t i = 0; i < n; ++i)
                if (w[i] != kSpanSkip) {
                    uint8_t own[3];
                    unpack(i, own);
                    CurPaintColor24(colour, &rgb[size_t(i) * 3], uint8_t(w[i]));
                    CurPaintColor24(own, &rgbColours[size_t(i) * 3], uint8_t(w[i]));
                }
            check("colour 3 bytes", rgb, [&](uint8_t* p, bool vec) {
                (vec ? PaintColorSpan24 : PaintColorSpan24Scalar)(colour, p, w, n);
            });
            check("colours 3 bytes", rgbColours, [&](uint8_t* p, bool vec) {
                (vec ? PaintColorsSpan24 : PaintColorsSpan24Scalar)(c.Colours.data(), p, w, n);
            });
        }
    }
    InitBlendRoutines({});
}

// Coverage rows become weight rows through a table, in vectors as one by
// one: mask bytes (0 skipping) and coverages (kSpanSkip staying).
TEST(DabSpans, WeightRowsMatchTheTableLookedUpPixelByPixel)
{
    std::mt19937 random(4242);
    // A table of any weights (looked up), and the multiply table's rows
    // (computed).
    TCVWeightTable any;
    for (int c = 0; c < 256; ++c)
        any.Of[c] = c % 7 == 3 ? kSpanSkip : int32_t(random() % 256);
    // Has to run after Of is filled, since it examines the entries. Product stays -1 for a table
    // that no single opacity explains, and otherwise holds that opacity.
    any.FindProduct();
    ASSERT_EQ(-1, any.Product);
    std::vector<std::pair<TCVWeightTable, int32_t>> tables = {{any, -1}};
    for (int32_t o : {0, 1, 128, 200, 255}) {
        TCVWeightTable product;
        for (int c = 0; c < 256; ++c)
            product.Of[c] = ProductWeight(c, o);
        product.FindProduct();
        tables.emplace_back(product, o);
    }
    for (int32_t count : {0, 1, 3, 4, 5, 7, 8, 9, 16, 17, 31, 33, 300})
    for (const auto& [table, product] : tables) {
        SCOPED_TRACE(::testing::Message() << count << " product " << product);
        ASSERT_EQ(product, table.Product);
        const int32_t* weightOf = table.Of;
        // One element more than the count serves as a guard behind the row, and it keeps the
        // vectors from being empty when the count is 0.
        std::vector<uint8_t> mask(size_t(count) + 1);
        std::vector<int32_t> coverage(size_t(count) + 1);
        for (int32_t i = 0; i < count; ++i) {
            mask[size_t(i)] = i % 5 == 1 ? 0 : i % 5 == 2 ? 255 : uint8_t(random());
            coverage[size_t(i)] = i % 4 == 1 ? kSpanSkip : int32_t(random() % 256);
        }
        // The last 77 is never part of the expected row, so a vector store that runs past the end
        // changes it and fails the comparison.
        std::vector<int32_t> expected(size_t(count) + 1, 77), actual = expected;
        // Mask byte 0 skips whatever the table holds for 0. A product table holds weight 0 there,
        // so copying the table's entry would give a different row.
        for (int32_t i = 0; i < count; ++i)
            expected[size_t(i)] = mask[size_t(i)] == 0 ? kSpanSkip : weightOf[mask[size_t(i)]];
        MaskWeightsRow(mask.data(), table, actual.data(), count);
        EXPECT_EQ(expected, actual);
        actual.assign(actual.size(), 77);
        MaskWeightsRowScalar(mask.data(), table, actual.data(), count);
        EXPECT_EQ(expected, actual);

        // Unlike a mask byte, a coverage of 0 is looked up like any other. The skip mark must be
        // tested first, because it is no index into the table.
        for (int32_t i = 0; i < count; ++i)
            expected[size_t(i)] = coverage[size_t(i)] == kSpanSkip ? kSpanSkip : weightOf[coverage[size_t(i)]];
        // The conversion works in place, so the guard is the coverage's own last element and not
        // 77.
        expected[size_t(count)] = coverage[size_t(count)];
        actual = coverage;
        CoverageWeightsRow(actual.data(), table, count);
        EXPECT_EQ(expected, actual);
        actual = coverage;
        CoverageWeightsRowScalar(actual.data(), table, count);
        EXPECT_EQ(expected, actual);
    }
}

// The coverage of a row under every rule, in vectors as one by one: every
// working grain from none to full, with and without a selection, the mask
// written back or not.
TEST(DabSpans, CoverageRowsMatchTheRulesPixelByPixel)
{
    InitOpacityTables();
    const int32_t* hardTable = GrainyHardTable();
    // Ties the combined table to the two it replaces, for all 256 values, before the rows below
    // rely on it.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(Times35Table[ContrastRamp[v]], hardTable[v]) << v;
    std::mt19937 random(1313);
    for (int32_t count : {1, 3, 4, 7, 8, 9, 17, 33, 300}) {
        std::vector<uint8_t> mask(static_cast<size_t>(count)), selection(mask.size()), grain(mask.size());
        for (int32_t i = 0; i < count; ++i) {
            // The periods 6, 5 and 7 differ, so on longer rows empty and full mask bytes meet
            // empty and full grain and unselected pixels in changing combinations.
            mask[size_t(i)] = i % 6 == 1 ? 0 : i % 6 == 2 ? 255 : uint8_t(random());
            selection[size_t(i)] = i % 5 == 3 ? 0 : uint8_t(random());
            grain[size_t(i)] = i % 7 == 0 ? 255 : i % 7 == 1 ? 0 : uint8_t(random());
        }
        for (uint8_t r : {crPlain, crGrainyFlat, crGrainySoft, crGrainyEdge, crGrainyHard})
            for (int g : {0, 1, 77, 128, 254, 255})
                for (bool withSelection : {false, true})
                    for (bool writeMask : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << count << " rule " << int(r) << " grain " << g << " "
                                                          << withSelection << writeMask);
                        // The threshold is derived from the same grain value that the rule
                        // carries, so the two always agree within a rule.
                        const TCVCoverageRowRule rule{r, uint8_t(g), CoverageRules::GrainyHardThreshold(uint8_t(g)),
                                                      hardTable};
                        std::vector<int32_t> coverage[2];
                        std::vector<uint8_t> written[2];
                        // Index 0 holds the scalar result and index 1 the vector one. The
                        // write-back goes to a copy, so the second run reads the same mask as the
                        // first, and a null pointer turns the write-back off.
                        for (int vec = 0; vec < 2; ++vec) {
                            coverage[vec].assign(size_t(count), 99);
                            written[vec] = mask;
                            const auto row = vec ? CoverageRow : CoverageRowScalar;
                            row(rule, mask.data(), withSelection ? selection.data() : nullptr, grain.data(),
                                writeMask ? written[vec].data() : nullptr, coverage[vec].data(), count);
                        }
                        ASSERT_EQ(coverage[0], coverage[1]);
                        ASSERT_EQ(written[0], written[1]);
                    }
    }
}
