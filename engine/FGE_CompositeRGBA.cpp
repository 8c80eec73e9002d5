// This file is compiled once per instruction set by Highway's
// foreach_target: the scalar part and the registration are guarded so that
// they exist once; the vector part lives in a namespace per target.

#ifndef CORVENNA_COMPOSITE_RGBA_ONCE
#define CORVENNA_COMPOSITE_RGBA_ONCE

#include "engine/FGE_CompositeRGBA.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace fge_rgba {

inline TFGEColor Load32(const uint8_t* p)
{
    TFGEColor v;
    std::memcpy(&v, p, 4);
    return v;
}

inline TFGEColor Load24(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16); }

// --- 4 bytes onto 4 bytes ---------------------------------------------------

inline void BlendPixel(const uint8_t* s, uint8_t* d, int32_t o)
{
    const int32_t sa = s[3];
    if (sa == 0)
        return;
    int32_t e;
    if (o == 255) {
        if (sa == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        e = sa;
    } else {
        e = (sa * o) >> 8;
    }
    const int32_t da = d[3];
    if (da == 0) {
        std::memcpy(d, s, 4);
        d[3] = static_cast<uint8_t>(e);
    } else if (da == 255) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(Lerp8(d[k], s[k], e));
    } else {
        const int32_t n = (((256 - e) * da) >> 8) + e;
        const int32_t w = (e * 256) / n;
        d[3] = static_cast<uint8_t>((da + (((256 - da) * e) >> 8)) % 256);
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(Lerp8(d[k], s[k], w));
    }
}

// The colours of a premultiplied pixel divided by its alpha (alpha kept).
inline void Unpremultiply(const uint8_t* s, uint8_t* out)
{
    const int32_t sa = s[3];
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>(((s[k] * 256) / (sa + 1)) % 256);
    out[3] = static_cast<uint8_t>(sa);
}

template <int Mode>
inline void ModePixel(const uint8_t* s, uint8_t* d, int32_t o)
{
    const int32_t sa = s[3];
    if (sa == 0)
        return;
    // Also at full opacity, so that e stays below 255.
    const int32_t e = (sa * o) >> 8;
    const int32_t da = d[3];
    if (da == 0) {
        std::memcpy(d, s, 4);
        d[3] = static_cast<uint8_t>(e);
        return;
    }
    int32_t w, na;
    if (da == 255) {
        w = e;
        na = 255;
    } else {
        w = (e * 256) / ((((256 - e) * da) >> 8) + e);
        na = da + (((256 - da) * e) >> 8);
    }
    if constexpr (IsSeparableBlendMode(Mode)) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(BlendChannel<Mode>(d[k], s[k], w, da));
    } else {
        const TFGEColor c = BlendHSLColor<Mode>(Load32(d), Load32(s));
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(BlendL(d[k], (c >> (8 * k)) & 0xFF, w));
    }
    d[3] = static_cast<uint8_t>(na);
}

void RawToRGBA(const void* source, void* dest, uint8_t) { std::memcpy(dest, source, 4); }

void BlendToRGBA(const void* source, void* dest, uint8_t o)
{
    BlendPixel(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

void PreMultToRGBA(const void* source, void* dest, uint8_t o)
{
    uint8_t s[4];
    Unpremultiply(static_cast<const uint8_t*>(source), s);
    BlendPixel(s, static_cast<uint8_t*>(dest), o);
}

template <int Mode>
void ModeToRGBA(const void* source, void* dest, uint8_t o)
{
    ModePixel<Mode>(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

// --- 4 bytes onto 3 bytes (the destination counts as opaque) ----------------

inline void BlendOntoRGB(const uint8_t* s, uint8_t* d, int32_t o)
{
    const int32_t sa = s[3];
    if (sa == 0)
        return;
    int32_t e;
    if (o == 255) {
        if (sa == 255) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            return;
        }
        e = sa;
    } else {
        e = (sa * o) >> 8;
    }
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>(Lerp8(d[k], s[k], e));
}

void RawToRGB(const void* source, void* dest, uint8_t)
{
    std::memcpy(dest, source, 3);
}

void BlendToRGB(const void* source, void* dest, uint8_t o)
{
    BlendOntoRGB(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

void PreMultToRGB(const void* source, void* dest, uint8_t o)
{
    uint8_t s[4];
    Unpremultiply(static_cast<const uint8_t*>(source), s);
    BlendOntoRGB(s, static_cast<uint8_t*>(dest), o);
}

template <int Mode>
void ModeToRGB(const void* source, void* dest, uint8_t o)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    const int32_t sa = s[3];
    if (sa == 0)
        return;
    const int32_t e = (o * sa) >> 8;
    if constexpr (IsSeparableBlendMode(Mode)) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(BlendChannel<Mode>(d[k], s[k], e, 255));
    } else {
        const TFGEColor c = BlendHSLColor<Mode>(Load24(d), Load32(s));
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>(BlendL(d[k], (c >> (8 * k)) & 0xFF, e));
    }
}

// --- 4 bytes onto 1 byte ----------------------------------------------------

inline void BlendOntoGray(const uint8_t* s, uint8_t* d, int32_t o)
{
    const int32_t sa = s[3];
    if (sa == 0)
        return;
    const int32_t g = GrayOf(s);
    if (o == 255)
        *d = static_cast<uint8_t>(sa == 255 ? g : Lerp8(*d, g, sa));
    else
        *d = static_cast<uint8_t>(Lerp8(*d, g, (sa * o) / 256));
}

void RawToGray(const void* source, void* dest, uint8_t)
{
    *static_cast<uint8_t*>(dest) = static_cast<uint8_t>(GrayOf(static_cast<const uint8_t*>(source)));
}

void BlendToGray(const void* source, void* dest, uint8_t o)
{
    BlendOntoGray(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

void PreMultToGray(const void* source, void* dest, uint8_t o)
{
    uint8_t s[4];
    Unpremultiply(static_cast<const uint8_t*>(source), s);
    BlendOntoGray(s, static_cast<uint8_t*>(dest), o);
}

template <int... Modes>
void RegisterModes(std::integer_sequence<int, Modes...>)
{
    (SetCompositeCell<ModeToRGBA<Modes + bmMultiply>, 4, 4>(pfRGBA, pfRGBA, Modes + bmMultiply), ...);
    (SetCompositeSpanCell<ModeToRGB<Modes + bmMultiply>, 4, 3>(pfRGBA, pfRGB, Modes + bmMultiply), ...);
}

}  // namespace fge_rgba

#endif  // CORVENNA_COMPOSITE_RGBA_ONCE

// --- vectorised spans, once per instruction set -----------------------------

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/FGE_CompositeRGBA.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace fge_rgba {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<uint32_t>;
using DI = hn::ScalableTag<int32_t>;
using DF = hn::ScalableTag<float>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;

HWY_INLINE VI K(int32_t v) { return hn::Set(DI(), v); }

// A constant in every lane, read from memory: the compiler folds such reads
// into the instructions that use them, where it would otherwise build the
// constant anew (three instructions) in every pass of a loop that runs short
// of registers. The values are never written, but not declared const: a
// const array's values would be known and built anew all the same.
template <typename T, T V>
struct LaneConstant {
    static inline std::array<T, HWY_MAX_BYTES / sizeof(T)> Values = [] {
        std::array<T, HWY_MAX_BYTES / sizeof(T)> a{};
        a.fill(V);
        return a;
    }();
};

template <int32_t V>
HWY_INLINE VI KC()
{
    return hn::LoadU(DI(), LaneConstant<int32_t, V>::Values.data());
}

// i div 255 for 0 <= i < 65535 (exact in this range).
HWY_INLINE VI Div255(VI v) { return hn::ShiftRight<8>(hn::Add(hn::Add(v, KC<1>()), hn::ShiftRight<8>(v))); }

// The division-table lerp: min(((y - x) * t + x * 256) div 255, 255).
HWY_INLINE VI L(VI x, VI y, VI t)
{
    const VI v = hn::Add(hn::Mul(x, hn::Sub(KC<256>(), t)), hn::Mul(y, t));
    return hn::Min(Div255(v), KC<255>());
}

// a div b for 0 <= a < 2^16 and 1 <= b <= 2^9, without a division: a + 1/2
// lies at least 1/(2b) from a multiple of b, a relative distance of at least
// 2^-17 from the quotient's integers, and the reciprocal estimate refined by
// one Newton step is off by less than 2^-20. So (a + 1/2) / b - 1/2 lies
// clear of every half, and adding 1.5 * 2^23 rounds it to the integer
// quotient, which then stands in the low bits of the sum.
HWY_INLINE VI SmallQuotient(VI a, VI b)
{
    const DF df;
    const hn::Vec<DF> bf = hn::ConvertTo(df, b);
    hn::Vec<DF> r = hn::ApproximateReciprocal(bf);
    r = hn::Mul(r, hn::NegMulAdd(bf, r, hn::Set(df, 2.0f)));
    const hn::Vec<DF> x = hn::MulAdd(hn::Add(hn::ConvertTo(df, a), hn::Set(df, 0.5f)), r, hn::Set(df, -0.5f));
    return hn::Sub(hn::BitCast(DI(), hn::Add(x, hn::Set(df, 12582912.0f))), KC<0x4B400000>());
}

// --- separable modes in 16-bit lanes: the four channels of a pixel side by
// side, every intermediate value below 2^16 (not on the one-lane target,
// which has no 16-bit view of a pixel).
#if HWY_TARGET != HWY_SCALAR

using D8 = hn::Repartition<uint8_t, DU>;
using D16 = hn::Repartition<uint16_t, DU>;
using DS16 = hn::Repartition<int16_t, DU>;
using V16 = hn::Vec<D16>;

template <uint16_t V>
HWY_INLINE V16 K16()
{
    return hn::LoadU(D16(), LaneConstant<uint16_t, V>::Values.data());
}

// min(v div 255, 255) for v <= 65534: (v + 1) * 257 / 2^16 lies above v / 255
// by less than 1/255, never reaching the next integer.
HWY_INLINE V16 Div255Sat(V16 v) { return hn::Min(hn::MulHigh(hn::Add(v, K16<1>()), K16<257>()), K16<255>()); }

// x * y div 255 for x, y <= 255 (BlendM).
HWY_INLINE V16 M16(V16 x, V16 y) { return hn::MulHigh(hn::Add(hn::Mul(x, y), K16<1>()), K16<257>()); }

// The division-table lerp of BlendL with t and 256 - t given: x * (256 - t)
// and y * t both fit 16 bits, and so does their sum (at most 255 * 256).
HWY_INLINE V16 L16(V16 x, V16 y, V16 t, V16 it) { return Div255Sat(hn::Add(hn::Mul(x, it), hn::Mul(y, t))); }

// Comparisons of values below 2^15 (signed compares are the cheap ones).
HWY_INLINE hn::Mask<D16> Lt16(V16 a, V16 b)
{
    const DS16 ds;
    return hn::RebindMask(D16(), hn::Lt(hn::BitCast(ds, a), hn::BitCast(ds, b)));
}

HWY_INLINE V16 AbsDiff16(V16 a, V16 b) { return hn::Or(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a)); }

// A lane-wise function of 32-bit integer lanes applied to the lower and
// upper halves of each 128-bit block of 16-bit vectors and packed back in
// place (the two-vector pack works block by block, as the interleaves do);
// results above 32767 become 32767.
template <class Fn>
HWY_INLINE V16 Widened(V16 a, V16 b, Fn fn)
{
    const D16 d16;
    const DI di;
    const V16 z = hn::Zero(d16);
    const VI lo = fn(hn::BitCast(di, hn::InterleaveLower(d16, a, z)), hn::BitCast(di, hn::InterleaveLower(d16, b, z)));
    const VI hi = fn(hn::BitCast(di, hn::InterleaveUpper(d16, a, z)), hn::BitCast(di, hn::InterleaveUpper(d16, b, z)));
    return hn::BitCast(d16, hn::ReorderDemote2To(DS16(), lo, hi));
}

// min(a div b, 32767) for a below 2^16 and 1 <= b <= 255.
HWY_INLINE V16 Quot16(V16 a, V16 b)
{
    return Widened(a, b, [](VI x, VI y) { return SmallQuotient(x, y); });
}

// min(round(sqrt(a)), 255): the square root of an integer below 2^16 never
// lies near a half, so rounding the single-precision root matches the table.
HWY_INLINE V16 Sqrt16(V16 a)
{
    const V16 r = Widened(a, a, [](VI x, VI) { return hn::NearestInt(hn::Sqrt(hn::ConvertTo(DF(), x))); });
    return hn::Min(r, K16<255>());
}

// The vector form of BlendChannel<Mode>; with Opaque every destination
// alpha is 255, where BlendL(x, b, 255) is min(b + (x == 255), 255).
template <int Mode, bool Opaque>
HWY_INLINE V16 ModeChannel(V16 cb, V16 cs, V16 w, V16 iw, V16 ab, V16 iab)
{
    const V16 k255 = K16<255>();
    const V16 k0 = hn::Zero(D16());
    const V16 one = K16<1>();
    const auto towards = [&](V16 x, V16 b) {
        if constexpr (Opaque)
            return hn::Min(hn::Sub(b, hn::VecFromMask(D16(), hn::Eq(x, k255))), k255);
        else
            return L16(x, b, ab, iab);
    };
    if constexpr (Mode == bmDarken || Mode == bmLighten) {
        const V16 u = towards(cs, cb);
        const auto keep = Mode == bmDarken ? Lt16(u, cs) : Lt16(cs, u);
        return hn::IfThenElse(keep, u, L16(u, cs, w, iw));
    } else {
        const V16 icb = hn::Sub(k255, cb);
        const V16 ics = hn::Sub(k255, cs);
        V16 b = k0;
        constexpr bool hasDirect =
            Mode == bmColorBurn || Mode == bmColorDodge || Mode == bmVividLight || Mode == bmReflect;
        auto direct = hn::Eq(cs, hn::Set(D16(), 0xFFFF));  // all false unless set below
        if constexpr (Mode == bmMultiply) {
            b = M16(cs, cb);
        } else if constexpr (Mode == bmColorBurn) {
            direct = hn::Eq(cs, k0);
            b = hn::Sub(k255, hn::Min(Quot16(hn::ShiftLeft<8>(icb), hn::Max(cs, one)), k255));
        } else if constexpr (Mode == bmLinearBurn) {
            b = hn::SaturatedSub(hn::Add(cb, cs), k255);
        } else if constexpr (Mode == bmScreen) {
            b = hn::Sub(k255, hn::ShiftRight<8>(hn::Mul(icb, ics)));
        } else if constexpr (Mode == bmColorDodge) {
            direct = hn::Eq(cs, k255);
            b = hn::Min(Quot16(hn::ShiftLeft<8>(cb), hn::Max(ics, one)), k255);
        } else if constexpr (Mode == bmLinearDodge || Mode == bmAdditive) {
            b = hn::Min(hn::Add(cb, cs), k255);
        } else if constexpr (Mode == bmOverlay) {
            b = hn::IfThenElse(Lt16(cb, K16<128>()), hn::ShiftRight<7>(hn::Mul(cb, cs)),
                               hn::Sub(k255, hn::ShiftRight<7>(hn::Mul(icb, ics))));
        } else if constexpr (Mode == bmSoftLight) {
            const V16 m = M16(cs, cb);
            const V16 s = hn::Sub(k255, hn::ShiftRight<8>(hn::Mul(icb, ics)));
            b = hn::And(hn::Add(hn::ShiftRight<8>(hn::Mul(icb, m)), hn::ShiftRight<8>(hn::Mul(cb, s))), k255);
        } else if constexpr (Mode == bmHardLight) {
            b = hn::IfThenElse(Lt16(cs, K16<128>()), hn::ShiftRight<7>(hn::Mul(cb, cs)),
                               hn::Sub(k255, hn::ShiftRight<7>(hn::Mul(ics, icb))));
        } else if constexpr (Mode == bmVividLight) {
            direct = hn::Or(hn::Eq(cs, k255), hn::Eq(cb, k255));
            // Quotients kept to 32767 or a saturated sum still halve to above 255.
            const V16 q = hn::SaturatedAdd(Quot16(hn::Mul(cb, cb), hn::Max(ics, one)),
                                           Quot16(hn::Mul(cs, cs), hn::Max(icb, one)));
            b = hn::Min(hn::ShiftRight<1>(q), k255);
        } else if constexpr (Mode == bmLinearLight || Mode == bmGlow) {
            b = hn::IfThenElse(hn::Eq(cb, k255), k255, hn::Min(Quot16(hn::Mul(cs, cs), hn::Max(icb, one)), k255));
        } else if constexpr (Mode == bmPinLight) {
            const V16 cs2 = hn::Add(cs, cs);
            b = hn::IfThenElse(Lt16(cs, K16<128>()), hn::Min(cb, cs2), hn::Max(cb, hn::Sub(cs2, K16<256>())));
        } else if constexpr (Mode == bmHardMix) {
            b = hn::IfThenElseZero(Lt16(k255, hn::Add(cb, cs)), k255);
        } else if constexpr (Mode == bmDifference) {
            b = AbsDiff16(cb, cs);
        } else if constexpr (Mode == bmExclusion) {
            b = hn::And(hn::Sub(hn::Add(cb, cs), hn::ShiftRight<7>(hn::Mul(cb, cs))), k255);
        } else if constexpr (Mode == bmReflect) {
            direct = hn::Eq(cs, k255);
            b = hn::Min(Quot16(hn::Mul(cb, cb), hn::Max(ics, one)), k255);
        } else if constexpr (Mode == bmHeat) {
            b = hn::IfThenZeroElse(hn::Eq(cb, k0),
                                   hn::Sub(k255, hn::Min(Quot16(hn::Mul(ics, ics), hn::Max(cb, one)), k255)));
        } else if constexpr (Mode == bmFreeze) {
            b = hn::IfThenZeroElse(hn::Eq(cs, k0),
                                   hn::Sub(k255, hn::Min(Quot16(hn::Mul(icb, icb), hn::Max(cs, one)), k255)));
        } else if constexpr (Mode == bmAverage) {
            b = hn::ShiftRight<1>(hn::Add(cb, cs));
        } else if constexpr (Mode == bmBrightLight) {
            b = Sqrt16(hn::Mul(cb, cs));
        } else if constexpr (Mode == bmNegation) {
            b = hn::Sub(k255, AbsDiff16(icb, cs));
        } else if constexpr (Mode == bmSubstractive) {
            b = hn::SaturatedSub(hn::Add(cb, cs), K16<256>());
        }
        const V16 r = L16(cb, towards(cs, b), w, iw);
        if constexpr (hasDirect)
            return hn::IfThenElse(direct, L16(cb, cs, w, iw), r);
        else
            return r;
    }
}

#endif  // HWY_TARGET != HWY_SCALAR

HWY_INLINE VI Channel(VI p, int shift)
{
    return hn::And(hn::ShiftRightSame(p, shift), KC<255>());
}

HWY_INLINE VI AlphaOf(VI p) { return hn::BitCast(DI(), hn::ShiftRight<24>(hn::BitCast(DU(), p))); }

// --- the HSL modes: the single-precision steps of BlendRGBToHSL and
// BlendHSLToRGB lane by lane, in the same order, so every lane rounds as the
// scalar code does (no fused multiply-add, true divisions).

using VF = hn::Vec<DF>;

HWY_INLINE VF F(float v) { return hn::Set(DF(), v); }

struct HSLVec {
    VF Hue, Saturation, Lightness;
};

// Red, green and blue bytes in lanes to hue, saturation and lightness.
HWY_INLINE HSLVec ToHSL(VI red, VI green, VI blue)
{
    const DF df;
    const VF k255 = F(255.0f);
    const VF r = hn::Div(hn::ConvertTo(df, red), k255);
    const VF g = hn::Div(hn::ConvertTo(df, green), k255);
    const VF b = hn::Div(hn::ConvertTo(df, blue), k255);
    const VF mx = hn::Max(r, hn::Max(g, b));
    const VF mn = hn::Min(r, hn::Min(g, b));
    const VF sum = hn::Add(mx, mn);
    const VF l = hn::Mul(sum, F(0.5f));
    const auto grey = hn::Eq(mx, mn);
    const VF d = hn::Sub(mx, mn);
    const VF satDen = hn::IfThenElse(hn::Lt(l, F(0.5f)), sum, hn::Sub(hn::Sub(F(2.0f), mx), mn));
    const VF sat = hn::Div(d, satDen);
    const auto redMax = hn::Eq(r, mx);
    const auto greenMax = hn::Eq(g, mx);
    const VF num = hn::IfThenElse(redMax, hn::Sub(g, b), hn::IfThenElse(greenMax, hn::Sub(b, r), hn::Sub(r, g)));
    const VF q = hn::Div(num, d);
    VF hue = hn::IfThenElse(redMax, q, hn::Add(q, hn::IfThenElse(greenMax, F(2.0f), F(4.0f))));
    hue = hn::Div(hue, F(6.0f));
    hue = hn::IfThenElse(hn::Lt(hue, hn::Zero(df)), hn::Add(hue, F(1.0f)), hue);
    return {hn::IfThenZeroElse(grey, hue), hn::IfThenZeroElse(grey, sat), l};
}

// round(255 * c) kept to 0..255 (halves to even, as in the default mode).
HWY_INLINE VI ToByte(VF c) { return hn::Min(hn::Max(hn::NearestInt(hn::Mul(F(255.0f), c)), hn::Zero(DI())), KC<255>()); }

HWY_INLINE VF HueToChannel(VF p, VF q, VF t)
{
    t = hn::Sub(t, hn::Floor(t));
    const VF qp = hn::Sub(q, p);
    const VF rising = hn::Add(p, hn::Mul(hn::Mul(qp, F(6.0f)), t));
    const VF falling = hn::Add(p, hn::Mul(hn::Mul(qp, hn::Sub(F(2.0f / 3.0f), t)), F(6.0f)));
    VF c = hn::IfThenElse(hn::Lt(hn::Mul(F(3.0f), t), F(2.0f)), falling, p);
    c = hn::IfThenElse(hn::Lt(hn::Mul(F(2.0f), t), F(1.0f)), q, c);
    return hn::IfThenElse(hn::Lt(hn::Mul(F(6.0f), t), F(1.0f)), rising, c);
}

// Hue, saturation and lightness back to red, green and blue bytes.
HWY_INLINE void FromHSL(VF h, VF s, VF l, VI& red, VI& green, VI& blue)
{
    const VF q = hn::IfThenElse(hn::Gt(l, F(0.5f)), hn::Sub(hn::Add(l, s), hn::Mul(l, s)),
                                hn::Mul(l, hn::Add(F(1.0f), s)));
    const VF p = hn::Sub(hn::Mul(F(2.0f), l), q);
    const auto grey = hn::RebindMask(DI(), hn::Eq(s, hn::Zero(DF())));
    const VI g = ToByte(l);
    red = hn::IfThenElse(grey, g, ToByte(HueToChannel(p, q, hn::Add(h, F(1.0f / 3.0f)))));
    green = hn::IfThenElse(grey, g, ToByte(HueToChannel(p, q, h)));
    blue = hn::IfThenElse(grey, g, ToByte(HueToChannel(p, q, hn::Sub(h, F(1.0f / 3.0f)))));
}

// The vector form of BlendHSLColor<Mode>: the recombined colour's blue,
// green and red of packed destination and source pixels.
template <int Mode>
HWY_INLINE void HSLColour(VI dv, VI sv, VI& blue, VI& green, VI& red)
{
    const HSLVec d = ToHSL(Channel(dv, 16), Channel(dv, 8), Channel(dv, 0));
    const HSLVec s = ToHSL(Channel(sv, 16), Channel(sv, 8), Channel(sv, 0));
    if constexpr (Mode == bmColor)
        FromHSL(s.Hue, s.Saturation, d.Lightness, red, green, blue);
    else if constexpr (Mode == bmHue)
        FromHSL(s.Hue, d.Saturation, d.Lightness, red, green, blue);
    else if constexpr (Mode == bmSaturation)
        FromHSL(d.Hue, s.Saturation, d.Lightness, red, green, blue);
    else
        FromHSL(d.Hue, d.Saturation, s.Lightness, red, green, blue);
}

// Per pixel: e, the source's alpha at the opacity; w, the colour weight; na,
// the new alpha (the scalar ModePixel's values, lane by lane).
struct ModeWeights {
    VI e, w, na;
};

// The new alpha of a pixel of alpha da under a source of weight e,
// da + (((256 - da) * e) >> 8), is also the divisor of the colour weight,
// (((256 - e) * da) >> 8) + e: both are da + e - ceil(e * da / 256).
HWY_INLINE VI NewAlpha(VI e, VI da)
{
    return hn::Sub(hn::Add(da, e), hn::ShiftRight<8>(hn::Add(hn::Mul(e, da), KC<255>())));
}

HWY_INLINE ModeWeights WeightsOf(VI sa, VI da, VI o, bool allOpaque)
{
    const VI e = hn::ShiftRight<8>(hn::Mul(sa, o));
    if (allOpaque)
        return {e, e, KC<255>()};
    const VI na = NewAlpha(e, da);
    const VI w = hn::IfThenElse(hn::Eq(da, KC<255>()), e, SmallQuotient(hn::ShiftLeft<8>(e), hn::Max(na, KC<1>())));
    return {e, w, na};
}

#if HWY_TARGET != HWY_SCALAR

// The bytes of packed pixels as 16-bit lanes: the lower and upper halves of
// each 128-bit block.
HWY_INLINE V16 LowerBytes(VI p)
{
    const D8 d8;
    return hn::BitCast(D16(), hn::InterleaveLower(d8, hn::BitCast(d8, p), hn::Zero(d8)));
}

HWY_INLINE V16 UpperBytes(VI p)
{
    const D8 d8;
    return hn::BitCast(D16(), hn::InterleaveUpper(d8, hn::BitCast(d8, p), hn::Zero(d8)));
}

// A value per pixel (below 2^16) in the four lanes of that pixel's channels,
// laid out as LowerBytes and UpperBytes lay out the pixels.
HWY_INLINE void PerChannel(VI v, V16& lower, V16& upper)
{
    const VU both = hn::BitCast(DU(), hn::Or(v, hn::ShiftLeft<16>(v)));
    lower = hn::BitCast(D16(), hn::InterleaveLower(DU(), both, both));
    upper = hn::BitCast(D16(), hn::InterleaveUpper(DU(), both, both));
}

// Back to packed pixels from LowerBytes/UpperBytes halves (lanes 0..255):
// each 16-bit lane holds its lower-half byte and upper-half byte, and one
// byte shuffle per 128-bit block puts them in order.
HWY_INLINE VI PackBytes(V16 lower, V16 upper)
{
    const D8 d8;
    alignas(16) static constexpr uint8_t kOrder[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    const V16 both = hn::Or(lower, hn::ShiftLeft<8>(upper));
    return hn::BitCast(DI(), hn::TableLookupBytes(hn::BitCast(d8, both), hn::LoadDup128(d8, kOrder)));
}

template <int Mode, bool Opaque>
HWY_INLINE VI ModeColours(VI sv, VI dv, VI w, VI da)
{
    const V16 k256 = K16<256>();
    V16 wl, wh, al = K16<255>(), ah = K16<255>();
    PerChannel(w, wl, wh);
    if constexpr (!Opaque)
        PerChannel(da, al, ah);
    const V16 lo = ModeChannel<Mode, Opaque>(LowerBytes(dv), LowerBytes(sv), wl, hn::Sub(k256, wl), al,
                                             hn::Sub(k256, al));
    const V16 hi = ModeChannel<Mode, Opaque>(UpperBytes(dv), UpperBytes(sv), wh, hn::Sub(k256, wh), ah,
                                             hn::Sub(k256, ah));
    return PackBytes(lo, hi);
}

#endif  // HWY_TARGET != HWY_SCALAR

template <int Mode>
void ModeSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const DI di;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(di));
    const auto* s = static_cast<const int32_t*>(source);
    auto* d = static_cast<int32_t*>(dest);
    const VI o = K(opacity);
    const VI k255 = KC<255>();
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        const VI sv = hn::LoadU(di, s + i);
        const VI dv = hn::LoadU(di, d + i);
        const VI sa = AlphaOf(sv);
        const auto noSource = hn::Eq(sa, hn::Zero(di));
        if (hn::AllTrue(di, noSource))
            continue;
        const VI da = AlphaOf(dv);
        const bool allOpaque = hn::AllTrue(di, hn::Eq(da, k255));
        const ModeWeights m = WeightsOf(sa, da, o, allOpaque);
        VI r;
        if constexpr (IsHSLBlendMode(Mode)) {
            VI blue, green, red;
            HSLColour<Mode>(dv, sv, blue, green, red);
            r = hn::Or(hn::Or(L(Channel(dv, 0), blue, m.w), hn::ShiftLeft<8>(L(Channel(dv, 8), green, m.w))),
                       hn::ShiftLeft<16>(L(Channel(dv, 16), red, m.w)));
        } else {
#if HWY_TARGET == HWY_SCALAR
            ModePixel<Mode>(reinterpret_cast<const uint8_t*>(s + i), reinterpret_cast<uint8_t*>(d + i), opacity);
            continue;
#else
            if (allOpaque) {
                r = hn::Or(ModeColours<Mode, true>(sv, dv, m.w, da), KC<int32_t(0xFF000000u)>());
                hn::StoreU(hn::IfThenElse(noSource, dv, r), di, d + i);
                continue;
            }
            r = hn::And(ModeColours<Mode, false>(sv, dv, m.w, da), KC<0xFFFFFF>());
#endif
        }
        r = hn::Or(r, hn::ShiftLeft<24>(m.na));
        // An empty destination pixel takes the source with alpha e.
        r = hn::IfThenElse(hn::Eq(da, hn::Zero(di)), hn::Or(hn::And(sv, KC<0xFFFFFF>()), hn::ShiftLeft<24>(m.e)), r);
        r = hn::IfThenElse(noSource, dv, r);
        hn::StoreU(r, di, d + i);
    }
    for (; i < count; ++i)
        ModePixel<Mode>(reinterpret_cast<const uint8_t*>(s + i), reinterpret_cast<uint8_t*>(d + i), opacity);
}

// d moved toward s by t/256 in each colour channel of packed pixels:
// (s * t + d * (256 - t)) >> 8, red and blue side by side in one multiply.
HWY_INLINE VI LerpColours(VI s, VI d, VI t)
{
    const VI rbMask = KC<0x00FF00FF>();
    const VI gMask = KC<0x0000FF00>();
    const VI it = hn::Sub(KC<256>(), t);
    const VI rb = hn::Add(hn::Mul(hn::And(s, rbMask), t), hn::Mul(hn::And(d, rbMask), it));
    const VI g = hn::Add(hn::Mul(hn::And(s, gMask), t), hn::Mul(hn::And(d, gMask), it));
    return hn::Or(hn::And(hn::ShiftRight<8>(rb), rbMask), hn::And(hn::ShiftRight<8>(g), gMask));
}

HWY_INLINE VI UnpremultiplyVec(VI sv, VI sa)
{
    const VI den = hn::Add(sa, KC<1>());
    const VI b = hn::And(SmallQuotient(hn::ShiftLeft<8>(Channel(sv, 0)), den), KC<255>());
    const VI g = hn::And(SmallQuotient(hn::ShiftLeft<8>(Channel(sv, 8)), den), KC<255>());
    const VI r = hn::And(SmallQuotient(hn::ShiftLeft<8>(Channel(sv, 16)), den), KC<255>());
    return hn::Or(hn::Or(b, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<24>(sa)));
}

template <bool PreMult, bool Full>
void BlendSpanImpl(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const DI di;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(di));
    const auto* s = static_cast<const int32_t*>(source);
    auto* d = static_cast<int32_t*>(dest);
    const VI o = K(opacity);
    const VI k255 = KC<255>();
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        VI sv = hn::LoadU(di, s + i);
        const VI sa = AlphaOf(sv);
        const auto noSource = hn::Eq(sa, hn::Zero(di));
        if (hn::AllTrue(di, noSource))
            continue;
        if constexpr (PreMult)
            sv = UnpremultiplyVec(sv, sa);
        const auto fullSource = hn::Eq(sa, k255);
        if constexpr (Full) {
            if (hn::AllTrue(di, fullSource)) {
                hn::StoreU(sv, di, d + i);
                continue;
            }
        }
        const VI dv = hn::LoadU(di, d + i);
        const VI e = Full ? sa : hn::ShiftRight<8>(hn::Mul(sa, o));
        const VI da = AlphaOf(dv);
        const auto opaque = hn::Eq(da, k255);
        const auto empty = hn::Eq(da, hn::Zero(di));
        VI r;
        if (hn::AllTrue(di, opaque)) {
            r = hn::Or(LerpColours(sv, dv, e), KC<int32_t(0xFF000000u)>());
            if constexpr (Full)
                r = hn::IfThenElse(fullSource, sv, r);
        } else {
            // An empty destination pixel takes the source colour with alpha e
            // (at full opacity, the source pixel itself).
            const VI taken = Full ? sv : hn::Or(hn::And(sv, KC<0xFFFFFF>()), hn::ShiftLeft<24>(e));
            if (hn::AllTrue(di, empty)) {
                r = taken;
            } else {
                // The weight needs no case of its own for opaque pixels: its
                // divisor (the new alpha) is 255 there and the quotient e for
                // every e below 255. Where e is 255 (a full source at full
                // opacity) the divisor is 255, on an empty pixel it is e: the
                // weight is 256 and the new alpha 255 or e, the source pixel
                // with alpha e, as it should be. Only below full opacity may e
                // be 0 on an empty pixel (divisor 0), which then takes
                // `taken`; the new alpha stays below 256.
                const VI na = NewAlpha(e, da);
                const VI w = SmallQuotient(hn::ShiftLeft<8>(e), na);
                r = hn::Or(LerpColours(sv, dv, w), hn::ShiftLeft<24>(na));
                if constexpr (!Full)
                    r = hn::IfThenElse(empty, taken, r);
            }
        }
        r = hn::IfThenElse(noSource, dv, r);
        hn::StoreU(r, di, d + i);
    }
    for (; i < count; ++i) {
        const auto* sp = reinterpret_cast<const uint8_t*>(s + i);
        auto* dp = reinterpret_cast<uint8_t*>(d + i);
        if constexpr (PreMult)
            PreMultToRGBA(sp, dp, opacity);
        else
            BlendPixel(sp, dp, opacity);
    }
}

template <bool PreMult>
void BlendSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    if (opacity == 255)
        BlendSpanImpl<PreMult, true>(source, dest, count, opacity);
    else
        BlendSpanImpl<PreMult, false>(source, dest, count, opacity);
}

void RawSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t)
{
    if (count > 0)
        std::memcpy(dest, source, static_cast<size_t>(count) * 4);
}

// Onto a 3-byte destination: the destination is opaque, which is what the
// 4-byte routines do with a destination of alpha 255, so the span is widened
// into a buffer with alpha 255, composited there and narrowed back.
template <TFGESpanBlendProc Core>
void OntoRGBSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    constexpr std::ptrdiff_t kChunk = 256;
    alignas(64) uint32_t buffer[kChunk];
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    while (count > 0) {
        const std::ptrdiff_t n = std::min(count, kChunk);
        for (std::ptrdiff_t i = 0; i < n; ++i)
            buffer[i] = 0xFF000000u | d[3 * i] | (uint32_t(d[3 * i + 1]) << 8) | (uint32_t(d[3 * i + 2]) << 16);
        Core(s, buffer, n, opacity);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            d[3 * i] = static_cast<uint8_t>(buffer[i]);
            d[3 * i + 1] = static_cast<uint8_t>(buffer[i] >> 8);
            d[3 * i + 2] = static_cast<uint8_t>(buffer[i] >> 16);
        }
        s += 4 * n;
        d += 3 * n;
        count -= n;
    }
}

template <int... Modes>
void FillModeSpans(TFGESpanBlendTable* table, std::integer_sequence<int, Modes...>)
{
    ((void)((*table)[pfRGBA][pfRGBA][Modes + bmMultiply] = ModeSpan<Modes + bmMultiply>), ...);
    ((void)((*table)[pfRGBA][pfRGB][Modes + bmMultiply] = OntoRGBSpan<ModeSpan<Modes + bmMultiply>>), ...);
}

// Onto a 1-byte destination: grey(S) = (blue + green + red) div 3, written
// (raw) or blended as BlendOntoGray does.
HWY_INLINE VI GreyOf(VI sv)
{
    // x div 3 as (x * 43691) >> 17, exact for x below 98304.
    const VI sum = hn::Add(hn::Add(Channel(sv, 0), Channel(sv, 8)), Channel(sv, 16));
    return hn::ShiftRight<17>(hn::Mul(sum, KC<43691>()));
}

template <int Kind>  // 0 raw, 1 blend, 2 premultiplied blend
void OntoGraySpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const DI di;
    const hn::Rebind<uint8_t, DI> d8;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(di));
    const auto* s = static_cast<const int32_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    const VI o = K(opacity);
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        VI sv = hn::LoadU(di, s + i);
        if constexpr (Kind == 0) {
            hn::StoreU(hn::DemoteTo(d8, GreyOf(sv)), d8, d + i);
            continue;
        } else {
            const VI sa = AlphaOf(sv);
            const auto noSource = hn::Eq(sa, hn::Zero(di));
            if (hn::AllTrue(di, noSource))
                continue;
            if constexpr (Kind == 2)
                sv = UnpremultiplyVec(sv, sa);
            const VI g = GreyOf(sv);
            const VI dv = hn::PromoteTo(di, hn::LoadU(d8, d + i));
            // lerp8(D, g, t) = (g * t + D * (256 - t)) >> 8.
            const VI t = opacity == 255 ? sa : hn::ShiftRight<8>(hn::Mul(sa, o));
            VI r = hn::ShiftRight<8>(hn::Add(hn::Mul(g, t), hn::Mul(dv, hn::Sub(KC<256>(), t))));
            if (opacity == 255)
                r = hn::IfThenElse(hn::Eq(sa, KC<255>()), g, r);
            r = hn::IfThenElse(noSource, dv, r);
            hn::StoreU(hn::DemoteTo(d8, r), d8, d + i);
        }
    }
    for (; i < count; ++i) {
        const auto* sp = reinterpret_cast<const uint8_t*>(s + i);
        if constexpr (Kind == 0)
            RawToGray(sp, d + i, opacity);
        else if constexpr (Kind == 1)
            BlendToGray(sp, d + i, opacity);
        else
            PreMultToGray(sp, d + i, opacity);
    }
}

// Puts this instruction set's span routines into the table.
void FillRGBASpans(TFGESpanBlendTable* table)
{
    (*table)[pfRGBA][pfGray][bmRaw] = OntoGraySpan<0>;
    (*table)[pfRGBA][pfGray][bmBlend] = OntoGraySpan<1>;
    (*table)[pfRGBA][pfGray][bmBlendPreMult] = OntoGraySpan<2>;
    (*table)[pfRGBA][pfRGBA][bmRaw] = RawSpan;
    (*table)[pfRGBA][pfRGBA][bmBlend] = BlendSpan<false>;
    (*table)[pfRGBA][pfRGBA][bmBlendPreMult] = BlendSpan<true>;
    (*table)[pfRGBA][pfRGB][bmBlend] = OntoRGBSpan<BlendSpan<false>>;
    (*table)[pfRGBA][pfRGB][bmBlendPreMult] = OntoRGBSpan<BlendSpan<true>>;
    FillModeSpans(table, std::make_integer_sequence<int, bmLuminance - bmMultiply + 1>());
}

}  // namespace HWY_NAMESPACE
}  // namespace fge_rgba
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace fge_rgba {
HWY_EXPORT(FillRGBASpans);
}  // namespace fge_rgba

void RegisterRGBAComposites()
{
    using namespace fge_rgba;
    SetCompositeCell<RawToRGBA, 4, 4>(pfRGBA, pfRGBA, bmRaw);
    SetCompositeCell<BlendToRGBA, 4, 4>(pfRGBA, pfRGBA, bmBlend);
    SetCompositeCell<PreMultToRGBA, 4, 4>(pfRGBA, pfRGBA, bmBlendPreMult);
    SetCompositeCell<RawToRGB, 4, 3>(pfRGBA, pfRGB, bmRaw);
    SetCompositeCell<BlendToRGB, 4, 3>(pfRGBA, pfRGB, bmBlend);
    SetCompositeCell<PreMultToRGB, 4, 3>(pfRGBA, pfRGB, bmBlendPreMult);
    SetCompositeCell<RawToGray, 4, 1>(pfRGBA, pfGray, bmRaw);
    SetCompositeCell<BlendToGray, 4, 1>(pfRGBA, pfGray, bmBlend);
    SetCompositeCell<PreMultToGray, 4, 1>(pfRGBA, pfGray, bmBlendPreMult);
    RegisterModes(std::make_integer_sequence<int, bmLuminance - bmMultiply + 1>());
    HWY_DYNAMIC_DISPATCH(FillRGBASpans)(&SpanBlendTable);
}

#endif  // HWY_ONCE
