// This file is compiled once per instruction set by Highway's
// foreach_target: the scalar part is guarded so that it exists once; the
// vector part lives in a namespace per target.

#ifndef CORVENNA_IMPASTO_ONCE
#define CORVENNA_IMPASTO_ONCE

#include "engine/FGE_Impasto.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using TShadingSteps = TFGEImpasto::TShadingSteps;

// The entry a step description gives for v (see TFGEImpasto::ShadingSteps).
int32_t StepEntry(const TShadingSteps& steps, int32_t v)
{
    int32_t m = steps.Base;
    for (int k = 0; k < steps.Count; ++k)
        m += v >= steps.Thresholds[k] ? 1 : 0;
    return steps.Kind == 1 ? std::min(255, v + m) : std::max(0, v - m);
}

// The fewest steps that give the shading row, as a sum (kind 1) or a
// difference (kind 2); Kind 0 when neither fits in kMaxShadingSteps.
TShadingSteps DescribeRow(const uint8_t (&row)[256])
{
    for (const uint8_t kind : {uint8_t(1), uint8_t(2)}) {
        TShadingSteps steps;
        steps.Kind = kind;
        // m(v) must be exactly the distance of an entry inside 1..254 and at
        // least the distance to the bound of one that sits on it; the
        // smallest rising m fits wherever any does.
        int32_t m = -1;
        bool fits = true;
        for (int32_t v = 0; v < 256 && fits; ++v) {
            const int32_t e = row[v];
            const bool bound = kind == 1 ? e == 255 : e == 0;
            const int32_t need = kind == 1 ? e - v : v - e;
            const int32_t low = std::max(need, 0);
            if (m < 0) {
                m = low;
                steps.Base = uint8_t(std::min(m, 255));
            }
            while (m < low && fits) {
                if (steps.Count == TFGEImpasto::kMaxShadingSteps) {
                    fits = false;
                    break;
                }
                steps.Thresholds[steps.Count++] = uint8_t(v);
                ++m;
            }
            if (!bound && m != need)
                fits = false;
        }
        if (!fits || steps.Base + steps.Count > 255)
            continue;
        for (int32_t v = 0; v < 256 && fits; ++v)
            fits = StepEntry(steps, v) == row[v];
        if (fits)
            return steps;
    }
    return {};
}

}  // namespace

TFGEImpasto::TFGEImpasto() { RebuildTables(); }

void TFGEImpasto::RebuildTables()
{
    for (int r = 0; r < kShadingRows; ++r) {
        const float d = static_cast<float>(r) / 100.0f;
        const float p = PowerSingle(d, FCoefficients[3]);
        const float s = ((FCoefficients[2] * p + (FCoefficients[1] * d + FCoefficients[0])) - 1.0f) * 0.5f;
        for (int v = 0; v < 256; ++v) {
            const float c = static_cast<float>(v) * (1.0f / 255.0f);
            const float t = c + ((c + 1.0f) / 2.0f) * s;
            // Clamped to a byte; lrint rounds halves to even in the default
            // rounding mode. Extreme coefficients (infinite or unordered
            // terms) end at 255 or 0 without a float-to-integer overflow.
            const float scaled = t * 255.0f;
            uint8_t entry = 0;
            if (scaled >= 255.0f)
                entry = 255;
            else if (scaled > 0.0f)
                entry = static_cast<uint8_t>(std::lrint(scaled));
            FShading[r][v] = entry;
        }
        FSteps[r] = DescribeRow(FShading[r]);
    }
    for (int b = 0; b < 256; ++b)
        FNormal[b] = (static_cast<float>(b) - 127.5f) * (1.0f / 127.5f);
    for (int n = 0; n < 65536; ++n)
        FRows[n] = static_cast<uint8_t>(ShadingRow(uint8_t(n), uint8_t(n >> 8)));
    FRowsLight[0] = FLight[0];
    FRowsLight[1] = FLight[1];
    FRowsDot = EngineLightDot;
}

const uint8_t* TFGEImpasto::ShadingRows() const
{
    // Compared bit for bit, so that a NaN light matches itself.
    if (FRowsDot != EngineLightDot || std::memcmp(FRowsLight, FLight, sizeof FRowsLight) != 0)
        return nullptr;
    return FRows;
}

float TFGEImpasto::GetLight(int index) const { return index >= 0 && index < 3 ? FLight[index] : 0.0f; }

void TFGEImpasto::SetLight(int index, float value)
{
    if (index >= 0 && index < 3)
        FLight[index] = value;
    if (FUpdateCount == 0)
        RebuildTables();
}

float TFGEImpasto::GetCoefficient(int index) const
{
    return index >= 0 && index < 4 ? FCoefficients[index] : 0.0f;
}

void TFGEImpasto::SetCoefficient(int index, float value)
{
    if (index >= 0 && index < 4)
        FCoefficients[index] = value;
    if (FUpdateCount == 0)
        RebuildTables();
}

int32_t TFGEImpasto::ShadingRow(uint8_t normalX, uint8_t normalY) const
{
    const TFGEFloatPair n{FNormal[normalX], FNormal[normalY]};
    const float dot = EngineLightDot(n, TFGEFloatPair{FLight[0], FLight[1]});
    // A light of any length can push the term outside the table; an
    // unordered value (a light set to NaN) takes row 0.
    if (!(dot > 0.0f))
        return 0;
    if (dot >= 200.0f)
        return 200;
    return static_cast<int32_t>(std::lrint(dot));
}

namespace fge_shade {

// Shades Count pixels one by one: each takes the row of its own normal, from
// the rows of all normals where given, else from the model (the row of the
// last normal is kept, as neighbours mostly share theirs).
void ShadeEach(uint8_t* Colour, int32_t BytesPerPixel, const uint8_t* Relief, int64_t Count,
               const TFGEImpasto& Model, const uint8_t* rows)
{
    const bool withAlpha = BytesPerPixel == 4;
    if (rows) {
        const auto& table = Model.ShadingTable();
        uint8_t* c = Colour;
        const uint8_t* n = Relief;
        if (withAlpha) {
            for (int64_t i = 0; i < Count; ++i, c += 4, n += 3) {
                // Pixels of alpha 0 keep their colour: row lookups without a
                // branch, the old bytes chosen back.
                const uint8_t* t = table[rows[n[0] | (n[1] << 8)]];
                const bool keep = c[3] == 0;
                const uint8_t c0 = t[c[0]], c1 = t[c[1]], c2 = t[c[2]];
                c[0] = keep ? c[0] : c0;
                c[1] = keep ? c[1] : c1;
                c[2] = keep ? c[2] : c2;
            }
        } else {
            for (int64_t i = 0; i < Count; ++i, c += BytesPerPixel, n += 3) {
                const uint8_t* t = table[rows[n[0] | (n[1] << 8)]];
                c[0] = t[c[0]];
                c[1] = t[c[1]];
                c[2] = t[c[2]];
            }
        }
        return;
    }
    int32_t lastNormal = -1;
    int32_t row = 0;
    uint8_t* c = Colour;
    const uint8_t* n = Relief;
    for (int64_t i = 0; i < Count; ++i, c += BytesPerPixel, n += 3) {
        if (withAlpha && c[3] == 0)
            continue;
        const int32_t normal = n[0] | (n[1] << 8);
        if (normal != lastNormal) {
            row = Model.ShadingRow(n[0], n[1]);
            lastNormal = normal;
        }
        c[0] = Model.Shade(row, c[0]);
        c[1] = Model.Shade(row, c[1]);
        c[2] = Model.Shade(row, c[2]);
    }
}

}  // namespace fge_shade

#endif  // CORVENNA_IMPASTO_ONCE

// --- vectorised shading, once per instruction set ---------------------------

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/FGE_Impasto.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace fge_shade {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Pixels looked at together: a run of one normal is shaded by its row's
// steps (whole vectors of relief and colour bytes on every instruction set).
constexpr int64_t kRun = 32;

// The relief bytes of a run of one normal, with the weights masked off.
struct RunPattern {
    alignas(64) uint8_t Normal[3 * kRun];
    alignas(64) uint8_t Mask[3 * kRun];
    int32_t Of = -1;

    RunPattern()
    {
        for (int64_t i = 0; i < 3 * kRun; ++i)
            Mask[i] = i % 3 == 2 ? 0 : 0xFF;
    }
    void Make(uint8_t n0, uint8_t n1)
    {
        for (int64_t i = 0; i < 3 * kRun; i += 3) {
            Normal[i] = n0;
            Normal[i + 1] = n1;
            Normal[i + 2] = 0;
        }
        Of = n0 | (n1 << 8);
    }
};

// Whether the kRun relief pixels from n on all have the pattern's normal.
HWY_INLINE bool SameNormal(const uint8_t* n, const RunPattern& pattern)
{
    const hn::CappedTag<uint8_t, kRun> d8;
    static_assert(3 * kRun % hn::MaxLanes(d8) == 0);
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d8));
    auto same = hn::Eq(hn::Zero(d8), hn::Zero(d8));
    for (int64_t i = 0; i < 3 * kRun; i += lanes) {
        const auto v = hn::And(hn::LoadU(d8, n + i), hn::Load(d8, pattern.Mask + i));
        same = hn::And(same, hn::Eq(v, hn::Load(d8, pattern.Normal + i)));
    }
    return hn::AllTrue(d8, same);
}

// kRun 4-byte pixels shaded by one row given as steps; alpha stays, and so
// do the pixels of alpha 0.
HWY_INLINE void ShadeRunBySteps(uint8_t* c, const TFGEImpasto::TShadingSteps& steps)
{
    const hn::CappedTag<uint8_t, 4 * kRun> d8;
    const hn::Repartition<uint32_t, decltype(d8)> d32;
    const int64_t lanes = static_cast<int64_t>(hn::Lanes(d8));
    const auto alphaBits = hn::Set(d32, 0xFF000000u);
    const auto base = hn::Set(d8, steps.Base);
    for (int64_t i = 0; i < 4 * kRun; i += lanes) {
        const auto v = hn::LoadU(d8, c + i);
        auto m = base;
        for (int k = 0; k < steps.Count; ++k) {
            const auto t = hn::Set(d8, steps.Thresholds[k]);
            // v >= t adds one (the mask is all ones, -1).
            m = hn::Sub(m, hn::VecFromMask(d8, hn::Eq(hn::Max(v, t), v)));
        }
        const auto shaded = steps.Kind == 1 ? hn::SaturatedAdd(v, m) : hn::SaturatedSub(v, m);
        const auto a = hn::And(hn::BitCast(d32, v), alphaBits);
        const auto keep = hn::Or(hn::VecFromMask(d32, hn::Eq(a, hn::Zero(d32))), alphaBits);
        hn::StoreU(hn::IfVecThenElse(hn::BitCast(d8, keep), v, shaded), d8, c + i);
    }
}

void ShadeRGBA(uint8_t* Colour, const uint8_t* Relief, int64_t Count, const TFGEImpasto* Model,
               const uint8_t* rows)
{
    RunPattern pattern;
    int64_t i = 0;
    for (; i + kRun <= Count; i += kRun) {
        uint8_t* c = Colour + 4 * i;
        const uint8_t* n = Relief + 3 * i;
        // Relief that changes from pixel to pixel is told by its first two.
        const int32_t normal = n[0] | (n[1] << 8);
        const bool even = normal == (n[3] | (n[4] << 8));
        if (even && normal != pattern.Of)
            pattern.Make(n[0], n[1]);
        if (even && SameNormal(n, pattern)) {
            const int32_t row = rows ? rows[n[0] | (n[1] << 8)] : Model->ShadingRow(n[0], n[1]);
            const auto& steps = Model->ShadingSteps(row);
            if (steps.Kind != 0) {
                ShadeRunBySteps(c, steps);
                continue;
            }
        }
        ShadeEach(c, 4, n, kRun, *Model, rows);
    }
    ShadeEach(Colour + 4 * i, 4, Relief + 3 * i, Count - i, *Model, rows);
}
#else
void ShadeRGBA(uint8_t* Colour, const uint8_t* Relief, int64_t Count, const TFGEImpasto* Model,
               const uint8_t* rows)
{
    ShadeEach(Colour, 4, Relief, Count, *Model, rows);
}
#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace fge_shade
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace fge_shade {
HWY_EXPORT(ShadeRGBA);
}  // namespace fge_shade

void ShadePixelsByRelief(uint8_t* Colour, int32_t BytesPerPixel, const uint8_t* Relief, int64_t Count,
                         const TFGEImpasto& Model)
{
    const uint8_t* rows = Model.ShadingRows();
    if (BytesPerPixel == 4)
        HWY_DYNAMIC_DISPATCH(fge_shade::ShadeRGBA)(Colour, Relief, Count, &Model, rows);
    else
        fge_shade::ShadeEach(Colour, BytesPerPixel, Relief, Count, Model, rows);
}

#endif  // HWY_ONCE
