#pragma once

#include <cstdint>

#include <QString>

// Colour-model conversions (HSV, HSL, CMYK, hexadecimal texts) of packed 24-bit colours.
//
// Two packings of a colour meet in this program and must never be mixed up, so each has its
// own type:
//  - TEngineColor: the engine packing, red in bits 16-23, green 8-15, blue 0-7 (alpha, where
//    there is one, in 24-31); stored little-endian it is the pixel blue, green, red, alpha.
//  - TColor: the class-library packing used by controls and options, red in bits 0-7, green
//    8-15, blue 16-23.
// Convert between them only with SwapRedBlue.

enum class TEngineColor : uint32_t {};
enum class TColor : int32_t {};

// A 3-byte colour as the engine keeps it in memory: blue, green, red.
struct TRGBTriple {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
};
static_assert(sizeof(TRGBTriple) == 3);

// CMYK packed into 32 bits as four percentages 0..100: cyan in bits 0-7, magenta 8-15,
// yellow 16-23, black 24-31.
using TPackedCMYK = uint32_t;

// Hue in degrees [0, 360), saturation and value in 0..1.
void RGBToHSV(TEngineColor colour, float& hue, float& saturation, float& value);
// Hue in degrees [0, 360), saturation and lightness in 0..1.
void RGBToHSL(TEngineColor colour, float& hue, float& saturation, float& lightness);
// The bytes are truncated, not rounded.
TRGBTriple HSLToRGB(float hue, float saturation, float lightness);

// Bits 16-23 become the first byte, bits 8-15 the second, bits 0-7 the third: a class-library
// colour becomes the engine's blue, green, red triple.
TRGBTriple ColorToRGBTriple(TColor colour);
// The inverse: the triple's blue in bits 16-23, green 8-15, red 0-7.
TColor RGBTripleToColor(TRGBTriple colour);

TPackedCMYK ColorToCMYK(TEngineColor colour);
TRGBTriple CMYKToColor(TPackedCMYK cmyk);

// Exchanges bits 0-7 with bits 16-23; bits 24-31 become 0.
TColor SwapRedBlue(TEngineColor colour);
TEngineColor SwapRedBlue(TColor colour);

// "#RRGGBB" (every "#" removed, surrounding blanks ignored); a missing or invalid pair gives 0
// for that component.
TColor HexTextToColor(const QString& text);
