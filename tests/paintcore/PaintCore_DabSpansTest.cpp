#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "PaintCoreFakeCore.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_DabSpans.h"
#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_LowLevel.h"

namespace {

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
    const TFixed fractions[][2] = {{0x8000, 0},      {0, 0x8000},      {0x4000, 0xC000}, {1, 0xFFFF},
                                   {0xFFFF, 0xFFFF}, {0x1234, 0x9876}, {0xFFFF, 1}};
    std::mt19937 random(85);
    for (int32_t width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 250, 501}) {
        std::vector<uint8_t> up(static_cast<size_t>(width)), row(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) {
            // Runs of full coverage between random values.
            row[size_t(x)] = (x / 5) % 3 == 0 ? 255 : uint8_t(random());
            up[size_t(x)] = (x / 7) % 2 == 0 ? 255 : uint8_t(random());
        }
        for (const auto& f : fractions) {
            const TCVMaskShiftWeights w = WeightsFor(f[0], f[1]);
            for (bool withUp : {false, true}) {
                SCOPED_TRACE(::testing::Message() << width << " " << f[0] << "," << f[1] << " " << withUp);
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
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 150);
    EXPECT_EQ(out[2], 50);
}

// The vector colour span paints what the engine's colour-onto-pixel blend
// paints pixel by pixel, over opaque, clear and half-transparent pixels and
// weights that skip, are full or lie between.
TEST(DabSpans, ColourSpanMatchesTheEnginesPixelBlend)
{
    const TFGEPixelBlendProc engine = PixelBlendTable[pfRGB][pfRGBA][bmBlend];
    const uint8_t colour[3] = {12, 200, 77};
    std::mt19937 random(58);
    enum { opaque, clear, mixed, opaqueWithOneHalf };
    enum { full, skip, varied, fullWithSkips };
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
                    p[3] = alphas == opaque ? 255
                         : alphas == clear  ? 0
                         : alphas == mixed  ? (pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random()))
                                            : (i == count / 2 ? 128 : 255);
                    const int32_t v = int32_t(random() % 258) - 1;  // -1..256
                    weights[size_t(i)] = weightKind == full ? 255
                                       : weightKind == skip ? kSpanSkip
                                       : weightKind == varied ? (v > 255 ? 255 : v)
                                                              : (i % 5 == 2 ? kSpanSkip : 255);
                }
                std::vector<uint8_t> expected = pixels;
                for (int32_t i = 0; i < count; ++i)
                    if (weights[size_t(i)] != kSpanSkip)
                        engine(colour, &expected[size_t(i) * 4], uint8_t(weights[size_t(i)]));
                std::vector<uint8_t> scalar = pixels;
                PaintColorSpan32Scalar(colour, scalar.data(), weights.data(), count);
                ASSERT_EQ(expected, scalar);
                PaintColorSpan32(colour, pixels.data(), weights.data(), count);
                ASSERT_EQ(expected, pixels);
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
    TCVPaintCoreGenericCategory category(&other);
    std::mt19937 random(7);
    const int32_t mw = 41, mh = 23;
    std::vector<uint8_t> maskPixels(size_t(mw * mh));
    for (size_t i = 0; i < maskPixels.size(); ++i)
        maskPixels[i] = i % 9 < 4 ? 255 : i % 9 == 4 ? 0 : uint8_t(random());
    TCVTipBuffer mask;
    mask.View(maskPixels.data(), mw, mh);
    uint8_t opacity[256];
    for (int i = 0; i < 256; ++i)
        opacity[i] = uint8_t((i * 200 + 127) / 255);
    const TFGEPixelBlendProc engine = PixelBlendTable[pfRGB][pfRGBA][bmBlend];
    for (bool withSelection : {false, true}) {
        SCOPED_TRACE(withSelection);
        TCVDabArea area;
        area.Left = 0;
        area.Top = 0;
        area.Right = 37;
        area.Bottom = 20;
        area.MaskX = 3;
        area.MaskY = 2;
        const int32_t w = area.Right - area.Left, h = area.Bottom - area.Top;
        std::vector<uint8_t> pixels(size_t(w * h * 4));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 4 == 3 ? (i % 40 == 3 ? 90 : 255) : uint8_t(random());
        std::vector<uint8_t> selection(size_t(w * h));
        for (auto& s : selection)
            s = uint8_t(random() % 3 == 0 ? 0 : random());
        std::vector<uint8_t> expected = pixels;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t m = maskPixels[size_t((y + area.MaskY) * mw + x + area.MaskX)];
                const uint8_t s = withSelection ? selection[size_t(y * w + x)] : 255;
                if (m == 0 || s == 0)
                    continue;
                const uint8_t c = withSelection ? Div255Table[m * s] : m;
                engine(core.DabColor, &expected[size_t((y * w + x) * 4)], opacity[c]);
            }
        area.Pixels = pixels.data();
        area.BytesPerPixel = 4;
        area.OpacityRow = opacity;
        area.Selection = withSelection ? selection.data() : nullptr;
        method.SelectionActive = withSelection ? 1 : 0;
        method.CallDabRoutine(mask, category, area);
        EXPECT_EQ(expected, pixels);
    }
    InitBlendRoutines({});
}
