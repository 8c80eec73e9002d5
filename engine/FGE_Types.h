#pragma once
// The engine's smallest shared pieces: blend modes, pixel formats, colour
// packing, clamps, fixed-point helpers, line clipping and the routine
// pointers through which hot loops copy, fill and compare.

#include "foundation/CVUtilsLib.h"

#include <cstddef>
#include <cstdint>

// Blend modes in their stored order: files and event records hold the ordinal.
enum TFGEBlendMode : uint8_t {
    bmRaw,
    bmBlend,
    bmMultiply,
    bmDarken,
    bmColorBurn,
    bmLinearBurn,
    bmLighten,
    bmScreen,
    bmColorDodge,
    bmLinearDodge,
    bmOverlay,
    bmSoftLight,
    bmHardLight,
    bmVividLight,
    bmLinearLight,
    bmPinLight,
    bmHardMix,
    bmDifference,
    bmExclusion,
    bmAdditive,
    bmReflect,
    bmGlow,
    bmHeat,
    bmFreeze,
    bmAverage,
    bmBrightLight,
    bmNegation,
    bmSubstractive,
    bmColor,
    bmHue,
    bmSaturation,
    bmLuminance,
    bmBlendPreMult,
    bmCustom
};
inline constexpr int kBlendModeCount = bmCustom + 1;
static_assert(kBlendModeCount == 34);

// Pixel format codes (the format byte of a map).
enum TFGEPixelFormat : uint8_t {
    pfNone = 0,   // no storage
    pfGray = 1,   // 1 byte: grey or mask coverage
    pfRGB = 2,    // 3 bytes: blue, green, red
    pfRGBA = 3,   // 4 bytes: blue, green, red, alpha (not premultiplied)
    pfRelief = 4  // 3 bytes: normal x, normal y, weight
};
inline constexpr int kPixelFormatCount = 5;

// A colour value: alpha 24-31, red 16-23, green 8-15, blue 0-7
// (stored little-endian: the B, G, R, A bytes of a format-3 pixel).
using TFGEColor = uint32_t;
// A platform colour reference: red 0-7, green 8-15, blue 16-23.
using TColorRef = uint32_t;
// A class-library colour: a colour reference, or below zero a system colour
// whose index is the low byte.
using TClassColor = int32_t;

// 16.16 fixed point.
using TFixed = int32_t;

// A rectangle: right and bottom exclusive.
struct TFGERect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TFGERect&, const TFGERect&) = default;
};

struct TFGEFloatPair {
    float x;
    float y;
};

// Bytes per pixel of a format code; bit 7 of the code is ignored.
constexpr int FormatBytesPerPixel(uint32_t code) noexcept
{
    switch (code & 0x7F) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
    }
}

// --- routine pointers -------------------------------------------------------

using TEngineMoveProc = void (*)(const void* source, void* dest, std::ptrdiff_t count);
using TEngineFill32Proc = void (*)(void* dest, std::ptrdiff_t count, uint32_t value);
using TEngineIntProc = int32_t (*)(int32_t a, int32_t b);
using TEngineSingleProc = float (*)(float a, float b);
using TEngineLightDotProc = float (*)(const TFGEFloatPair& a, const TFGEFloatPair& b);
using TEngineRoundProc = int32_t (*)(float value);

extern TEngineMoveProc EngineMove;
extern TEngineFill32Proc EngineFill32;
extern TEngineIntProc EngineMaxInt;
extern TEngineSingleProc EngineMaxSingle;
extern TEngineIntProc EngineMinInt;
extern TEngineSingleProc EngineMinSingle;
extern TEngineLightDotProc EngineLightDot;
extern TEngineRoundProc EngineFloor;
extern TEngineRoundProc EngineCeil;

// Sets the routine pointers to their defaults. The pointers are also set
// statically, so calling this is only needed to restore them.
void InitFastRoutineHooks();

// --- clamps, shifts, scaling ------------------------------------------------

// max when value > max, min when value < min or unordered, else value.
constexpr float EngineClampSingle(float min, float max, float value) noexcept
{
    if (value > max)
        return max;
    if (value >= min)
        return value;
    return min;  // below min, or NaN
}

constexpr int32_t DivBy16(int32_t x) noexcept { return x >> 4; }
constexpr int32_t DivBy256(int32_t x) noexcept { return x >> 8; }
constexpr int32_t DivBy4096(int32_t x) noexcept { return x >> 12; }

// a * b / c rounded half away from zero; -1 when c is 0 or the quotient does
// not fit in 31 bits.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) noexcept;

float PowerSingle(float base, float exponent) noexcept;

// --- 16.16 fixed point ------------------------------------------------------

constexpr int32_t FixedToInt(TFixed f) noexcept { return f >> 16; }
// An exact half rounds down.
constexpr int32_t FixedRound(TFixed f) noexcept
{
    return static_cast<int32_t>((static_cast<int64_t>(f) + 0x7FFF) >> 16);
}
// (a * 65536) / b truncated toward zero; b must be non-zero and the quotient
// must fit in 32 bits.
constexpr TFixed EngineFixedDiv(TFixed a, TFixed b) noexcept
{
    return static_cast<TFixed>((static_cast<int64_t>(a) * 65536) / b);
}

// --- line clipping ----------------------------------------------------------

// Clips the segment to the inclusive rectangle; true when something is left,
// the end points then lie on the rectangle.
bool ClipLineToRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, int32_t MinX, int32_t MinY,
                    int32_t MaxX, int32_t MaxY) noexcept;

// --- colour packing ---------------------------------------------------------

constexpr TFGEColor PackARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) noexcept
{
    return (TFGEColor(alpha) << 24) | (TFGEColor(red) << 16) | (TFGEColor(green) << 8) | blue;
}

constexpr TFGEColor OpaqueColor(TFGEColor value) noexcept { return value | 0xFF000000u; }

// $00BBGGRR -> $00RRGGBB
constexpr uint32_t ColorRefToRGB(TColorRef value) noexcept
{
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The colour reference of a system colour index (the platform's default
// scheme, or the running application's palette where one exists).
TColorRef SystemColorRef(int index);

// A class-library colour as an opaque colour value.
TFGEColor ColorToARGB(TClassColor color);
