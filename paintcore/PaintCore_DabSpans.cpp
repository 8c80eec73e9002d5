// This file is compiled once per instruction set by Highway's
// foreach_target: the scalar part and the entry points exist once; the
// vector part lives in a namespace per target.

#ifndef CORVENNA_DAB_SPANS_ONCE
#define CORVENNA_DAB_SPANS_ONCE

#include "paintcore/PaintCore_DabSpans.h"

#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileWorkers.h"

#include <algorithm>

void RunDabBands(int32_t width, int32_t rows, const std::function<void(int32_t, int32_t)>& band)
{
    if (rows <= 0)
        return;
    if (width < kDabBandWidth || rows <= kDabBandRows || TileWorkerCount() == 1) {
        band(0, rows);
        return;
    }
    // One band a thread, and few threads: the pool wakes a helper per job,
    // which costs about as much as a band's work on a busy machine.
    const int32_t count = std::min({(rows + kDabBandRows - 1) / kDabBandRows, TileWorkerCount(), kDabMaxBands});
    const int32_t size = (rows + count - 1) / count;
    RunTileJobs(count, [&](int32_t job) {
        const int32_t first = job * size;
        if (first < rows)
            band(first, std::min(rows, first + size));
    });
}

void ShiftMaskRowScalar(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width,
                        const TCVMaskShiftWeights& w)
{
    if (width <= 0)
        return;
    out[0] = static_cast<uint8_t>((w.Self * row[0] + (up ? w.Up * up[0] : 0)) >> 16);
    if (up != nullptr) {
        for (int32_t x = 1; x < width; ++x)
            out[x] = static_cast<uint8_t>(
                (w.Self * row[x] + w.Left * row[x - 1] + w.Up * up[x] + w.UpLeft * up[x - 1]) >> 16);
    } else {
        for (int32_t x = 1; x < width; ++x)
            out[x] = static_cast<uint8_t>((w.Self * row[x] + w.Left * row[x - 1]) >> 16);
    }
}

void PaintColorSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip)
            BlendOpaqueOntoRGBA(colour, pixels + 4 * i, weights[i]);
}

void PaintCoverageSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage,
                               const int32_t* weightOf, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t weight = weightOf[coverage[i]];
        if (weight != kSpanSkip)
            BlendOpaqueOntoRGBA(colour, pixels + 4 * i, weight);
    }
}

void PaintProductSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                              int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (coverage[i] != 0)
            BlendOpaqueOntoRGBA(colour, pixels + 4 * i, ProductWeight(coverage[i], opacity));
}

#endif  // CORVENNA_DAB_SPANS_ONCE

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "paintcore/PaintCore_DabSpans.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pc_dabspans {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Shifts columns x.. of the row in vectors of the tag's size; returns the
// first column left over.
template <class D32>
HWY_INLINE int32_t ShiftColumns(D32 d32, const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t x,
                                int32_t width, const TCVMaskShiftWeights& w)
{
    const hn::RebindToSigned<D32> di32;
    const hn::Rebind<uint8_t, D32> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
    const auto self = hn::Set(d32, w.Self);
    const auto left = hn::Set(d32, w.Left);
    const auto upw = hn::Set(d32, w.Up);
    const auto upLeft = hn::Set(d32, w.UpLeft);
    for (; x + n <= width; x += n) {
        auto sum = hn::Mul(self, hn::PromoteTo(d32, hn::LoadU(d8, row + x)));
        sum = hn::Add(hn::Mul(left, hn::PromoteTo(d32, hn::LoadU(d8, row + x - 1))), sum);
        if (up != nullptr) {
            sum = hn::Add(hn::Mul(upw, hn::PromoteTo(d32, hn::LoadU(d8, up + x))), sum);
            sum = hn::Add(hn::Mul(upLeft, hn::PromoteTo(d32, hn::LoadU(d8, up + x - 1))), sum);
        }
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di32, hn::ShiftRight<16>(sum))), d8, out + x);
    }
    return x;
}

void ShiftMaskRowVec(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width,
                     const TCVMaskShiftWeights& w)
{
    if (width <= 0)
        return;
    out[0] = static_cast<uint8_t>((w.Self * row[0] + (up ? w.Up * up[0] : 0)) >> 16);
    int32_t x = ShiftColumns(hn::ScalableTag<uint32_t>(), row, up, out, 1, width, w);
    x = ShiftColumns(hn::CappedTag<uint32_t, 4>(), row, up, out, x, width, w);
    for (; x < width; ++x) {
        uint32_t sum = w.Self * row[x] + w.Left * row[x - 1];
        if (up != nullptr)
            sum += w.Up * up[x] + w.UpLeft * up[x - 1];
        out[x] = static_cast<uint8_t>(sum >> 16);
    }
}

// Paints pixels i.. in vectors of the tag's size; returns the first pixel
// left over.
// The weights of pixels i.. : read from a row of weights, or looked up by
// coverage byte.
struct TRowWeights {
    const int32_t* Weights;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        return hn::LoadU(di, Weights + i);
    }
    void Scalar(const uint8_t* colour, uint8_t* p, int32_t i, int32_t n) const
    {
        PaintColorSpan32Scalar(colour, p, Weights + i, n);
    }
};

struct TCoverageWeights {
    const uint8_t* Coverage;
    const int32_t* WeightOf;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        const hn::Rebind<uint8_t, DI> d8;
        return hn::GatherIndex(di, WeightOf, hn::PromoteTo(di, hn::LoadU(d8, Coverage + i)));
    }
    void Scalar(const uint8_t* colour, uint8_t* p, int32_t i, int32_t n) const
    {
        PaintCoverageSpan32Scalar(colour, p, Coverage + i, WeightOf, n);
    }
};

struct TProductWeights {
    const uint8_t* Coverage;
    int32_t Opacity;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        const hn::Rebind<uint8_t, DI> d8;
        const auto c = hn::PromoteTo(di, hn::LoadU(d8, Coverage + i));
        // (c o + 127) div 255 for values below 65535: (v + 1 + v / 256) / 256.
        const auto v = hn::Add(hn::Mul(c, hn::Set(di, Opacity)), hn::Set(di, 127));
        const auto w = hn::ShiftRight<8>(hn::Add(hn::Add(v, hn::Set(di, 1)), hn::ShiftRight<8>(v)));
        return hn::IfThenElse(hn::Eq(c, hn::Zero(di)), hn::Set(di, kSpanSkip), w);
    }
    void Scalar(const uint8_t* colour, uint8_t* p, int32_t i, int32_t n) const
    {
        PaintProductSpan32Scalar(colour, p, Coverage + i, Opacity, n);
    }
};

template <class DI, class Weights>
HWY_INLINE int32_t PaintPixels(DI di, const uint8_t* colour, uint8_t* pixels, const Weights& weights, int32_t i,
                               int32_t count)
{
    const hn::RebindToUnsigned<DI> du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const int32_t c0 = colour[0], c1 = colour[1], c2 = colour[2];
    const auto packed = hn::Set(di, c0 | (c1 << 8) | (c2 << 16));
    const auto opaque = hn::Set(di, static_cast<int32_t>(0xFF000000u));
    const auto full = hn::Set(di, 255);
    const auto zero = hn::Zero(di);
    const auto skip = hn::Set(di, kSpanSkip);
    const auto byteMask = hn::Set(di, 0xFF);
    const auto cb = hn::Set(di, c0), cg = hn::Set(di, c1), cr = hn::Set(di, c2);
    auto lerp = [&](auto dch, auto cch, auto o) {
        // ((c - d) o + 256 d) >> 8 = (c o + d (256 - o)) >> 8, never negative.
        return hn::ShiftRight<8>(hn::Add(hn::Mul(hn::Sub(cch, dch), o), hn::ShiftLeft<8>(dch)));
    };
    for (; i + n <= count; i += n) {
        uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(i);
        const auto o = weights.Load(di, i);
        const auto isFull = hn::Eq(o, full);
        if (hn::AllTrue(di, isFull)) {
            // Full coverage at full opacity: the colour, opaque.
            hn::StoreU(hn::BitCast(du, hn::Or(packed, opaque)), du, reinterpret_cast<uint32_t*>(p));
            continue;
        }
        const auto paint = hn::Gt(o, skip);
        if (hn::AllFalse(di, paint))
            continue;
        const auto px = hn::BitCast(di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(p)));
        const auto da = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, px)));
        const auto set = hn::And(paint, hn::Or(isFull, hn::Eq(da, zero)));
        const auto blend = hn::AndNot(set, hn::And(paint, hn::Eq(da, full)));
        const auto partial = hn::AndNot(hn::Or(set, blend), paint);
        if (!hn::AllFalse(di, partial)) {
            // Half-transparent pixels take a division: the scalar blend.
            weights.Scalar(colour, p, i, n);
            continue;
        }
        const auto db = hn::And(px, byteMask);
        const auto dg = hn::And(hn::ShiftRight<8>(px), byteMask);
        const auto dr = hn::And(hn::ShiftRight<16>(px), byteMask);
        const auto blended = hn::Or(hn::Or(lerp(db, cb, o), hn::ShiftLeft<8>(lerp(dg, cg, o))),
                                    hn::Or(hn::ShiftLeft<16>(lerp(dr, cr, o)), opaque));
        const auto laid = hn::Or(packed, hn::ShiftLeft<24>(o));
        const auto result = hn::IfThenElse(set, laid, hn::IfThenElse(blend, blended, px));
        hn::StoreU(hn::BitCast(du, result), du, reinterpret_cast<uint32_t*>(p));
    }
    return i;
}

void PaintColorSpan32Vec(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    const TRowWeights row{weights};
    int32_t i = PaintPixels(hn::ScalableTag<int32_t>(), colour, pixels, row, 0, count);
    i = PaintPixels(hn::CappedTag<int32_t, 4>(), colour, pixels, row, i, count);
    if (i < count)
        PaintColorSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), weights + i, count - i);
}

void PaintCoverageSpan32Vec(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, const int32_t* weightOf,
                            int32_t count)
{
    const TCoverageWeights row{coverage, weightOf};
    int32_t i = PaintPixels(hn::ScalableTag<int32_t>(), colour, pixels, row, 0, count);
    i = PaintPixels(hn::CappedTag<int32_t, 4>(), colour, pixels, row, i, count);
    if (i < count)
        PaintCoverageSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), coverage + i, weightOf,
                                  count - i);
}

void PaintProductSpan32Vec(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                           int32_t count)
{
    const TProductWeights row{coverage, opacity};
    int32_t i = PaintPixels(hn::ScalableTag<int32_t>(), colour, pixels, row, 0, count);
    i = PaintPixels(hn::CappedTag<int32_t, 4>(), colour, pixels, row, i, count);
    if (i < count)
        PaintProductSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), coverage + i, opacity,
                                 count - i);
}

}  // namespace HWY_NAMESPACE
}  // namespace pc_dabspans
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace pc_dabspans {
HWY_EXPORT(ShiftMaskRowVec);
HWY_EXPORT(PaintColorSpan32Vec);
HWY_EXPORT(PaintCoverageSpan32Vec);
HWY_EXPORT(PaintProductSpan32Vec);
}  // namespace pc_dabspans

void ShiftMaskRow(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width, const TCVMaskShiftWeights& w)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::ShiftMaskRowVec)(row, up, out, width, w);
}

void PaintColorSpan32(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintColorSpan32Vec)(colour, pixels, weights, count);
}

#endif  // HWY_ONCE

#if HWY_ONCE
void PaintCoverageSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, const int32_t* weightOf,
                         int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintCoverageSpan32Vec)(colour, pixels, coverage, weightOf, count);
}
#endif  // HWY_ONCE

#if HWY_ONCE
void PaintProductSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                        int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintProductSpan32Vec)(colour, pixels, coverage, opacity, count);
}
#endif  // HWY_ONCE
