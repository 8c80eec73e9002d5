#pragma once

#include <cstdint>

// Conversions between pixels and physical units at a resolution in pixels per inch, and of a few
// other units. Rounding is to the nearest integer, ties to even.

// A resolution of 0 or less counts as 72 pixels per inch.
float PixelsToInches(int32_t pixels, int32_t resolution);
float PixelsToCentimeters(int32_t pixels, int32_t resolution);
float PixelsToMillimeters(int32_t pixels, int32_t resolution);

// No fallback here: a resolution of 0 gives 0 pixels.
int64_t InchesToPixels(int32_t resolution, double inches);
int64_t CentimetersToPixels(int32_t resolution, double centimeters);
int64_t MillimetersToPixels(int32_t resolution, double millimeters);

int64_t MegabytesToBytes(uint16_t megabytes);
int64_t MillisecondsToSeconds(int64_t milliseconds);
float SecondsToMinutes(int64_t seconds);
