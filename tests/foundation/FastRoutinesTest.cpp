/*
 * Checks fill and move routines and single-precision math helpers at their edges: overlap,
 * negative counts, saturation, signed zeros and extreme magnitudes. FastMaxInt and FastMove are
 * function pointers shared by the whole process. The last test points them at stubs and then calls
 * the Init functions, which must put the plain routines back for tests that run afterwards.
 */
#include "foundation/FastRoutines.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

TEST(FastMemory, FillCharSetsExactlyCountBytes)
{
    std::vector<uint8_t> buffer(16, 0xAA);
    // Bytes 2 to 6 change; the 0xAA on both sides shows a write outside the range.
    FastFillChar(buffer.data() + 2, 5, 0x11);
    for (size_t i = 0; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], (i >= 2 && i < 7) ? 0x11 : 0xAA) << i;
    FastFillChar(buffer.data(), 0, 0x22);
    FastFillChar(buffer.data(), -4, 0x22);
    EXPECT_EQ(buffer[0], 0xAA);
}

TEST(FastMemory, MoveHandlesOverlapInBothDirections)
{
    // Source below and above the destination, with counts around the four-byte steps.
    const int shifts[] = {1, 3, 4, 7, -1, -3, -4, -9};
    const int counts[] = {0, 1, 3, 4, 5, 17, 64, 1000};
    for (int shift : shifts) {
        for (int count : counts) {
            std::vector<uint8_t> buffer(1100);
            // The factor 7 is odd, so 256 neighbouring bytes all differ and a misplaced byte
            // shows.
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = static_cast<uint8_t>(i * 7 + 3);
            std::vector<uint8_t> expected = buffer;
            // Starting at 40 leaves room for the shifts: the lowest target begins at 31 and the
            // highest ends before 1047, inside the 1100 bytes.
            const size_t from = 40, to = static_cast<size_t>(40 + shift);
            // The expected result goes through a separate copy, so overlap cannot affect it.
            const std::vector<uint8_t> temp(expected.begin() + from, expected.begin() + from + count);
            std::copy(temp.begin(), temp.end(), expected.begin() + to);

            // The source comes first, the reverse of memmove.
            FastMove(buffer.data() + from, buffer.data() + to, count);
            EXPECT_EQ(buffer, expected) << "shift " << shift << " count " << count;
        }
    }
}

TEST(FastMemory, MoveIgnoresNegativeCountAndSameArea)
{
    std::vector<uint8_t> a = {1, 2, 3, 4}, b = {9, 9, 9, 9};
    FastMove(a.data(), b.data(), -1);
    EXPECT_EQ(b, (std::vector<uint8_t>{9, 9, 9, 9}));
    FastMove(a.data(), a.data(), 4);
    EXPECT_EQ(a, (std::vector<uint8_t>{1, 2, 3, 4}));
    FastMove(a.data(), b.data(), 4);
    EXPECT_EQ(b, a);
}

TEST(FastMath, IntegerAndSingleHelpers)
{
    EXPECT_EQ(FastMaxInt(-3, 2), 2);
    EXPECT_EQ(FastMinInt(-3, 2), -3);
    EXPECT_EQ(FastMaxSingle(1.5f, -2.0f), 1.5f);
    EXPECT_EQ(FastMinSingle(1.5f, -2.0f), -2.0f);
    // Equal values give the second argument (visible with signed zeros).
    EXPECT_TRUE(std::signbit(FastMaxSingle(0.0f, -0.0f)));
    // The two zeros compare equal, so only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(FastMinSingle(-0.0f, 0.0f)));

    struct RoundCase {
        float x;
        int32_t floor, ceil;
    };
    // 2147483648 is the first single above the 32-bit range, since INT32_MAX has no exact single;
    // a limit check must include it. NaN gives 0.
    const RoundCase rounds[] = {{-1.5f, -2, -1}, {2.0f, 2, 2}, {2.25f, 2, 3}, {-2.0f, -2, -2},
                                {-0.25f, -1, 0}, {0.0f, 0, 0},  {1e9f, 1000000000, 1000000000},
                                // outside the 32-bit range the result saturates, never flips sign
                                {3e9f, INT32_MAX, INT32_MAX}, {-3e9f, INT32_MIN, INT32_MIN},
                                {2147483648.0f, INT32_MAX, INT32_MAX}, {-2147483648.0f, INT32_MIN, INT32_MIN},
                                {INFINITY, INT32_MAX, INT32_MAX}, {-INFINITY, INT32_MIN, INT32_MIN},
                                {NAN, 0, 0}};
    for (const RoundCase& c : rounds) {
        EXPECT_EQ(FastFloor(c.x), c.floor) << c.x;
        EXPECT_EQ(FastCeil(c.x), c.ceil) << c.x;
    }

    struct ModCase {
        float x, y, expected;
    };
    // The remainder takes the sign of the dividend, as in std::fmod: -7 = 3 * -2 - 1 gives -1, not
    // 2.
    const ModCase mods[] = {{-7, 3, -1}, {7, 3, 1}, {7, -3, 1}, {-7, -3, -1}, {7.5f, 2, 1.5f}, {-0.5f, 2, -0.5f}};
    for (const ModCase& c : mods)
        EXPECT_FLOAT_EQ(FastFMod(c.x, c.y), c.expected) << c.x << " mod " << c.y;

    EXPECT_FLOAT_EQ(FastSqrt(2.25f), 1.5f);
    EXPECT_FLOAT_EQ(FastDegToRad(180), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(FastRadToDeg(std::numbers::pi_v<float> / 2), 90.0f);
}

TEST(FastMath, Vectors)
{
    TFloatVector v{3, 4};
    float length = 0;
    FastVectorLength(v, length);
    EXPECT_FLOAT_EQ(length, 5);
    EXPECT_FLOAT_EQ(FastDotXY(v, 2, -1), 2);
    EXPECT_FLOAT_EQ(FastDot(v, TFloatVector{-1, 0.5f}), -1);
    FastScaleVector(v, -2);
    EXPECT_FLOAT_EQ(v.X, -6);
    EXPECT_FLOAT_EQ(v.Y, -8);
    FastNormalizeVector(v);
    EXPECT_FLOAT_EQ(v.X, -0.6f);
    EXPECT_FLOAT_EQ(v.Y, -0.8f);
    // A zero length must not be divided by, so the vector stays as it is.
    TFloatVector zero{0, 0};
    FastNormalizeVector(zero);
    EXPECT_EQ(zero.X, 0.0f);
    EXPECT_EQ(zero.Y, 0.0f);
    EXPECT_FALSE(std::isnan(zero.X));
}

TEST(FastMath, AngleOfVector)
{
    struct Case {
        int32_t dx, dy;
        bool ok;
        float angle;
    };
    // Angles run from above 0 up to 360, so the positive x axis gives 360 and 0 is left for the
    // failed zero vector. 2147483647, -1 lies just below 360 and rounds up to it as a single. The
    // smallest integer has no positive counterpart in 32 bits, so its row covers taking absolute
    // values.
    const Case cases[] = {
        {1, 1, true, 45},      {-1, 1, true, 135},    {-1, -1, true, 225},  {1, -1, true, 315},
        {1, 0, true, 360},     {100, 0, true, 360},   {-1, 0, true, 180},   {0, 5, true, 90},
        {0, -5, true, 270},    {0, 0, false, 0},      {3, 4, true, 53.130102f},
        {-4, 3, true, 143.130102f}, {4, -3, true, 323.130102f},
        {2147483647, -1, true, 360}, {-2147483647 - 1, 1, true, 180},
    };
    for (const Case& c : cases) {
        // The zero vector must overwrite this -1 with 0 even though the call returns false.
        float angle = -1;
        EXPECT_EQ(FastAngleOfVector(c.dx, c.dy, angle), c.ok) << c.dx << "," << c.dy;
        EXPECT_NEAR(angle, c.angle, 1e-4) << c.dx << "," << c.dy;
        EXPECT_TRUE(!c.ok || (angle > 0 && angle <= 360));
    }
}

TEST(FastMath, PowerHypotAndArcs)
{
    struct PowerCase {
        float base, exponent, expected;
    };
    // The row 1.0001 to the power 100000 shows error that builds up over many multiplications. The
    // tolerance is relative, so an expected 0 must be met exactly.
    const PowerCase powers[] = {
        {2, -2, 0.25f}, {0, 0.5f, 0},  {2, 10, 1024}, {5, 0, 1},   {0, 0, 1},
        {-2, 3, -8},    {9, 0.5f, 3},  {2, 0.5f, std::numbers::sqrt2_v<float>}, {10, -3, 0.001f},
        {1.0001f, 100000, std::pow(1.0001f, 100000.0f)},
    };
    for (const PowerCase& c : powers)
        EXPECT_NEAR(FastPower(c.base, c.exponent), c.expected, std::fabs(c.expected) * 1e-5f)
            << c.base << " ^ " << c.exponent;
    EXPECT_TRUE(std::isnan(FastPower(-2, 0.5f)));

    EXPECT_FLOAT_EQ(FastHypot(3, 4), 5);
    EXPECT_FLOAT_EQ(FastHypot(-4, 3), 5);
    EXPECT_FLOAT_EQ(FastHypot(0, -7), 7);
    EXPECT_FLOAT_EQ(FastHypot(0, 0), 0);
    // The squares would overflow a single; the scaled form does not.
    EXPECT_FLOAT_EQ(FastHypot(3e30f, 4e30f), 5e30f);
    // Here the plain squares, near 1e-59, would underflow to 0.
    EXPECT_FLOAT_EQ(FastHypot(3e-30f, 4e-30f), 5e-30f);

    const float pi = std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(FastArcCos(1), 0);
    EXPECT_FLOAT_EQ(FastArcCos(0), pi / 2);
    EXPECT_FLOAT_EQ(FastArcCos(-1), pi);
    EXPECT_FLOAT_EQ(FastArcCos(0.5f), pi / 3);
    EXPECT_FLOAT_EQ(FastArcTan2(1, 0), pi / 2);
    EXPECT_FLOAT_EQ(FastArcTan2(0, -1), pi);
    // Results are signed radians: this direction gives -135 degrees, where FastAngleOfVector gives
    // 225.
    EXPECT_FLOAT_EQ(FastArcTan2(-1, -1), -3 * pi / 4);
}

namespace {
int32_t AlwaysSeven(int32_t, int32_t) { return 7; }
void NoMove(const void*, void*, int64_t) {}
} // namespace

TEST(FastRoutinePointers, InitRestoresThePlainRoutines)
{
    FastMaxInt = &AlwaysSeven;
    FastMove = &NoMove;
    EXPECT_EQ(FastMaxInt(1, 2), 7);
    InitFastMathRoutines();
    InitFastMemoryRoutines();
    // Running the math setup twice checks that a repeat changes nothing.
    InitFastMathRoutines();
    EXPECT_EQ(FastMaxInt(1, 2), 2);
    uint8_t a = 1, b = 0;
    // With NoMove still in place b would stay 0.
    FastMove(&a, &b, 1);
    EXPECT_EQ(b, 1);
}
