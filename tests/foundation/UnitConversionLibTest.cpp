/*
 * Checks the pixel, length, byte and time conversions against tables of worked values. The two
 * pixel directions differ: converting to units replaces a resolution of zero or less with 72,
 * while converting to pixels takes the resolution as given and rounds to a whole number.
 */
#include "foundation/UnitConversionLib.h"

#include <gtest/gtest.h>

TEST(UnitConversion, PixelsToUnitsFallBackTo72)
{
    struct Case {
        int32_t pixels, resolution;
        float inches, centimeters, millimeters;
    };
    // 144 pixels at resolution 0 or -10 count as 144 / 72 = 2 inches, hence 2 * 2.54 = 5.08
    // centimetres. Negative pixel counts keep their sign.
    const Case cases[] = {
        {144, 0, 2, 5.08f, 50.8f},
        {144, -10, 2, 5.08f, 50.8f},
        {300, 300, 1, 2.54f, 25.4f},
        {150, 300, 0.5f, 1.27f, 12.7f},
        {0, 96, 0, 0, 0},
        {-72, 72, -1, -2.54f, -25.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " px at " << c.resolution);
        EXPECT_FLOAT_EQ(PixelsToInches(c.pixels, c.resolution), c.inches);
        EXPECT_FLOAT_EQ(PixelsToCentimeters(c.pixels, c.resolution), c.centimeters);
        EXPECT_FLOAT_EQ(PixelsToMillimeters(c.pixels, c.resolution), c.millimeters);
    }
}

TEST(UnitConversion, UnitsToPixelsRoundTiesToEvenWithoutFallback)
{
    struct Case {
        int32_t resolution;
        double value;
        int64_t inches, centimeters, millimeters;
    };
    const Case cases[] = {
        {0, 2, 0, 0, 0},           // no 72 fallback in this direction
        {300, 1, 300, 118, 12},    // 118.11, 11.81
        {300, 25.4, 7620, 3000, 300},
        {300, 2.54, 762, 300, 30},
        {1, 2.5, 2, 1, 0},         // 2.5 to 2 (even)
        {1, 3.5, 4, 1, 0},         // 3.5 to 4 (even)
        {72, -1, -72, -28, -3},    // -28.35, -2.83
        {1, 0.5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.resolution);
        EXPECT_EQ(InchesToPixels(c.resolution, c.value), c.inches);
        EXPECT_EQ(CentimetersToPixels(c.resolution, c.value), c.centimeters);
        EXPECT_EQ(MillimetersToPixels(c.resolution, c.value), c.millimeters);
    }
    EXPECT_EQ(CentimetersToPixels(2, 3.81), 3); // 3.0 exactly after the division
    EXPECT_EQ(MillimetersToPixels(2, 31.75), 2); // 2.5 to 2 (even)
}

TEST(UnitConversion, OtherUnits)
{
    EXPECT_EQ(MegabytesToBytes(0), 0);
    EXPECT_EQ(MegabytesToBytes(1), 1048576);
    // The LL suffix keeps the expected product in 64 bits; as int it would overflow.
    EXPECT_EQ(MegabytesToBytes(65535), 65535LL * 1048576); // beyond 32 bits

    struct Case {
        int64_t ms, seconds;
    };
    // Ties go to the even second on both sides of zero: 500 gives 0, 1500 and 2500 both give 2,
    // and -2500 gives -2, while -2501 is past the tie and gives -3.
    const Case cases[] = {{0, 0},     {499, 0},    {500, 0},    {501, 1},     {1500, 2},  {2500, 2},
                          {3500, 4},  {2499, 2},   {-500, 0},   {-1500, -2},  {-2500, -2}, {-2501, -3}};
    for (const Case& c : cases)
        EXPECT_EQ(MillisecondsToSeconds(c.ms), c.seconds) << c.ms;

    EXPECT_FLOAT_EQ(SecondsToMinutes(90), 1.5f);
    EXPECT_FLOAT_EQ(SecondsToMinutes(0), 0);
    EXPECT_FLOAT_EQ(SecondsToMinutes(20), 1.0f / 3.0f);
}
