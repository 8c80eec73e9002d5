/*
 * Checks conversions between packed colours and HSV, HSL, CMYK, byte triples and hex text against
 * tables of worked cases. Two packings meet here: TEngineColor holds 0xRRGGBB and TColor holds
 * 0xBBGGRR, so mixing them up swaps red and blue. Rounding differs as well: HSLToRGB truncates,
 * while the CMYK conversions round ties to even.
 */
#include "foundation/ColorConversionLib.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr TEngineColor Engine(uint32_t v) { return static_cast<TEngineColor>(v); }

// Lists the channels in memory order, blue first, so one text comparison checks and prints all
// three.
std::string Bytes(const TRGBTriple& t)
{
    return std::to_string(t.Blue) + "," + std::to_string(t.Green) + "," + std::to_string(t.Red);
}

// Takes ink percentages from 0 to 100, cyan in the low byte and black in the high byte.
TPackedCMYK Cmyk(uint32_t c, uint32_t m, uint32_t y, uint32_t k) { return c | m << 8 | y << 16 | k << 24; }

} // namespace

TEST(ColorConversion, RGBToHSV)
{
    struct Case {
        uint32_t colour; // engine packing 0xRRGGBB
        float h, s, v;
    };
    // For 0x336699 the largest channel is 153 and the smallest 51: v = 153/255 = 0.6, s = 102/153
    // = 2/3, h = 240 + 60 * (51 - 102)/102 = 210. 0xFF0080 first gives about -30.1 and needs 360
    // added.
    const Case cases[] = {
        {0xFF0000, 0, 1, 1},     {0x00FF00, 120, 1, 1},         {0x0000FF, 240, 1, 1},
        {0xFFFF00, 60, 1, 1},    {0xFF00FF, 300, 1, 1},         {0x808080, 0, 0, 128 / 255.0f},
        {0x000000, 0, 0, 0},     {0xFFFFFF, 0, 0, 1},           {0xFF0080, 360 - 30.117647f, 1, 1},
        {0x336699, 210, 2 / 3.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        float h = -1, s = -1, v = -1;
        RGBToHSV(Engine(c.colour), h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    // The alpha byte plays no part.
    float h, s, v;
    RGBToHSV(Engine(0xAA0000FF), h, s, v);
    EXPECT_FLOAT_EQ(h, 240);
}

TEST(ColorConversion, RGBToHSL)
{
    struct Case {
        uint32_t colour;
        float h, s, l;
    };
    // For 0x336699, l = (153 + 51)/510 = 0.4 and s = 102/204 = 0.5.
    const Case cases[] = {
        {0xFFFFFF, 0, 0, 1},   {0x000000, 0, 0, 0},          {0xFF0000, 0, 1, 0.5f},
        {0x0000FF, 240, 1, 0.5f}, {0x00FFFF, 180, 1, 0.5f},  {0x800000, 0, 1, 64 / 255.0f},
        {0xFF8080, 0, 1, 191.5f / 255.0f},                   {0x336699, 210, 0.5f, 0.4f},
        {0xFF0080, 360 - 30.117647f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        float h = -1, s = -1, l = -1;
        RGBToHSL(Engine(c.colour), h, s, l);
        EXPECT_NEAR(h, c.h, 1e-4);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(l, c.l, 1e-6);
    }
}

TEST(ColorConversion, HSLToRGBTruncates)
{
    struct Case {
        float h, s, l;
        const char* blueGreenRed;
    };
    // With h 210, s 0.5, l 0.4 the channel limits are 0.6 and 0.2, giving blue 153 and red 51;
    // green lies halfway at 102.
    const Case cases[] = {
        {0, 1, 0.5f, "0,0,255"},
        {120, 1, 0.5f, "0,255,0"},
        {240, 1, 0.5f, "255,0,0"},
        {360, 1, 0.5f, "0,0,255"},   // the hue is brought back into 0..1 once
        {0, 0, 1, "255,255,255"},
        {0, 0, 0.5f, "127,127,127"}, // 127.5 truncated, not rounded
        {0, 0, 0, "0,0,0"},
        {210, 0.5f, 0.4f, "153,102,51"},
        {60, 1, 0.25f, "0,127,127"}, // q = 0.5: 127.5 truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.l);
        EXPECT_EQ(Bytes(HSLToRGB(c.h, c.s, c.l)), c.blueGreenRed);
    }
}

TEST(ColorConversion, ColorToRGBTripleStoresBlueGreenRed)
{
    // A class-library colour with red 0x11, green 0x22, blue 0x33.
    const TRGBTriple t = ColorToRGBTriple(static_cast<TColor>(0x00332211));
    uint8_t memory[3];
    // Copying the raw bytes checks the field order in memory, which the named fields alone cannot
    // show.
    std::memcpy(memory, &t, 3);
    EXPECT_EQ(memory[0], 0x33);
    EXPECT_EQ(memory[1], 0x22);
    EXPECT_EQ(memory[2], 0x11);
    EXPECT_EQ(t.Red, 0x11);
    EXPECT_EQ(t.Blue, 0x33);
}

TEST(ColorConversion, ColorToCMYK)
{
    struct Case {
        uint32_t colour;
        TPackedCMYK expected;
    };
    // 0x336699 leaves 40 % black; cyan is (153 - 51)/153 = 66.7 %, magenta (153 - 102)/153 = 33.3
    // %. Full black has a largest channel of 0, so this division cannot be used there.
    const Case cases[] = {
        {0x000000, Cmyk(0, 0, 0, 100)},
        {0xFFFFFF, Cmyk(0, 0, 0, 0)},
        {0xFF0000, Cmyk(0, 100, 100, 0)},
        {0x00FFFF, Cmyk(100, 0, 0, 0)},
        {0x808080, Cmyk(0, 0, 0, 50)},      // 49.8
        {0x336699, Cmyk(67, 33, 0, 40)},
        {0xC7C8C8, Cmyk(0, 0, 0, 22)},      // cyan 0.5 % is a tie, rounded to even 0
        {0xC5C8C8, Cmyk(2, 0, 0, 22)},      // cyan 1.5 % rounds to even 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(ColorToCMYK(Engine(c.colour)), c.expected);
    }
}

TEST(ColorConversion, CMYKToColorRoundsTiesToEven)
{
    struct Case {
        TPackedCMYK cmyk;
        const char* blueGreenRed;
    };
    // In the last row black leaves 153: red is 0.33 * 153 = 50.49, green 0.67 * 153 = 102.51.
    // ColorToCMYK makes that value from 0x336699, so a round trip can shift a channel by one.
    const Case cases[] = {
        {Cmyk(0, 0, 0, 100), "0,0,0"},
        {Cmyk(0, 0, 0, 0), "255,255,255"},
        {Cmyk(100, 0, 0, 0), "255,255,0"},
        {Cmyk(0, 100, 100, 0), "0,0,255"},
        {Cmyk(50, 10, 30, 0), "178,230,128"}, // 127.5, 229.5, 178.5: ties to even
        {Cmyk(70, 90, 0, 0), "255,26,76"},    // 76.5 to 76, 25.5 to 26
        {Cmyk(0, 0, 0, 50), "128,128,128"},
        {Cmyk(67, 33, 0, 40), "153,103,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmyk);
        EXPECT_EQ(Bytes(CMYKToColor(c.cmyk)), c.blueGreenRed);
    }
}

TEST(ColorConversion, SwapRedBlueConvertsBetweenPackings)
{
    const TColor library = SwapRedBlue(Engine(0xAA112233));
    EXPECT_EQ(static_cast<int32_t>(library), 0x00332211);
    const TEngineColor back = SwapRedBlue(library);
    // The first swap already dropped 0xAA, so swapping back does not restore it.
    EXPECT_EQ(static_cast<uint32_t>(back), 0x00112233u);
    // From a class-library colour with its high byte set: the same exchange, high byte cleared.
    EXPECT_EQ(static_cast<uint32_t>(SwapRedBlue(static_cast<TColor>(int32_t(0xFF0000FFu)))), 0x00FF0000u);
}

TEST(ColorConversion, HexTextToColor)
{
    struct Case {
        const char* text;
        int32_t expected; // class-library packing 0xBBGGRR
    };
    // Outer blanks and '#' signs go before the text is split into pairs, red first. "FF 800"
    // splits into FF, " 8" and 00, so a bad pair costs only its own channel.
    const Case cases[] = {
        {"#FF8000", 0x0080FF},
        {"ff8000", 0x0080FF},
        {"  #ff8000 \t", 0x0080FF},
        {"#F#F#8#0#0#0#", 0x0080FF},
        {"", 0},
        {"#", 0},
        {"FF80", 0x0080FF},      // no blue pair
        {"GG8000", 0x008000},    // invalid red pair
        {"FF 800", 0x0000FF},    // " 8" is no number: green 0
        {"123456789", 0x563412}, // characters after the sixth are ignored
        {"F", 0x00000F},         // a pair cut short is read as far as it goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<int32_t>(HexTextToColor(QString::fromLatin1(c.text))), c.expected);
    }
}
