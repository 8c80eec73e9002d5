/*
 * Stateless conversions; the pixel-to-length functions share InchesAt, and the way back rounds
 * with llrint in the current rounding mode, by default ties to even.
 */
#include "foundation/UnitConversionLib.h"

#include <cmath>

namespace {

double InchesAt(int32_t pixels, int32_t resolution)
{
    // 144 pixels give 2 inches at 72 and also at 0, where the fallback prevents a division by
    // zero.
    return double(pixels) / double(resolution > 0 ? resolution : 72);
}

} // namespace

float PixelsToInches(int32_t pixels, int32_t resolution)
{
    return static_cast<float>(InchesAt(pixels, resolution));
}

float PixelsToCentimeters(int32_t pixels, int32_t resolution)
{
    return static_cast<float>(InchesAt(pixels, resolution) * 2.54);
}

float PixelsToMillimeters(int32_t pixels, int32_t resolution)
{
    return static_cast<float>(InchesAt(pixels, resolution) * 25.4);
}

int64_t InchesToPixels(int32_t resolution, double inches)
{
    return std::llrint(double(resolution) * inches);
}

int64_t CentimetersToPixels(int32_t resolution, double centimeters)
{
    return std::llrint(double(resolution) * centimeters / 2.54);
}

int64_t MillimetersToPixels(int32_t resolution, double millimeters)
{
    return std::llrint(double(resolution) * millimeters / 25.4);
}

int64_t MegabytesToBytes(uint16_t megabytes)
{
    // Widened before multiplying, as 2048 megabytes already exceed a signed 32-bit result.
    return int64_t(megabytes) * 1048576;
}

int64_t MillisecondsToSeconds(int64_t milliseconds)
{
    // Exact integer rounding, ties to even.
    int64_t q = milliseconds / 1000;
    const int64_t r = milliseconds % 1000; // carries the sign of milliseconds
    // A tie moves only an odd quotient: 2500 stays 2, 3500 becomes 4 and -1500 becomes -2.
    if (r > 500 || (r == 500 && (q & 1) != 0))
        ++q;
    else if (r < -500 || (r == -500 && (q & 1) != 0))
        --q;
    return q;
}

float SecondsToMinutes(int64_t seconds)
{
    return static_cast<float>(double(seconds) / 60.0);
}
