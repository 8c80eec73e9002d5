/*
 * Checks the fixed-point arithmetic, the pixel mixing and blend routines, and the random helpers
 * at their edge values. Blending goes through global pointers: InitBlendRoutines supplies the base
 * routines, then SelectBlendRoutines decides whether the current pointers keep a pixel's alpha.
 * Because those pointers are shared, tests that install routines finish by installing an empty
 * set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "engine/FGE_Composite.h"
#include "paintcore/RandomLib.h"

TEST(FixedMath, EdgeValues)
{
    EXPECT_EQ(0x4000, FixedMul(0x8000, 0x8000));
    EXPECT_EQ(-0x8000, FixedMul(-0x10000, 0x8000));
    EXPECT_EQ(-1, FixedMul(-1, 1));  // towards minus infinity
    // The product exceeds 32 bits before it is shifted back, so it needs a wider intermediate.
    EXPECT_EQ(0x7FFF0000, FixedMul(0x7FFF0000, 0x10000));

    // Exact halves go down, 1.5 to 1 and -1.5 to -2; the smallest step above 1.5 gives 2.
    EXPECT_EQ(1, FixedRound(0x18000));
    EXPECT_EQ(2, FixedRound(0x18001));
    EXPECT_EQ(-2, FixedRound(-0x18000));
    EXPECT_EQ(-1, FixedToInt(-1));

    EXPECT_EQ(21845, FixedDiv(1, 3));
    EXPECT_EQ(-21845, FixedDiv(-1, 3));
    EXPECT_EQ(0x8000, FixedDiv(1, 2));
    // Quotients that do not fit saturate, and division by zero follows the sign of the dividend,
    // with 0 / 0 giving 0.
    EXPECT_EQ(INT32_MAX, FixedDiv(0x7FFFFFFF, 1));
    EXPECT_EQ(INT32_MIN, FixedDiv(-5, 0));
    EXPECT_EQ(0, FixedDiv(0, 0));

    // The weight belongs to the first value: 0x10000 returns 10 and 0 returns 20.
    EXPECT_EQ(15 * 65536, FixedLerp(0x8000, 10 * 65536, 20 * 65536));
    EXPECT_EQ(20 * 65536, FixedLerp(0, 10 * 65536, 20 * 65536));
    EXPECT_EQ(10 * 65536, FixedLerp(0x10000, 10 * 65536, 20 * 65536));
}

namespace {

// Stand-in for the engine's bmBlend routine: writes the weight into every channel.
void MarkPixel32(const void*, void* destination, uint8_t weight)
{
    // Alpha is overwritten as well, so an alpha that survives proves the keeping variant preserved
    // it.
    std::memset(destination, weight, 4);
}

struct Pixel {
    uint8_t b, g, r, a;
};

bool Same(const Pixel& p, const Pixel& q)
{
    return p.b == q.b && p.g == q.g && p.r == q.r && p.a == q.a;
}

}  // namespace

TEST(LowLevel, MixPixel)
{
    InitBlendRoutines({});
    Pixel src{10, 20, 30, 0};
    Pixel dst{1, 2, 3, 4};
    // The source alpha is 0, so even full weight changes nothing.
    MixPixel32(&src, &dst, 255);
    EXPECT_TRUE(Same(dst, {1, 2, 3, 4}));

    Pixel white{255, 255, 255, 255};
    Pixel clear{0, 0, 0, 0};
    MixPixelOpaque32(&white, &clear, 255);
    EXPECT_EQ(0, std::memcmp(&clear, &white, 4));

    // Equal weights of two opaque pixels: each side counts half.
    Pixel a{200, 0, 100, 255};
    Pixel b{0, 200, 100, 255};
    MixPixel32(&a, &b, 127);
    // Weight 127 leaves 128 for the destination: 200 * 127 / 255 is 99.6, cut to 99, and 200 * 128
    // / 255 is 100.4, cut to 100.
    EXPECT_EQ(99, b.b);
    EXPECT_EQ(100, b.g);
    EXPECT_EQ(100, b.r);
    EXPECT_EQ(255, b.a);
}

TEST(LowLevel, AlphaKeepingVariantsLeaveTransparentPixelsAlone)
{
    TCVBaseBlendRoutines base;
    base.PaintColor32 = MarkPixel32;
    base.CompositePixel32 = MarkPixel32;
    InitBlendRoutines(base);

    uint8_t colour[4] = {9, 9, 9, 9};
    // Looping over the addresses of the pointers makes each call use whatever SelectBlendRoutines
    // installed last.
    for (TCVBlendPixelProc* proc : {&CurPaintColor32, &CurCompositePixel32}) {
        SelectBlendRoutines(true);
        Pixel transparent{5, 6, 7, 0};
        (*proc)(colour, &transparent, 77);
        EXPECT_TRUE(Same(transparent, {5, 6, 7, 0}));
        Pixel half{5, 6, 7, 128};
        (*proc)(colour, &half, 77);
        EXPECT_TRUE(Same(half, {77, 77, 77, 128}));

        SelectBlendRoutines(false);
        (*proc)(colour, &transparent, 77);
        EXPECT_TRUE(Same(transparent, {77, 77, 77, 77}));
    }
    // 3-byte routines that were never given stay harmless.
    uint8_t rgb[3] = {1, 2, 3};
    CurPaintColor24(colour, rgb, 255);
    EXPECT_EQ(1, rgb[0]);
    InitBlendRoutines({});
}

TEST(RandomLib, RangesAndRepeatability)
{
    RandomSeed(12345);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        int32_t v = RandomRangeInt(-3, 3);
        ASSERT_GE(v, -3);
        // The upper end is excluded, so -3 to 2 leaves the six values counted below.
        ASSERT_LT(v, 3);
        seen.insert(v);
        float f = RandomRangeFloat(0, 1);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 0.999f);
    }
    EXPECT_EQ(6u, seen.size());
    EXPECT_EQ(7, RandomRangeInt(7, 7));

    RandomSeed(99);
    int32_t first = Random(1000);
    RandomSeed(99);
    EXPECT_EQ(first, Random(1000));

    TCVIntRandomGenerator g(5, 8);
    for (int i = 0; i < 100; ++i) {
        int32_t v = g.Next();
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 8);
    }
    // RandomRangeInt differs here: its empty range returns the lower end.
    EXPECT_EQ(0, TCVIntRandomGenerator(4, 4).Next());  // an empty range gives 0, not Low
}

TEST(LowLevel, PaintCoreStartTakesTheEnginesBlendRoutines)
{
    InitCompositeTables();
    // Called without an argument it takes the engine's routines, whereas an empty set installs
    // harmless ones.
    InitBlendRoutines();
    SelectBlendRoutines(false);

    const uint8_t colour[3] = {10, 20, 200};
    Pixel opaque{0, 0, 0, 255};
    CurPaintColor32(colour, &opaque, 255);
    EXPECT_NEAR(10, opaque.b, 1);
    EXPECT_NEAR(20, opaque.g, 1);
    EXPECT_NEAR(200, opaque.r, 1);
    EXPECT_EQ(255, opaque.a);

    uint8_t rgb[3] = {0, 0, 0};
    CurPaintColor24(colour, rgb, 255);
    EXPECT_NEAR(200, rgb[2], 1);

    // Restore the harmless routines for the other tests.
    InitBlendRoutines({});
}
