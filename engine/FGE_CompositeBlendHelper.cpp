#include "engine/FGE_CompositeBlendHelper.h"

#include <algorithm>
#include <cmath>

uint8_t Div255Table[kBlendTableSize];
uint8_t SqrtTable[kBlendTableSize];

void InitBlendLookupTables()
{
    for (int i = 0; i < kBlendTableSize; ++i) {
        Div255Table[i] = static_cast<uint8_t>(std::min(i / 255, 255));
        // A square root of an integer never lies on a half, so the rounding
        // mode does not matter here.
        SqrtTable[i] = static_cast<uint8_t>(std::min(std::lrint(std::sqrt(static_cast<double>(i))), 255L));
    }
}

namespace {

// The default behaviour of the engine's min, max and floor routines, inlined:
// the HSL modes run them several times for every pixel.
inline float MaxSingle(float a, float b) { return a > b ? a : b; }
inline float MinSingle(float a, float b) { return a < b ? a : b; }
inline int32_t FloorSingle(float value)
{
    const auto t = static_cast<int32_t>(value);
    return (value < static_cast<float>(t)) ? t - 1 : t;
}

}  // namespace

TBlendHSL BlendRGBToHSL(TFGEColor colour)
{
    const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(colour & 0xFF) / 255.0f;
    const float mx = MaxSingle(r, MaxSingle(g, b));
    const float mn = MinSingle(r, MinSingle(g, b));
    TBlendHSL result{0.0f, 0.0f, (mx + mn) * 0.5f};
    if (mx == mn)
        return result;
    const float d = mx - mn;
    result.Saturation = result.Lightness < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    float hue;
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = (b - r) / d + 2.0f;
    else
        hue = (r - g) / d + 4.0f;
    hue = hue / 6.0f;
    if (hue < 0.0f)
        hue = hue + 1.0f;
    result.Hue = hue;
    return result;
}

namespace {

// Rounds to the nearest integer, halves to even (the default rounding mode).
inline uint32_t RoundToByte(float value) { return ClampByte(static_cast<int32_t>(std::lrint(value))); }

inline float HueToChannel(float p, float q, float t)
{
    t = t - static_cast<float>(FloorSingle(t));
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

}  // namespace

TFGEColor BlendHSLToRGB(float hue, float saturation, float lightness)
{
    if (saturation == 0.0f) {
        const uint32_t v = RoundToByte(255.0f * lightness);
        return (v << 16) | (v << 8) | v;
    }
    const float q = lightness > 0.5f ? lightness + saturation - lightness * saturation : lightness * (1.0f + saturation);
    const float p = 2.0f * lightness - q;
    const uint32_t red = RoundToByte(255.0f * HueToChannel(p, q, hue + 1.0f / 3.0f));
    const uint32_t green = RoundToByte(255.0f * HueToChannel(p, q, hue));
    const uint32_t blue = RoundToByte(255.0f * HueToChannel(p, q, hue - 1.0f / 3.0f));
    return (red << 16) | (green << 8) | blue;
}
