// This file is compiled once per instruction set by Highway's
// foreach_target: the scalar part and the registration are guarded so that
// they exist once; the vector part lives in a namespace per target.

#ifndef CORVENNA_COMPOSITE_IMPASTO_ONCE
#define CORVENNA_COMPOSITE_IMPASTO_ONCE

#include "engine/FGE_CompositeImpasto.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

#include <cstring>

namespace fge_relief {

inline void CopyRelief(const uint8_t* s, uint8_t* d)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Mixes the source's normal into a destination that already holds weight da
// (not 0, not 255), with the source weight e.
inline void MixRelief(const uint8_t* s, uint8_t* d, int32_t da, int32_t e)
{
    d[2] = static_cast<uint8_t>(da + (((256 - da) * e) >> 8));
    const int32_t w = (e * 256) / (e + (((256 - e) * da) >> 8));
    d[0] = static_cast<uint8_t>(Lerp8(d[0], s[0], w));
    d[1] = static_cast<uint8_t>(Lerp8(d[1], s[1], w));
}

void ReliefRaw(const void* source, void* dest, uint8_t)
{
    CopyRelief(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest));
}

void ReliefBlend(const void* source, void* dest, uint8_t o)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    const int32_t sa = s[2];
    const int32_t da = d[2];
    int32_t e;
    if (o == 255) {
        if (sa == 255 || da == 0) {
            CopyRelief(s, d);
            return;
        }
        e = sa;
    } else {
        // Under reduced opacity a relief source does not land on an empty
        // relief pixel.
        if (sa == 0 || da == 0)
            return;
        e = (o * sa) >> 8;
    }
    if (da == 255) {
        d[0] = static_cast<uint8_t>(Lerp8(d[0], s[0], e));
        d[1] = static_cast<uint8_t>(Lerp8(d[1], s[1], e));
    } else {
        MixRelief(s, d, da, e);
    }
}

// Onto a 4-byte buffer holding relief in bytes 0..2; byte 3 is cleared.
void ReliefToBufferRaw(const void* source, void* dest, uint8_t o)
{
    ReliefRaw(source, dest, o);
    static_cast<uint8_t*>(dest)[3] = 0;
}

void ReliefToBufferBlend(const void* source, void* dest, uint8_t o)
{
    ReliefBlend(source, dest, o);
    static_cast<uint8_t*>(dest)[3] = 0;
}

void ReliefRawSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t)
{
    if (count > 0)
        std::memcpy(dest, source, static_cast<size_t>(count) * 3);
}

}  // namespace fge_relief

#endif  // CORVENNA_COMPOSITE_IMPASTO_ONCE

// --- vectorised spans, once per instruction set -----------------------------

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/FGE_CompositeImpasto.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace fge_relief {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Relief pixels are worked on 16 a time (128-bit rows of bytes, widened to
// 16-bit lanes): every product of the rules fits 16 bits unsigned.
using D16 = hn::ScalableTag<uint16_t>;
using D8 = hn::Rebind<uint8_t, D16>;
using D32 = hn::Repartition<uint32_t, D16>;
using V16 = hn::Vec<D16>;
using V8 = hn::Vec<D8>;

HWY_INLINE V16 K(uint16_t v) { return hn::Set(D16(), v); }

// Lanes holding 0..255 narrowed to bytes.
HWY_INLINE V8 Narrow(V16 v) { return hn::DemoteTo(D8(), hn::BitCast(hn::RebindToSigned<D16>(), v)); }

// a div b for a < 2^16 and 1 <= b <= 2^9, lane by lane: the quotient of
// the floats, rounded once, lies within 2^-15 of the true one, while a true
// quotient that is not whole lies at least 1/b below the next integer, so
// truncating it gives the integer quotient.
HWY_INLINE V16 IntDiv(V16 a, V16 b)
{
    const D16 d16;
    const hn::Half<D16> dh;
    const hn::Rebind<uint32_t, decltype(dh)> d32;
    const hn::Rebind<int32_t, decltype(dh)> di32;
    const hn::Rebind<float, decltype(dh)> df;
    const auto half = [&](hn::Vec<decltype(dh)> x, hn::Vec<decltype(dh)> y) {
        const auto xf = hn::ConvertTo(df, hn::BitCast(di32, hn::PromoteTo(d32, x)));
        const auto yf = hn::ConvertTo(df, hn::BitCast(di32, hn::PromoteTo(d32, y)));
        return hn::DemoteTo(dh, hn::ConvertTo(di32, hn::Div(xf, yf)));
    };
    return hn::Combine(d16, half(hn::UpperHalf(dh, a), hn::UpperHalf(dh, b)),
                       half(hn::LowerHalf(dh, a), hn::LowerHalf(dh, b)));
}

// ((s - d) * t + d * 256) >> 8 with t in 0..256, as s * t + d * (256 - t),
// which stays below 2^16.
HWY_INLINE V16 Lerp(V16 d, V16 s, V16 t)
{
    return hn::ShiftRight<8>(hn::Add(hn::Mul(s, t), hn::Mul(d, hn::Sub(K(256), t))));
}

// One vector of relief pixels: the three result bytes of ReliefBlend, the
// source (s0, s1, sa) composited onto the destination (d0, d1, da).
template <bool Full>
HWY_INLINE void BlendVec(V16 s0, V16 s1, V16 sa, V16& d0, V16& d1, V16& da, V16 o)
{
    const D16 d16;
    const V16 zero = hn::Zero(d16);
    const V16 e = Full ? sa : hn::ShiftRight<8>(hn::Mul(sa, o));
    const auto opaque = hn::Eq(da, K(255));
    const auto empty = hn::Eq(da, zero);
    const auto pass = Full ? hn::Or(hn::Eq(sa, K(255)), empty) : hn::Or(hn::Eq(sa, zero), empty);
    // The new weight; at da = 255 it stays 255, as the opaque rule leaves it.
    V16 r2 = hn::Add(da, hn::ShiftRight<8>(hn::Mul(hn::Sub(K(256), da), e)));
    V16 t = e;
    // A partly filled destination takes the source by e * 256 divided by
    // e + ((256 - e) * da) >> 8, which is the new weight: both are the floor
    // of (256 * (e + da) - e * da) / 256.
    const auto mixed = hn::AndNot(hn::Or(opaque, pass), hn::FirstN(d16, hn::Lanes(d16)));
    if (!hn::AllFalse(d16, mixed))
        t = hn::IfThenElse(mixed, IntDiv(hn::ShiftLeft<8>(e), hn::Max(r2, K(1))), e);
    V16 r0 = Lerp(d0, s0, t);
    V16 r1 = Lerp(d1, s1, t);
    if constexpr (Full) {
        // sa = 255 or an empty destination: the source is copied.
        r0 = hn::IfThenElse(pass, s0, r0);
        r1 = hn::IfThenElse(pass, s1, r1);
        r2 = hn::IfThenElse(pass, sa, r2);
    } else {
        // sa = 0 or an empty destination: the destination stays.
        r0 = hn::IfThenElse(pass, d0, r0);
        r1 = hn::IfThenElse(pass, d1, r1);
        r2 = hn::IfThenElse(pass, da, r2);
    }
    d0 = r0;
    d1 = r1;
    da = r2;
}

// Relief onto relief (3 bytes onto 3 bytes): a whole vector of bytes per
// channel; the pass and skip tests work on the bytes, the arithmetic on two
// halves of 16-bit lanes (each block's lower and upper bytes).
template <bool Full>
void BlendSpanImpl(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const hn::ScalableTag<uint8_t> d8;
    const hn::Repartition<uint16_t, decltype(d8)> d16;
    using VB = hn::Vec<decltype(d8)>;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(d8));
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    const V16 o = K(opacity);
    const VB zero = hn::Zero(d8);
    const auto all = hn::Eq(zero, zero);
    // The bytes of each block, lower half first, from lanes whose low bytes
    // hold the lower half and whose high bytes hold the upper half.
    alignas(16) static constexpr uint8_t kJoin[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    const VB join = hn::LoadDup128(d8, kJoin);
    const auto lower = [&](VB v) { return hn::BitCast(d16, hn::InterleaveLower(d8, v, zero)); };
    const auto upper = [&](VB v) { return hn::BitCast(d16, hn::InterleaveUpper(d8, v, zero)); };
    const auto bytes = [&](V16 lo, V16 hi) {
        return hn::TableLookupBytes(hn::Or(hn::BitCast(d8, lo), hn::BitCast(d8, hn::ShiftLeft<8>(hi))), join);
    };
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        VB s0, s1, s2, t0, t1, t2;
        hn::LoadInterleaved3(d8, s + 3 * i, s0, s1, s2);
        hn::LoadInterleaved3(d8, d + 3 * i, t0, t1, t2);
        const auto empty = hn::Eq(t2, zero);
        // Full: sa = 255 or an empty destination copies the source; else
        // sa = 0 or an empty destination leaves the destination.
        const auto pass = hn::Or(hn::Eq(s2, Full ? hn::Set(d8, 255) : zero), empty);
        if (hn::AllTrue(d8, pass)) {
            if constexpr (Full)
                std::memcpy(d + 3 * i, s + 3 * i, static_cast<size_t>(3 * n));
            continue;
        }
        // Weight 0 leaves a destination of some weight as it is (relief
        // painted in strokes: the pixels beside them).
        if (Full && hn::AllTrue(d8, hn::AndNot(empty, hn::Eq(s2, zero))))
            continue;
        // A partly filled destination costs a division; most vectors have none.
        const bool mixed = !hn::AllFalse(d8, hn::AndNot(hn::Or(hn::Eq(t2, hn::Set(d8, 255)), pass), all));
        const auto half = [&](const auto& of, V16& r0, V16& r1, V16& r2) {
            const V16 sa = of(s2), da = of(t2);
            const V16 e = Full ? sa : hn::ShiftRight<8>(hn::Mul(sa, o));
            // The new weight; at da = 255 it stays 255, as the opaque rule
            // leaves it. A partly filled destination takes the source by
            // e * 256 divided by e + ((256 - e) * da) >> 8, which is the new
            // weight: both are the floor of (256 * (e + da) - e * da) / 256.
            r2 = hn::Add(da, hn::ShiftRight<8>(hn::Mul(hn::Sub(K(256), da), e)));
            V16 t = e;
            if (mixed)
                t = hn::IfThenElse(hn::Eq(da, K(255)), e, IntDiv(hn::ShiftLeft<8>(e), hn::Max(r2, K(1))));
            r0 = Lerp(of(t0), of(s0), t);
            r1 = Lerp(of(t1), of(s1), t);
        };
        V16 a0, a1, a2, b0, b1, b2;
        half(lower, a0, a1, a2);
        half(upper, b0, b1, b2);
        const VB keep0 = Full ? s0 : t0, keep1 = Full ? s1 : t1, keep2 = Full ? s2 : t2;
        hn::StoreInterleaved3(hn::IfThenElse(pass, keep0, bytes(a0, b0)), hn::IfThenElse(pass, keep1, bytes(a1, b1)),
                              hn::IfThenElse(pass, keep2, bytes(a2, b2)), d8, d + 3 * i);
    }
    for (; i < count; ++i)
        ReliefBlend(s + 3 * i, d + 3 * i, opacity);
}

void BlendSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    if (opacity == 255)
        BlendSpanImpl<true>(source, dest, count, opacity);
    else
        BlendSpanImpl<false>(source, dest, count, opacity);
}

// The 4-byte buffer pixels (relief in bytes 0..2) of a vector as three
// 16-bit lane vectors, and back with byte 3 cleared.
HWY_INLINE void LoadBuffer(const uint32_t* p, V16& b0, V16& b1, V16& b2)
{
    const D16 d16;
    const hn::Half<D16> dh;
    const hn::Rebind<uint32_t, decltype(dh)> d32;
    const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(hn::Lanes(dh));
    const auto lo = hn::LoadU(d32, p), hi = hn::LoadU(d32, p + half);
    const hn::Rebind<int32_t, decltype(dh)> di32;
    const auto byteMask = hn::Set(d32, 255u);
    const auto channel = [&](int shift) {
        return hn::Combine(d16, hn::DemoteTo(dh, hn::BitCast(di32, hn::And(hn::ShiftRightSame(hi, shift), byteMask))),
                           hn::DemoteTo(dh, hn::BitCast(di32, hn::And(hn::ShiftRightSame(lo, shift), byteMask))));
    };
    b0 = channel(0);
    b1 = channel(8);
    b2 = channel(16);
}

HWY_INLINE void StoreBuffer(V16 b0, V16 b1, V16 b2, uint32_t* p)
{
    const hn::Half<D16> dh;
    const hn::Rebind<uint32_t, decltype(dh)> d32;
    const std::ptrdiff_t half = static_cast<std::ptrdiff_t>(hn::Lanes(dh));
    const auto pack = [&](hn::Vec<decltype(dh)> x, hn::Vec<decltype(dh)> y, hn::Vec<decltype(dh)> z) {
        return hn::Or(hn::PromoteTo(d32, x),
                      hn::Or(hn::ShiftLeft<8>(hn::PromoteTo(d32, y)), hn::ShiftLeft<16>(hn::PromoteTo(d32, z))));
    };
    hn::StoreU(pack(hn::LowerHalf(dh, b0), hn::LowerHalf(dh, b1), hn::LowerHalf(dh, b2)), d32, p);
    hn::StoreU(pack(hn::UpperHalf(dh, b0), hn::UpperHalf(dh, b1), hn::UpperHalf(dh, b2)), d32, p + half);
}

// Relief onto a 4-byte buffer: bytes 0..2 hold the relief, byte 3 is cleared.
template <bool Full>
void ToBufferBlendImpl(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const D16 d16;
    const D8 d8;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(d16));
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint32_t*>(dest);
    const V16 o = K(opacity);
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        V8 s0, s1, s2;
        hn::LoadInterleaved3(d8, s + 3 * i, s0, s1, s2);
        V16 d0, d1, da;
        LoadBuffer(d + i, d0, d1, da);
        BlendVec<Full>(hn::PromoteTo(d16, s0), hn::PromoteTo(d16, s1), hn::PromoteTo(d16, s2), d0, d1, da, o);
        StoreBuffer(d0, d1, da, d + i);
    }
    for (; i < count; ++i)
        ReliefToBufferBlend(s + 3 * i, d + i, opacity);
}

void ToBufferBlendSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    if (opacity == 255)
        ToBufferBlendImpl<true>(source, dest, count, opacity);
    else
        ToBufferBlendImpl<false>(source, dest, count, opacity);
}

void ToBufferRawSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    const D16 d16;
    const D8 d8;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(hn::Lanes(d16));
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint32_t*>(dest);
    std::ptrdiff_t i = 0;
    for (; i + n <= count; i += n) {
        V8 s0, s1, s2;
        hn::LoadInterleaved3(d8, s + 3 * i, s0, s1, s2);
        StoreBuffer(hn::PromoteTo(d16, s0), hn::PromoteTo(d16, s1), hn::PromoteTo(d16, s2), d + i);
    }
    for (; i < count; ++i)
        ReliefToBufferRaw(s + 3 * i, d + i, opacity);
}

#endif  // HWY_TARGET != HWY_SCALAR

// Puts this instruction set's span routines into the table (the single-lane
// fallback keeps the scalar loops).
void FillReliefSpans(TFGESpanBlendTable* table)
{
#if HWY_TARGET == HWY_SCALAR
    (void)table;
#else
    (*table)[pfRelief][pfRelief][bmRaw] = ReliefRawSpan;
    (*table)[pfRelief][pfRelief][bmBlend] = BlendSpan;
    (*table)[pfRelief][pfRGBA][bmRaw] = ToBufferRawSpan;
    (*table)[pfRelief][pfRGBA][bmBlend] = ToBufferBlendSpan;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace fge_relief
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace fge_relief {
HWY_EXPORT(FillReliefSpans);
}  // namespace fge_relief

void RegisterImpastoComposites()
{
    using namespace fge_relief;
    SetCompositeCell<ReliefRaw, 3, 3>(pfRelief, pfRelief, bmRaw);
    SetCompositeCell<ReliefBlend, 3, 3>(pfRelief, pfRelief, bmBlend);
    SetCompositeSpanCell<ReliefToBufferRaw, 3, 4>(pfRelief, pfRGBA, bmRaw);
    SetCompositeSpanCell<ReliefToBufferBlend, 3, 4>(pfRelief, pfRGBA, bmBlend);
    HWY_DYNAMIC_DISPATCH(FillReliefSpans)(&SpanBlendTable);
}

#endif  // HWY_ONCE
