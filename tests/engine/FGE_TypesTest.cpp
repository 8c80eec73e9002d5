/*
 * Pins down the basic arithmetic, clipping and colour helpers by fixed input and output pairs.
 * Most cases sit on an edge: exact halves, negative values, overflow, a zero divisor, NaN, or a
 * line that misses the rectangle. The last test calls routines that are reached through hooks,
 * which InitFastRoutineHooks sets up first.
 */
#include "engine/FGE_Types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(FGETypes, BlendModeOrdinalsAreStable)
{
    // The numeric values are checked, not just the order, so inserting a mode in the middle shows
    // up here.
    EXPECT_EQ(bmRaw, 0);
    EXPECT_EQ(bmBlend, 1);
    EXPECT_EQ(bmSubstractive, 27);
    EXPECT_EQ(bmLuminance, 31);
    EXPECT_EQ(bmBlendPreMult, 32);
    EXPECT_EQ(bmCustom, 33);
    EXPECT_EQ(sizeof(TFGEBlendMode), 1u);
}

TEST(FGETypes, FormatBytesPerPixelIgnoresBit7)
{
    const int expected[] = {0, 1, 3, 4, 3, 0, 0};
    for (uint32_t code = 0; code < 7; ++code) {
        EXPECT_EQ(FormatBytesPerPixel(code), expected[code]) << code;
        EXPECT_EQ(FormatBytesPerPixel(code | 0x80), expected[code]) << code;
    }
    // 131 is 0x80 + 3, so it counts as code 3.
    EXPECT_EQ(FormatBytesPerPixel(131), 4);
}

TEST(FGETypes, FixedPointRounding)
{
    // Adding 0x7FFF before the shift sends an exact half down: 0x18000 becomes 0x1FFFF and gives
    // 1, while 0x18001 reaches 0x20000 and gives 2.
    EXPECT_EQ(FixedRound(0x8000), 0);
    EXPECT_EQ(FixedRound(0x18000), 1);
    EXPECT_EQ(FixedRound(0x18001), 2);
    EXPECT_EQ(FixedRound(-0x8000), -1);  // (-0x8000 + 0x7FFF) >> 16
    EXPECT_EQ(FixedToInt(-1), -1);
    // The quotient has 16 fraction bits: 1 / 2 is 0.5 * 65536 = 0x8000.
    EXPECT_EQ(EngineFixedDiv(1, 2), 0x8000);
    EXPECT_EQ(EngineFixedDiv(-3, 2), -0x18000);
    // These round towards minus infinity; the C++ division -1 / 16 would give 0.
    EXPECT_EQ(DivBy16(-1), -1);
    EXPECT_EQ(DivBy256(-256), -1);
    EXPECT_EQ(DivBy4096(8191), 1);
}

TEST(FGETypes, MulDivRound)
{
    // r is a * b / c with halves away from zero, so 7.5 becomes 8 and -7.5 becomes -8. A zero
    // divisor or a result too large gives -1, which looks the same as a genuine -1. The smallest
    // int32 divided by 1 also gives -1, because its magnitude 2^31 exceeds 31 bits.
    struct Case { int32_t a, b, c, r; };
    const Case cases[] = {
        {5, 3, 2, 8}, {-5, 3, 2, -8}, {5, -3, -2, 8}, {1, 1, 0, -1}, {7, 1, 2, 4},
        {6, 1, 4, 2},  // 1.5 rounds away from zero
        {5, 1, 4, 1}, {0x40000000, 4, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {std::numeric_limits<int32_t>::min(), 1, 2, -0x40000000},
        // Quotients beyond 31 bits whose product's high half is still small.
        {65535, 65535, 1, -1}, {-65535, 65535, 1, -1}, {0x40000000, 2, 1, -1},
        {std::numeric_limits<int32_t>::min(), 1, 1, -1}, {0x7FFFFFFF, 1, 1, 0x7FFFFFFF},
        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {0x7FFFFFFF, 3, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST(FGETypes, PowerSingle)
{
    // Whole exponents must be exact, also for a negative base; the fractional exponent is allowed
    // a small error.
    EXPECT_EQ(PowerSingle(2.0f, 3.0f), 8.0f);
    EXPECT_EQ(PowerSingle(2.0f, -2.0f), 0.25f);
    EXPECT_EQ(PowerSingle(-3.0f, 3.0f), -27.0f);
    EXPECT_EQ(PowerSingle(5.0f, 0.0f), 1.0f);
    EXPECT_EQ(PowerSingle(0.0f, 2.5f), 0.0f);
    EXPECT_NEAR(PowerSingle(4.0f, 0.5f), 2.0f, 1e-6f);
}

TEST(FGETypes, ClipLineToRect)
{
    struct Case {
        int32_t x1, y1, x2, y2;
        bool result;
        int32_t ex1, ey1, ex2, ey2;
    };
    const Case cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 9, 5},
        {-10, 1, -5, 8, false, -10, 1, -5, 8},   // both left
        {2, 3, 4, 5, true, 2, 3, 4, 5},          // inside
        {5, -10, 5, 20, true, 5, 0, 5, 9},       // vertical through
        {-9, -9, 18, 18, true, 0, 0, 9, 9},      // diagonal through corners
        {3, 20, 30, 40, false, 3, 20, 30, 40},   // both below
    };
    for (const auto& c : cases) {
        // The clip changes its arguments in place, so copies are passed. A rejected line must come
        // back with its endpoints unchanged.
        int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(ClipLineToRect(x1, y1, x2, y2, 0, 0, 9, 9), c.result);
        EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({c.ex1, c.ey1, c.ex2, c.ey2}))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(FGETypes, ClampsAndColours)
{
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(77), 77);
    EXPECT_EQ(EngineClampSingle(0.f, 1.f, 2.f), 1.f);
    EXPECT_EQ(EngineClampSingle(0.f, 1.f, -2.f), 0.f);
    // NaN fails every comparison, and the result must still be a usable number: the lower limit.
    EXPECT_EQ(EngineClampSingle(0.f, 1.f, std::nanf("")), 0.f);
    EXPECT_EQ(EngineClampSingle(0.f, 1.f, 0.5f), 0.5f);

    EXPECT_EQ(PackARGB(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(OpaqueColor(0x00123456u), 0xFF123456u);
    // Red and blue swap places and the top byte is cleared.
    EXPECT_EQ(ColorRefToRGB(0xAABBCCDDu), 0x00DDCCBBu);
    EXPECT_EQ(ColorToARGB(0x00112233), 0xFF332211u);  // class-library packing: red low
    // A system colour resolves to an opaque value (button face is never black).
    const TFGEColor face = ColorToARGB(static_cast<int32_t>(0x8000000F));
    EXPECT_EQ(face >> 24, 0xFFu);
    EXPECT_NE(face & 0xFFFFFF, 0u);
}

TEST(FGETypes, RoutinePointerDefaults)
{
    InitFastRoutineHooks();
    uint32_t buf[4] = {1, 2, 3, 4};
    // A negative count writes nothing.
    EngineFill32(buf, -1, 9);
    EXPECT_EQ(buf[0], 1u);
    EngineFill32(buf, 3, 9);
    EXPECT_EQ(buf[2], 9u);
    EXPECT_EQ(buf[3], 4u);
    // The source comes first and the size is in bytes. The buffer holds 9, 9, 9, 4 before the
    // move; with the arguments swapped the last element would stay 4.
    EngineMove(buf, buf + 1, 3 * sizeof(uint32_t));  // overlapping
    EXPECT_EQ(buf[3], 9u);
    EXPECT_EQ(buf[1], 9u);
    EXPECT_EQ(EngineFloor(-1.5f), -2);
    EXPECT_EQ(EngineFloor(2.0f), 2);
    EXPECT_EQ(EngineCeil(1.25f), 2);
    EXPECT_EQ(EngineCeil(-1.25f), -1);
    EXPECT_EQ(EngineMaxInt(-3, 2), 2);
    EXPECT_EQ(EngineMinInt(-3, 2), -3);
    // Perpendicular vectors give 100 and parallel unit vectors 200, which fits 100 + 100 * dot.
    EXPECT_EQ(EngineLightDot({0.f, 0.f}, {1.f, 0.f}), 100.f);
    EXPECT_EQ(EngineLightDot({1.f, 0.f}, {1.f, 0.f}), 200.f);
}
