#pragma once
// Channel arithmetic of the blend modes: the division and square-root tables,
// the per-channel formula of every separable mode and the HSL conversions of
// the colour, hue, saturation and luminance modes.
//
// Everything here is the plain scalar form. The pixel routines use it
// directly; the vectorised span routines compute the same values without the
// tables and are tested against these.

#include "engine/FGE_Types.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

inline constexpr int kBlendTableSize = 65535;

// Div255Table[i] = min(i div 255, 255).
extern uint8_t Div255Table[kBlendTableSize];
// SqrtTable[i] = min(round(sqrt(i)), 255).
extern uint8_t SqrtTable[kBlendTableSize];

// Fills both tables; runs once before any compositing (idempotent).
void InitBlendLookupTables();

// Moves x toward y by t/256 through the division table (t 0..256).
inline int32_t BlendL(int32_t x, int32_t y, int32_t t)
{
    return Div255Table[(y - x) * t + x * 256];
}

// The product scaled to 0..255.
inline int32_t BlendM(int32_t x, int32_t y) { return Div255Table[x * y]; }

// ((s - d) * t + d * 256) >> 8: d moved toward s by t/256, t 0..256.
inline int32_t Lerp8(int32_t d, int32_t s, int32_t t) { return ((s - d) * t + d * 256) >> 8; }

inline constexpr bool IsSeparableBlendMode(int mode) { return mode >= bmMultiply && mode <= bmSubstractive; }
inline constexpr bool IsHSLBlendMode(int mode) { return mode >= bmColor && mode <= bmLuminance; }

// The new value of a destination channel Cb under source channel Cs, colour
// weight w (0..256) and destination alpha ab, for a separable mode.
template <int Mode>
inline int32_t BlendChannel(int32_t cb, int32_t cs, int32_t w, int32_t ab)
{
    static_assert(IsSeparableBlendMode(Mode));
    if constexpr (Mode == bmDarken || Mode == bmLighten) {
        const int32_t u = BlendL(cs, cb, ab);
        if (Mode == bmDarken ? u < cs : u > cs)
            return u;
        return BlendL(u, cs, w);
    } else {
        int32_t b = 0;
        bool direct = false;
        if constexpr (Mode == bmMultiply) {
            b = BlendM(cs, cb);
        } else if constexpr (Mode == bmColorBurn) {
            if (cs == 0) {
                direct = true;
            } else {
                const int32_t q = ((255 - cb) * 256) / cs;
                b = q > 255 ? 0 : 255 - q;
            }
        } else if constexpr (Mode == bmLinearBurn) {
            b = (255 - cb > cs) ? 0 : cb + cs - 255;
        } else if constexpr (Mode == bmScreen) {
            b = 255 - (((255 - cb) * (255 - cs)) >> 8);
        } else if constexpr (Mode == bmColorDodge) {
            if (cs == 255)
                direct = true;
            else
                b = std::min((cb * 256) / (255 - cs), 255);
        } else if constexpr (Mode == bmLinearDodge || Mode == bmAdditive) {
            b = std::min(cb + cs, 255);
        } else if constexpr (Mode == bmOverlay) {
            b = cb < 128 ? (cb * cs) >> 7 : 255 - (((255 - cb) * (255 - cs)) >> 7);
        } else if constexpr (Mode == bmSoftLight) {
            const int32_t m = BlendM(cs, cb);
            const int32_t s = 255 - (((255 - cb) * (255 - cs)) >> 8);
            b = ((((255 - cb) * m) >> 8) + ((cb * s) >> 8)) % 256;
        } else if constexpr (Mode == bmHardLight) {
            b = cs < 128 ? (cb * cs) >> 7 : 255 - (((255 - cs) * (255 - cb)) >> 7);
        } else if constexpr (Mode == bmVividLight) {
            if (cs == 255 || cb == 255)
                direct = true;
            else
                b = std::min(((cb * cb) / (255 - cs) + (cs * cs) / (255 - cb)) >> 1, 255);
        } else if constexpr (Mode == bmLinearLight || Mode == bmGlow) {
            // Linear light has always used the glow formula.
            b = cb == 255 ? 255 : std::min((cs * cs) / (255 - cb), 255);
        } else if constexpr (Mode == bmPinLight) {
            b = cs >= 128 ? std::max(cb, 2 * cs - 256) : std::min(cb, 2 * cs);
        } else if constexpr (Mode == bmHardMix) {
            b = cb + cs > 255 ? 255 : 0;
        } else if constexpr (Mode == bmDifference) {
            b = std::abs(cb - cs);
        } else if constexpr (Mode == bmExclusion) {
            b = (cb + cs - ((cb * cs) >> 7)) % 256;
        } else if constexpr (Mode == bmReflect) {
            if (cs == 255)
                direct = true;
            else
                b = std::min((cb * cb) / (255 - cs), 255);
        } else if constexpr (Mode == bmHeat) {
            if (cb != 0) {
                const int32_t q = ((255 - cs) * (255 - cs)) / cb;
                b = q > 255 ? 0 : 255 - q;
            }
        } else if constexpr (Mode == bmFreeze) {
            if (cs != 0) {
                const int32_t q = ((255 - cb) * (255 - cb)) / cs;
                b = q > 255 ? 0 : 255 - q;
            }
        } else if constexpr (Mode == bmAverage) {
            b = (cb + cs) >> 1;
        } else if constexpr (Mode == bmBrightLight) {
            b = SqrtTable[cb * cs];
        } else if constexpr (Mode == bmNegation) {
            b = 255 - std::abs(255 - cb - cs);
        } else if constexpr (Mode == bmSubstractive) {
            b = std::max(cb + cs - 256, 0);
        }
        if (direct)
            return BlendL(cb, cs, w);
        return BlendL(cb, BlendL(cs, b, ab), w);
    }
}

struct TBlendHSL {
    float Hue;         // 0..1
    float Saturation;  // 0..1
    float Lightness;   // 0..1
};

// The HSL of a colour value's red, green and blue (alpha ignored).
TBlendHSL BlendRGBToHSL(TFGEColor colour);
// A colour value (alpha 0) from hue, saturation and lightness.
TFGEColor BlendHSLToRGB(float hue, float saturation, float lightness);

// The recombined colour of an HSL mode: destination and source colour values
// in, the colour whose channels the destination moves toward out.
template <int Mode>
inline TFGEColor BlendHSLColor(TFGEColor dest, TFGEColor source)
{
    static_assert(IsHSLBlendMode(Mode));
    const TBlendHSL d = BlendRGBToHSL(dest);
    const TBlendHSL s = BlendRGBToHSL(source);
    if constexpr (Mode == bmColor)
        return BlendHSLToRGB(s.Hue, s.Saturation, d.Lightness);
    else if constexpr (Mode == bmHue)
        return BlendHSLToRGB(s.Hue, d.Saturation, d.Lightness);
    else if constexpr (Mode == bmSaturation)
        return BlendHSLToRGB(d.Hue, s.Saturation, d.Lightness);
    else
        return BlendHSLToRGB(d.Hue, d.Saturation, s.Lightness);
}

// Grey of a blue, green, red triple.
inline int32_t GrayOf(const uint8_t* bgr) { return (bgr[0] + bgr[1] + bgr[2]) / 3; }

// `bmBlend` of a colour (blue, green, red) onto a 3-byte pixel.
inline void BlendOpaqueOntoRGB(const uint8_t* c, uint8_t* d, int32_t o)
{
    for (int k = 0; k < 3; ++k)
        d[k] = o == 255 ? c[k] : static_cast<uint8_t>(BlendL(d[k], c[k], o));
}

// `bmBlend` of an opaque colour (blue, green, red) onto a 4-byte pixel.
inline void BlendOpaqueOntoRGBA(const uint8_t* c, uint8_t* d, int32_t o)
{
    const int32_t da = d[3];
    if (o == 255 || da == 0) {
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
        d[3] = static_cast<uint8_t>(o);
    } else if (da == 255) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(Lerp8(d[k], c[k], o));
    } else {
        d[3] = static_cast<uint8_t>(da + (((256 - da) * o) >> 8));
        const int32_t w = (o * 256) / (o + ((da * (256 - o)) >> 8));
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(Lerp8(d[k], c[k], w));
    }
}
