#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using ChannelFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t);

template <int... I>
constexpr std::array<ChannelFn, sizeof...(I)> MakeChannelFns(std::integer_sequence<int, I...>)
{
    return {&BlendChannel<I + bmMultiply>...};
}
const auto kChannelFns = MakeChannelFns(std::make_integer_sequence<int, bmSubstractive - bmMultiply + 1>());

int32_t Channel(int mode, int32_t cb, int32_t cs, int32_t w, int32_t ab)
{
    return kChannelFns[mode - bmMultiply](cb, cs, w, ab);
}

uint32_t Pack(int b, int g, int r, int a) { return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24); }

// The index of the first difference, or -1.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return -1;
}

uint32_t Pixel33(int mode, uint32_t s, uint32_t d, uint8_t o)
{
    PixelBlendTable[pfRGBA][pfRGBA][mode](&s, &d, o);
    return d;
}

}  // namespace

TEST(FGEBlendTables, DivisionAndSquareRoot)
{
    EXPECT_EQ(Div255Table[254], 0);
    EXPECT_EQ(Div255Table[255], 1);
    EXPECT_EQ(Div255Table[65279], 255);
    EXPECT_EQ(Div255Table[65280], 255);  // 256, capped
    EXPECT_EQ(Div255Table[65534], 255);
    EXPECT_EQ(SqrtTable[2], 1);
    EXPECT_EQ(SqrtTable[3], 2);
    EXPECT_EQ(SqrtTable[20000], 141);
    EXPECT_EQ(SqrtTable[65534], 255);
    EXPECT_EQ(BlendL(255, 0, 255), 1);  // x * 256 divided by 255
}

// Values worked out by hand from the channel formulas. Columns: mode, Cb, Cs,
// w, ab, result.
TEST(FGEBlendFormulas, HandWorkedCases)
{
    struct Case {
        int mode, cb, cs, w, ab, expected;
    };
    const Case cases[] = {
        {bmMultiply, 255, 128, 256, 255, 128},
        {bmMultiply, 100, 200, 256, 255, 78},
        {bmMultiply, 200, 100, 128, 128, 145},
        {bmDarken, 100, 200, 256, 255, 100},
        {bmDarken, 200, 100, 256, 255, 100},
        {bmDarken, 200, 100, 128, 128, 125},
        {bmColorBurn, 200, 100, 256, 255, 115},
        {bmColorBurn, 100, 0, 128, 255, 50},  // Cs = 0: direct
        {bmLinearBurn, 100, 100, 256, 255, 0},
        {bmLinearBurn, 200, 100, 256, 255, 45},
        {bmLighten, 100, 200, 256, 255, 200},
        {bmLighten, 200, 100, 256, 255, 200},
        {bmScreen, 100, 200, 256, 255, 222},
        {bmColorDodge, 77, 255, 0, 255, 77},  // Cs = 255: direct, w = 0 keeps Cb
        {bmColorDodge, 100, 155, 256, 255, 255},
        {bmLinearDodge, 100, 200, 256, 255, 255},
        {bmOverlay, 100, 200, 256, 255, 156},
        {bmOverlay, 200, 100, 256, 255, 189},
        {bmSoftLight, 128, 255, 256, 255, 191},
        {bmHardLight, 200, 100, 256, 255, 156},
        {bmVividLight, 100, 200, 256, 255, 219},
        {bmVividLight, 255, 0, 255, 255, 1},  // Cb = 255: direct
        {bmLinearLight, 200, 100, 256, 255, 181},
        {bmLinearLight, 255, 100, 256, 255, 255},
        {bmPinLight, 100, 200, 256, 255, 144},
        {bmPinLight, 100, 30, 256, 255, 60},
        {bmHardMix, 100, 200, 256, 255, 255},
        {bmHardMix, 100, 100, 256, 255, 0},
        {bmDifference, 100, 200, 256, 255, 100},
        {bmExclusion, 100, 200, 256, 255, 144},
        {bmAdditive, 100, 100, 256, 255, 200},
        {bmReflect, 100, 200, 256, 255, 181},
        {bmGlow, 200, 100, 256, 255, 181},
        {bmHeat, 0, 200, 256, 255, 0},
        {bmHeat, 100, 200, 256, 255, 225},
        {bmFreeze, 200, 100, 256, 255, 225},
        {bmFreeze, 200, 0, 256, 255, 0},
        {bmAverage, 100, 201, 256, 255, 150},
        {bmBrightLight, 100, 200, 256, 255, 141},
        {bmNegation, 100, 200, 256, 255, 210},
        {bmSubstractive, 100, 156, 256, 255, 0},  // 256 is subtracted, not 255
        {bmSubstractive, 100, 200, 256, 255, 44},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Channel(c.mode, c.cb, c.cs, c.w, c.ab), c.expected)
            << "mode " << c.mode << " Cb " << c.cb << " Cs " << c.cs << " w " << c.w << " ab " << c.ab;
}

TEST(FGEBlendFormulas, AliasedModesAgreeEverywhere)
{
    for (int cb = 0; cb < 256; ++cb)
        for (int cs = 0; cs < 256; ++cs)
            for (int w : {0, 77, 256})
                for (int ab : {0, 128, 255}) {
                    ASSERT_EQ(Channel(bmLinearLight, cb, cs, w, ab), Channel(bmGlow, cb, cs, w, ab));
                    ASSERT_EQ(Channel(bmAdditive, cb, cs, w, ab), Channel(bmLinearDodge, cb, cs, w, ab));
                }
}

TEST(FGEBlendFormulas, HSLConversions)
{
    const TBlendHSL red = BlendRGBToHSL(0xFFFF0000u);
    EXPECT_FLOAT_EQ(red.Hue, 0.0f);
    EXPECT_FLOAT_EQ(red.Saturation, 1.0f);
    EXPECT_FLOAT_EQ(red.Lightness, 0.5f);
    const TBlendHSL blue = BlendRGBToHSL(0x000000FFu);
    EXPECT_FLOAT_EQ(blue.Hue, 4.0f / 6.0f);
    const TBlendHSL grey = BlendRGBToHSL(0x00808080u);
    EXPECT_EQ(grey.Saturation, 0.0f);
    EXPECT_EQ(BlendHSLToRGB(0.0f, 0.0f, 0.5f), 0x00808080u);  // 127.5 rounds to even
    EXPECT_EQ(BlendHSLToRGB(0.0f, 1.0f, 0.5f), 0x00FF0000u);
    EXPECT_EQ(BlendHSLToRGB(1.0f / 3.0f, 1.0f, 0.25f), 0x00008000u);  // 127.5 rounds to even
    // Luminance of mid grey over saturated red keeps the red hue.
    EXPECT_EQ(BlendHSLColor<bmLuminance>(0xFFFF0000u, 0xFF808080u), 0x00FF0101u);
    EXPECT_EQ(BlendHSLColor<bmColor>(0xFF808080u, 0xFFFF0000u), 0x00FF0101u);
    EXPECT_EQ(BlendHSLColor<bmHue>(0xFF808080u, 0xFFFF0000u), 0x00808080u);  // grey has no saturation
}

TEST(FGECompositeTables, FilledCells)
{
    std::set<std::tuple<int, int, int>> pixel, span;
    auto both = [&](int s, int d, int m) {
        pixel.insert({s, d, m});
        span.insert({s, d, m});
    };
    for (int s : {1, 2})
        for (int d : {1, 2, 3})
            for (int m : {bmRaw, bmBlend})
                both(s, d, m);
    for (int d : {1, 2})
        for (int m : {bmRaw, bmBlend, bmBlendPreMult})
            both(3, d, m);
    for (int m = bmRaw; m <= bmBlendPreMult; ++m) {
        both(3, 3, m);
        span.insert({3, 2, m});
    }
    span.insert({4, 3, bmRaw});
    span.insert({4, 3, bmBlend});
    both(4, 4, bmRaw);
    both(4, 4, bmBlend);

    for (int s = 0; s < kPixelFormatCount; ++s)
        for (int d = 0; d < kPixelFormatCount; ++d)
            for (int m = 0; m < kBlendModeCount; ++m) {
                const bool p = pixel.count({s, d, m}) > 0, sp = span.count({s, d, m}) > 0;
                EXPECT_EQ(PixelBlendTable[s][d][m] != CompositeNothingPixel, p) << s << "->" << d << " mode " << m;
                EXPECT_EQ(SpanBlendTable[s][d][m] != CompositeNothingSpan, sp) << s << "->" << d << " mode " << m;
                EXPECT_EQ(ScalarSpanBlendTable[s][d][m] != CompositeNothingSpan, sp) << s << "->" << d << " mode " << m;
            }
    // An empty cell really does nothing.
    uint8_t src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    PixelBlendTable[pfGray][pfRelief][bmBlend](src, dst, 255);
    SpanBlendTable[pfRGBA][pfRGBA][bmCustom](src, dst, 1, 255);
    EXPECT_EQ(std::memcmp(dst, "\x09\x09\x09\x09", 4), 0);
}

TEST(FGECompositeRGBA, BlendCases)
{
    // Opaque source at full opacity: an exact copy, alpha included.
    EXPECT_EQ(Pixel33(bmBlend, Pack(1, 2, 3, 255), Pack(9, 8, 7, 100), 255), Pack(1, 2, 3, 255));
    // sa = 128 onto an opaque pixel: lerp8 by 128.
    EXPECT_EQ(Pixel33(bmBlend, Pack(255, 50, 0, 128), Pack(0, 100, 200, 255), 255), Pack(127, 75, 100, 255));
    // Partial destination: n = 221, w = 231, alpha 221.
    EXPECT_EQ(Pixel33(bmBlend, Pack(255, 0, 255, 200), Pack(0, 0, 0, 100), 255), Pack(230, 0, 230, 221));
    // Empty destination takes the source with alpha e.
    EXPECT_EQ(Pixel33(bmBlend, Pack(10, 20, 30, 255), Pack(0, 0, 0, 0), 128), Pack(10, 20, 30, 127));
    // sa = 0 leaves the destination; bmRaw copies even then.
    EXPECT_EQ(Pixel33(bmBlend, Pack(10, 20, 30, 0), Pack(1, 2, 3, 4), 255), Pack(1, 2, 3, 4));
    EXPECT_EQ(Pixel33(bmMultiply, Pack(10, 20, 30, 0), Pack(1, 2, 3, 4), 255), Pack(1, 2, 3, 4));
    EXPECT_EQ(Pixel33(bmRaw, Pack(10, 20, 30, 0), Pack(1, 2, 3, 4), 17), Pack(10, 20, 30, 0));
    // Premultiplied: 64 / 128 * 256 = 128; 128 * 256 / 128 = 256 wraps to 0.
    EXPECT_EQ(Pixel33(bmBlendPreMult, Pack(64, 128, 0, 127), Pack(0, 0, 0, 255), 255), Pack(63, 0, 0, 255));
}

TEST(FGECompositeRGBA, ModeWeights)
{
    // At full opacity an opaque source still weighs 254: 129, not 128.
    EXPECT_EQ(Pixel33(bmMultiply, Pack(128, 128, 128, 255), Pack(255, 255, 255, 255), 255), Pack(129, 129, 129, 255));
    // da = 1 and e = 200: the weight is 256 and the alpha 200; with ab = 1
    // the blend value hardly mixes into the source, so the source shows.
    const uint32_t s = Pack(200, 100, 100, 201), d = Pack(100, 200, 100, 1);
    EXPECT_EQ(Pixel33(bmDifference, s, d, 255), Pack(200, 100, 100, 200));
    // Onto an opaque destination the blend value |Cb - Cs| arrives at w = 254.
    EXPECT_EQ(Pixel33(bmDifference, Pack(200, 100, 100, 255), Pack(100, 200, 100, 255), 255), Pack(100, 101, 0, 255));
    // HSL: luminance of mid grey over saturated red, at weight 256.
    EXPECT_EQ(Pixel33(bmLuminance, Pack(128, 128, 128, 201), Pack(0, 0, 255, 1), 255), Pack(1, 1, 255, 200));
    // Empty destination: the source with alpha e.
    EXPECT_EQ(Pixel33(bmScreen, Pack(5, 6, 7, 255), Pack(1, 2, 3, 0), 255), Pack(5, 6, 7, 254));
}

TEST(FGECompositeOtherFormats, HandWorkedCases)
{
    // 1 -> 1 at reduced opacity goes through the division table: 128, not 127.
    uint8_t g = 0, gs = 255;
    PixelBlendTable[pfGray][pfGray][bmBlend](&gs, &g, 128);
    EXPECT_EQ(g, 128);
    // 4 -> 1: grey of the source, weight (sa * O) div 256.
    uint32_t s = Pack(30, 60, 90, 255);
    g = 0;
    PixelBlendTable[pfRGBA][pfGray][bmRaw](&s, &g, 0);
    EXPECT_EQ(g, 60);
    g = 0;
    PixelBlendTable[pfRGBA][pfGray][bmBlend](&s, &g, 128);
    EXPECT_EQ(g, (60 * 127) >> 8);
    // 3 -> 4 at O = 100 onto alpha 128: alpha 178, w = 143.
    uint8_t rgb[3] = {255, 0, 255};
    uint32_t d = Pack(0, 0, 0, 128);
    PixelBlendTable[pfRGB][pfRGBA][bmBlend](rgb, &d, 100);
    EXPECT_EQ(d, Pack(142, 0, 142, 178));
    d = Pack(0, 0, 0, 0);
    PixelBlendTable[pfRGB][pfRGBA][bmBlend](rgb, &d, 100);
    EXPECT_EQ(d, Pack(255, 0, 255, 100));
    uint8_t grey = 7;
    PixelBlendTable[pfGray][pfRGBA][bmRaw](&grey, &d, 3);
    EXPECT_EQ(d, Pack(7, 7, 7, 255));
    // 4 -> 3 onto an opaque colour.
    uint8_t dst3[3] = {0, 100, 200};
    s = Pack(255, 50, 0, 128);
    PixelBlendTable[pfRGBA][pfRGB][bmBlend](&s, dst3, 255);
    EXPECT_EQ(dst3[0], 127);
    EXPECT_EQ(dst3[1], 75);
    EXPECT_EQ(dst3[2], 100);
}

TEST(FGECompositeRelief, Rules)
{
    const uint8_t src[6] = {255, 0, 128, 10, 20, 255};
    // Reduced opacity onto empty relief pixels: nothing lands.
    uint8_t dst[6] = {128, 128, 0, 128, 128, 0};
    SpanBlendTable[pfRelief][pfRelief][bmBlend](src, dst, 2, 200);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>({128, 128, 0, 128, 128, 0}));
    // Full opacity copies onto them.
    SpanBlendTable[pfRelief][pfRelief][bmBlend](src, dst, 2, 255);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>(src, src + 6));
    // sa = 128 onto weight 100: weight 178, w = 184.
    uint8_t one[3] = {0, 255, 100};
    PixelBlendTable[pfRelief][pfRelief][bmBlend](src, one, 255);
    EXPECT_EQ(one[0], 183);
    EXPECT_EQ(one[1], 71);  // (255 * (256 - 184)) >> 8
    EXPECT_EQ(one[2], 178);
    // Onto a 4-byte buffer byte 3 is cleared.
    uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SpanBlendTable[pfRelief][pfRGBA][bmRaw](src, buf, 2, 255);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), std::vector<uint8_t>({255, 0, 128, 0, 10, 20, 255, 0}));
    uint8_t buf2[4] = {1, 2, 0, 9};
    SpanBlendTable[pfRelief][pfRGBA][bmBlend](src, buf2, 1, 200);
    EXPECT_EQ(std::vector<uint8_t>(buf2, buf2 + 4), std::vector<uint8_t>({1, 2, 0, 0}));
}

namespace {

// Random pixels whose alpha (every fourth byte of 4-byte pixels) is often 0
// or 255, so that every branch of the routines is taken.
std::vector<uint8_t> RandomPixels(std::mt19937& rng, size_t count, int bytes)
{
    std::vector<uint8_t> v(count * bytes);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    const int alphaByte = bytes == 4 ? 3 : 2;
    if (bytes >= 3)
        for (size_t i = 0; i < count; ++i) {
            const uint32_t r = rng() % 8;
            uint8_t& a = v[i * bytes + alphaByte];
            if (r < 2)
                a = 0;
            else if (r < 4)
                a = 255;
            else if (r == 4)
                a = 1;
        }
    return v;
}

// Runs every span routine against the scalar loops on the same random data.
void CompareSpansWithScalar()
{
    std::mt19937 rng(1234);
    const int sizes[] = {1, 7, 16, 37, 64, 1000};
    const uint8_t opacities[] = {0, 1, 128, 200, 254, 255};
    for (int s = 1; s < kPixelFormatCount; ++s)
        for (int d = 1; d < kPixelFormatCount; ++d)
            for (int m = 0; m < kBlendModeCount; ++m) {
                // Cells without a vector routine hold the scalar loop itself.
                if (SpanBlendTable[s][d][m] == CompositeNothingSpan ||
                    SpanBlendTable[s][d][m] == ScalarSpanBlendTable[s][d][m])
                    continue;
                const int sb = FormatBytesPerPixel(s), db = s == pfRelief && d == pfRGBA ? 4 : FormatBytesPerPixel(d);
                for (int n : sizes) {
                    // Runs of equal alpha so whole vectors take the fast paths too.
                    for (uint8_t o : opacities) {
                        std::vector<uint8_t> src = RandomPixels(rng, n, sb);
                        std::vector<uint8_t> dst = RandomPixels(rng, n, db);
                        if (n == 64 && sb == 4)
                            for (int i = 0; i < 32; ++i)
                                src[i * 4 + 3] = i < 16 ? 255 : 0;
                        std::vector<uint8_t> expect = dst, got = dst;
                        ScalarSpanBlendTable[s][d][m](src.data(), expect.data(), n, o);
                        SpanBlendTable[s][d][m](src.data(), got.data(), n, o);
                        ASSERT_EQ(FirstDifference(got, expect), -1) << s << "->" << d << " mode " << m << " n " << n << " O " << int(o);
                    }
                }
            }
}

}  // namespace

TEST(FGECompositeSpans, MatchScalarOnEveryInstructionSet)
{
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        InitCompositeTables();
        CompareSpansWithScalar();
        if (HasFatalFailure())
            break;
    }
    hwy::SetSupportedTargetsForTest(0);
    InitCompositeTables();
}

TEST(FGECompositeSpans, DefaultModeOnEveryAlphaPairAndInstructionSet)
{
    // Every (source alpha, destination alpha) pair of the default mode, of
    // premultiplied sources and of relief onto relief, at full, partial and tiny opacity: once with
    // the destination alpha constant along the span (whole vectors of empty,
    // opaque or partly covered pixels) and once changing from pixel to pixel.
    std::vector<uint32_t> src(65536), dst(65536);
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        InitCompositeTables();
        for (int m : {int(bmBlend), int(bmBlendPreMult)})
            for (const bool along : {true, false})
                for (uint8_t o : {255, 128, 1}) {
                    for (int i = 0; i < 65536; ++i) {
                        const int da = along ? i >> 8 : i & 255, sa = along ? i & 255 : i >> 8;
                        const int cs = (i * 7) & 255;
                        src[i] = Pack(m == bmBlendPreMult ? cs * sa / 255 : cs, 255 - cs, (i >> 3) & 255, sa);
                        dst[i] = Pack((i * 13) & 255, i & 255, 255 - ((i * 5) & 255), da);
                    }
                    std::vector<uint32_t> expect = dst, got = dst;
                    ScalarSpanBlendTable[pfRGBA][pfRGBA][m](src.data(), expect.data(), 65536, o);
                    SpanBlendTable[pfRGBA][pfRGBA][m](src.data(), got.data(), 65536, o);
                    ASSERT_EQ(FirstDifference(got, expect), -1) << "mode " << m << " along " << along << " O " << int(o);
                }
        // Relief onto relief, every (source weight, destination weight) pair.
        std::vector<uint8_t> rs(65536 * 3), rd(65536 * 3);
        for (const bool along : {true, false})
            for (uint8_t o : {255, 128, 1}) {
                for (int i = 0; i < 65536; ++i) {
                    const int da = along ? i >> 8 : i & 255, sa = along ? i & 255 : i >> 8;
                    rs[3 * i] = uint8_t(i * 7), rs[3 * i + 1] = uint8_t(255 - i), rs[3 * i + 2] = uint8_t(sa);
                    rd[3 * i] = uint8_t(i * 13), rd[3 * i + 1] = uint8_t(i >> 3), rd[3 * i + 2] = uint8_t(da);
                }
                std::vector<uint8_t> expect = rd, got = rd;
                ScalarSpanBlendTable[pfRelief][pfRelief][bmBlend](rs.data(), expect.data(), 65536, o);
                SpanBlendTable[pfRelief][pfRelief][bmBlend](rs.data(), got.data(), 65536, o);
                ASSERT_EQ(FirstDifference(got, expect), -1) << "relief along " << along << " O " << int(o);
            }
    }
    hwy::SetSupportedTargetsForTest(0);
    InitCompositeTables();
}

TEST(FGECompositeSpans, ExhaustiveChannelPairs)
{
    // Every (Cb, Cs) pair of every separable mode through the vector routines
    // of every instruction set: onto opaque destinations, and onto opaque,
    // empty and partly covered pixels side by side (alpha 1 makes the colour
    // weight 256); source alpha full, partial or tiny, changing every eight
    // pixels; opacity tiny, half and full. One pixel more than the pairs
    // leaves a tail for the scalar loop.
    constexpr int kCount = 65537;
    const int sourceAlphas[] = {255, 254, 201, 128, 1};
    const int mixedAlphas[] = {255, 0, 90, 1, 255, 254, 128, 37, 255, 255, 255};
    std::vector<uint32_t> src(kCount), dst(kCount);
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        InitCompositeTables();
        for (int m = bmMultiply; m <= bmSubstractive; ++m)
            for (const bool mixed : {false, true})
                for (uint8_t o : {1, 128, 255}) {
                    for (int i = 0; i < kCount; ++i) {
                        const int cb = (i >> 8) & 255, cs = i & 255;
                        const int da = mixed ? mixedAlphas[i % std::size(mixedAlphas)] : 255;
                        src[i] = Pack(cs, 255 - cs, cb, sourceAlphas[(i / 8) % std::size(sourceAlphas)]);
                        dst[i] = Pack(cb, cs, 255 - cb, da);
                    }
                    std::vector<uint32_t> expect = dst, got = dst;
                    ScalarSpanBlendTable[pfRGBA][pfRGBA][m](src.data(), expect.data(), kCount, o);
                    SpanBlendTable[pfRGBA][pfRGBA][m](src.data(), got.data(), kCount, o);
                    const long at = FirstDifference(got, expect);
                    ASSERT_EQ(at, -1) << "mode " << m << " mixed " << mixed << " O " << int(o) << " source "
                                      << std::hex << src[size_t(at)] << " dest " << dst[size_t(at)];
                }
    }
    hwy::SetSupportedTargetsForTest(0);
    InitCompositeTables();
}

TEST(FGECompositeSpans, HSLModesMatchScalarOnManyColours)
{
    // The HSL modes convert through single-precision floats; the vector
    // routines must round every lane as the scalar conversions do. Random
    // colours, plus every pairing of channel values near the float edges
    // (greys, equal maxima, lightness one half), on every instruction set.
    const int edges[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::vector<uint32_t> src, dst;
    for (int b : edges)
        for (int g : edges)
            for (int r : edges) {
                src.push_back(Pack(b, g, r, 255));
                dst.push_back(Pack(r, b, g, 255));
            }
    const size_t edgeCount = src.size();
    for (size_t i = 0; i < edgeCount; ++i)
        for (size_t k = 0; k < edgeCount; k += 7) {
            src.push_back(src[i]);
            dst.push_back(dst[k]);
        }
    std::mt19937 rng(77);
    for (int i = 0; i < 1 << 15; ++i) {
        src.push_back(rng() | 0xFF000000u);
        dst.push_back(rng() | 0xFF000000u);
    }
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        InitCompositeTables();
        for (int m = bmColor; m <= bmLuminance; ++m)
            for (uint32_t da : {255u, 140u})
                for (uint8_t o : {255, 90}) {
                    std::vector<uint32_t> d = dst;
                    for (auto& p : d)
                        p = (p & 0xFFFFFFu) | (da << 24);
                    std::vector<uint32_t> expect = d, got = d;
                    ScalarSpanBlendTable[pfRGBA][pfRGBA][m](src.data(), expect.data(), std::ptrdiff_t(src.size()), o);
                    SpanBlendTable[pfRGBA][pfRGBA][m](src.data(), got.data(), std::ptrdiff_t(src.size()), o);
                    const long at = FirstDifference(got, expect);
                    ASSERT_EQ(at, -1) << "mode " << m << " da " << da << " O " << int(o) << " source " << std::hex
                                      << src[size_t(at)] << " dest " << d[size_t(at)];
                }
    }
    hwy::SetSupportedTargetsForTest(0);
    InitCompositeTables();
}
