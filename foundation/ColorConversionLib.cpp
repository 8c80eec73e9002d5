#include "foundation/ColorConversionLib.h"

#include <algorithm>
#include <cmath>

namespace {

struct TBytes {
    int R, G, B;
};

TBytes SplitEngine(TEngineColor colour)
{
    const auto v = static_cast<uint32_t>(colour);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

uint8_t TruncByte(double value)
{
    // Truncation toward zero; the clamp only keeps a value that is a hair outside 0..1
    // (from float noise) from wrapping around.
    return static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0));
}

// numerator / denominator (both >= 0, denominator > 0) rounded to the nearest integer, ties to even.
uint32_t RoundDivEven(int numerator, int denominator)
{
    int q = numerator / denominator;
    const int twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (q & 1) != 0))
        ++q;
    return static_cast<uint32_t>(q);
}

double HueChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    else if (t > 1.0)
        t -= 1.0;
    if (6.0 * t < 1.0)
        return p + (q - p) * 6.0 * t;
    if (2.0 * t < 1.0)
        return q;
    if (3.0 * t < 2.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The characters at [pos, pos + 2) read as a hexadecimal number; 0 when there are none or one
// of them is no hex digit.
int HexPair(const QString& s, qsizetype pos)
{
    if (pos >= s.size())
        return 0;
    const qsizetype end = std::min<qsizetype>(pos + 2, s.size());
    int value = 0;
    for (qsizetype i = pos; i < end; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0)
            return 0;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

void RGBToHSV(TEngineColor colour, float& hue, float& saturation, float& value)
{
    const auto [r, g, b] = SplitEngine(colour);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const double delta = mx - mn;
    const double s = mx == 0 ? 0.0 : delta / mx;
    saturation = static_cast<float>(s);
    value = static_cast<float>(mx / 255.0);
    if (s == 0.0) {
        hue = 0.0f;
        return;
    }
    double h;
    if (r == mx)
        h = (g - b) / delta;
    else if (g == mx)
        h = (b - r) / delta + 2.0;
    else
        h = (r - g) / delta + 4.0;
    h *= 60.0;
    if (h < 0.0)
        h += 360.0;
    hue = static_cast<float>(h);
}

void RGBToHSL(TEngineColor colour, float& hue, float& saturation, float& lightness)
{
    const auto [R, G, B] = SplitEngine(colour);
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    lightness = static_cast<float>(l);
    if (mx == mn) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    const double delta = mx - mn;
    saturation = static_cast<float>(l < 0.5 ? delta / (mx + mn) : delta / (2.0 - mx - mn));
    double h;
    if (r == mx)
        h = (g - b) / delta;
    else if (b == mx)
        h = (r - g) / delta + 4.0;
    else
        h = (b - r) / delta + 2.0;
    h /= 6.0;
    if (h < 0.0)
        h += 1.0;
    hue = static_cast<float>(360.0 * h);
}

TRGBTriple HSLToRGB(float hue, float saturation, float lightness)
{
    const double s = saturation, l = lightness;
    if (s == 0.0) {
        const uint8_t grey = TruncByte(l * 255.0);
        return {grey, grey, grey};
    }
    const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    const double h = hue / 360.0;
    TRGBTriple result;
    result.Red = TruncByte(HueChannel(p, q, h + 1.0 / 3.0) * 255.0);
    result.Green = TruncByte(HueChannel(p, q, h) * 255.0);
    result.Blue = TruncByte(HueChannel(p, q, h - 1.0 / 3.0) * 255.0);
    return result;
}

TRGBTriple ColorToRGBTriple(TColor colour)
{
    const auto v = static_cast<uint32_t>(colour);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

TColor RGBTripleToColor(TRGBTriple colour)
{
    return static_cast<TColor>(static_cast<int32_t>(uint32_t(colour.Blue) << 16 | uint32_t(colour.Green) << 8 | colour.Red));
}

// The CMYK formulas are evaluated exactly in integers: with R, G, B bytes and M their maximum,
//   k = 1 - M/255 and (c - k) / (1 - k) = (M - R) / M,
// and 1 - (k + (1 - k) x / 100) = (100 - K)(100 - x) / 10000. Floating point would turn some
// exact halves (for example a cyan of 70 %) into near-halves and round them the wrong way.
TPackedCMYK ColorToCMYK(TEngineColor colour)
{
    const auto [R, G, B] = SplitEngine(colour);
    const int mx = std::max({R, G, B});
    if (mx == 0)
        return uint32_t(100) << 24; // k = 1: cyan, magenta and yellow are 0
    const auto percent = [mx](int x) { return RoundDivEven(100 * (mx - x), mx); };
    return percent(R) | percent(G) << 8 | percent(B) << 16 | RoundDivEven(100 * (255 - mx), 255) << 24;
}

TRGBTriple CMYKToColor(TPackedCMYK cmyk)
{
    const int K = int((cmyk >> 24) & 0xFF);
    const auto channel = [K](uint32_t x) -> uint8_t {
        // Percentages above 100 are out of range; they are held to 0..255 rather than wrapped.
        const int numerator = (100 - K) * (100 - int(x & 0xFF)) * 255;
        if (numerator <= 0)
            return 0;
        return static_cast<uint8_t>(std::min<uint32_t>(RoundDivEven(numerator, 10000), 255));
    };
    TRGBTriple result;
    result.Red = channel(cmyk);
    result.Green = channel(cmyk >> 8);
    result.Blue = channel(cmyk >> 16);
    return result;
}

namespace {
constexpr uint32_t ExchangeRedBlue(uint32_t v)
{
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
} // namespace

TColor SwapRedBlue(TEngineColor colour)
{
    return static_cast<TColor>(ExchangeRedBlue(static_cast<uint32_t>(colour)));
}

TEngineColor SwapRedBlue(TColor colour)
{
    return static_cast<TEngineColor>(ExchangeRedBlue(static_cast<uint32_t>(colour)));
}

TColor HexTextToColor(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('#'));
    // Trim as the platform does: every character up to and including the blank counts.
    qsizetype first = 0, last = s.size();
    while (first < last && s[first].unicode() <= 0x20)
        ++first;
    while (last > first && s[last - 1].unicode() <= 0x20)
        --last;
    s = s.mid(first, last - first);
    const uint32_t red = HexPair(s, 0), green = HexPair(s, 2), blue = HexPair(s, 4);
    return static_cast<TColor>(red | green << 8 | blue << 16);
}
