// This file is compiled once per instruction set by Highway's
// foreach_target: everything but the vectorised bilinear mix is guarded so
// that it exists once; the mix lives in a namespace per target.

#ifndef CORVENNA_STRETCHING_ONCE
#define CORVENNA_STRETCHING_ONCE

#include "operations/BitmapStretchingLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Transformation.h"
#include "foundation/ProgressBarManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace bitmap_stretching {
// The bilinear mix of a run of 4-byte pixels from a block (width x height
// pixels, rows of width pixels), as MixBilinear gives it: step i samples at
// the fixed-point position (rx + i * dx, ry + i * dy) (12 fractional bits, its
// 1/256 fraction the weights), whose whole pixel must lie in the block; a
// right neighbour at or beyond column rightLimit and a lower one at or below
// row bottomLimit take the fill pixel. Returns the steps mixed: the whole
// run when it is at least a vector long and its positions suit 32-bit lanes,
// else none; the caller mixes what is left.
int32_t MixBilinearRun4(const uint32_t* block, int32_t width, int32_t height, int32_t rightLimit,
                        int32_t bottomLimit, uint32_t fill, int64_t rx, int64_t ry, int64_t dx, int64_t dy,
                        int32_t count, uint32_t* out);
}  // namespace bitmap_stretching

namespace {

constexpr int32_t kBlockSide = 128;

void StepProgress()
{
    if (ProgressBarManager != nullptr)
        ProgressBarManager->Step();
}

int32_t RoundEven(double value)
{
    return int32_t(std::nearbyint(value));
}

long double Sinc(long double u)
{
    if (u == 0.0L)
        return 1.0L;
    const long double p = std::numbers::pi_v<long double> * u;
    return std::sin(p) / p;
}

// The block of a target area the clusters of its columns and rows refer to,
// inclusive; Left > Right when a table is empty.
TFGERect ClusterExtent(const TCVMappingTable& columns, int32_t x1, int32_t x2, const TCVMappingTable& rows,
                       int32_t y1, int32_t y2)
{
    TFGERect r{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (int32_t x = x1; x < x2; ++x)
        for (const TCVPointRec& p : columns[size_t(x)]) {
            r.Left = std::min(r.Left, p.Position);
            r.Right = std::max(r.Right, p.Position);
        }
    for (int32_t y = y1; y < y2; ++y)
        for (const TCVPointRec& p : rows[size_t(y)]) {
            r.Top = std::min(r.Top, p.Position);
            r.Bottom = std::max(r.Bottom, p.Position);
        }
    return r;
}

// One block of StretchBitmap: the source area read at (sx1, sy1) with
// `stride` bytes a row, the vertical pass of each target row into `sums`,
// the horizontal pass into `row`, the row routine into the output block.
template <int Bpp>
void StretchBlock(const uint8_t* source, std::ptrdiff_t stride, int32_t sx1, int32_t sy1, int32_t sourceColumns,
                  const TCVMappingTable& columns, const TCVMappingTable& rows, int32_t x1, int32_t x2, int32_t y1,
                  int32_t y2, std::vector<int32_t>& sums, std::vector<uint8_t>& row, TFGESpanBlendProc routine,
                  uint8_t opacity, uint8_t* out, std::ptrdiff_t outStride)
{
    const std::ptrdiff_t sumCount = std::ptrdiff_t(sourceColumns) * Bpp;
    sums.assign(size_t(sumCount), 0);
    row.resize(size_t(x2 - x1) * Bpp);
    for (int32_t y = y1; y < y2; ++y) {
        int32_t* s = sums.data();
        std::fill(s, s + sumCount, 0);
        for (const TCVPointRec& p : rows[size_t(y)]) {
            const uint8_t* line = source + std::ptrdiff_t(p.Position - sy1) * stride;
            const int32_t w = p.Weight;
            for (std::ptrdiff_t i = 0; i < sumCount; ++i)
                s[i] += int32_t(line[i]) * w;
        }
        uint8_t* d = row.data();
        for (int32_t x = x1; x < x2; ++x, d += Bpp) {
            int32_t acc[Bpp] = {};
            for (const TCVPointRec& p : columns[size_t(x)]) {
                const int32_t* c = s + std::ptrdiff_t(p.Position - sx1) * Bpp;
                for (int b = 0; b < Bpp; ++b)
                    acc[b] += c[b] * p.Weight;
            }
            // Sums outside 0 .. 0xFF0000 come only from the negative lobes of
            // the Lanczos and Mitchell kernels; the clamp keeps every filter's
            // bytes in range.
            for (int b = 0; b < Bpp; ++b)
                d[b] = uint8_t(std::clamp(acc[b], 0, 0xFF0000) >> 16);
        }
        routine(row.data(), out + std::ptrdiff_t(y - y1) * outStride, x2 - x1, opacity);
    }
}

using TStretchBlockProc = decltype(&StretchBlock<1>);

TStretchBlockProc StretchBlockFor(int bpp)
{
    switch (bpp) {
    case 1: return StretchBlock<1>;
    case 3: return StretchBlock<3>;
    case 4: return StretchBlock<4>;
    default: return nullptr;
    }
}

TFGERect IntersectRect(const TFGERect& a, const TFGERect& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

bool IsEmpty(const TFGERect& r)
{
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// p / q rounded to nearest, halves to even (q > 0).
inline uint32_t DivRoundEven(uint32_t p, uint32_t q)
{
    const uint32_t d = p / q, r = p - d * q;
    return 2 * uint64_t(r) > q || (2 * uint64_t(r) == q && (d & 1)) ? d + 1 : d;
}

// Drawing the source rectangle onto the target rectangle, clipped to the
// target, through the row routine for the two formats and the mode.
TFGEDrawRecord DrawRecordOf(const TFGEBitmap* source, const TFGERect& sourceRect, const TCustomMap* target,
                            uint8_t targetFormat, TFGEBlendMode mode, const TFGERect& targetRect)
{
    TFGEDrawRecord record;
    record.DestRect = targetRect;
    record.ClipRect = IntersectRect(targetRect, target->GetBoundsRect());
    record.SourceRect = sourceRect;
    record.RowRoutine = SpanBlendTable[source->Format()][targetFormat][mode];
    return record;
}

// DivRoundEven without branches (the rounding goes either way at random in
// a mix): the quotient and remainder's correction as arithmetic on flags.
inline uint32_t DivRoundEvenFlat(uint32_t p, uint32_t q)
{
    const uint32_t d = p / q, r = p - d * q;
    return d + uint32_t((2 * uint64_t(r) > q) | ((2 * uint64_t(r) == q) & (d & 1)));
}

// The same for q < 2^24 through the reciprocal of q: the product is within
// 2^-19 of p / q, so the quotient is off by at most one, which the remainder
// mends; exact as DivRoundEven.
inline uint32_t DivRoundEvenBy(uint32_t p, uint32_t q, double reciprocal)
{
    auto d = int64_t(double(p) * reciprocal);
    int64_t r = int64_t(p) - d * int64_t(q);
    const int64_t below = r >> 63;  // -1 when the product overshot
    d += below;
    r += below & int64_t(q);
    const int64_t above = int64_t(r >= int64_t(q));
    d += above;
    r -= above * int64_t(q);
    return uint32_t(d + int64_t((2 * r > int64_t(q)) | ((2 * r == int64_t(q)) & (d & 1))));
}

// The bilinear mix of four source pixels (any of which may be the fill
// pixel) at the weights fx = f / 255 and fy = g / 255. With the weights
// scaled by 255 every sum is an exact integer below 2^32, so the rounding
// of the mix and of the alpha-weighted colours is exact. Fast: the same
// quotients without branches, the three divisions by the alpha sum through
// one reciprocal.
template <int Bpp, bool Fast = false>
void MixBilinear(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, uint32_t f,
                 uint32_t g, uint8_t* out)
{
    constexpr uint32_t kOne = 255 * 255;
    const uint32_t w00 = (255 - g) * (255 - f), w10 = (255 - g) * f, w01 = g * (255 - f), w11 = g * f;
    if constexpr (Bpp == 4) {
        if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
            // All four opaque: the alpha weighting cancels.
            out[3] = 255;
            for (int b = 0; b < 3; ++b) {
                const uint32_t sum = w00 * p00[b] + w10 * p10[b] + w01 * p01[b] + w11 * p11[b];
                out[b] = uint8_t(Fast ? DivRoundEvenFlat(sum, kOne) : DivRoundEven(sum, kOne));
            }
            return;
        }
        const uint32_t a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
        const uint32_t A = a00 + a10 + a01 + a11;
        const uint32_t alpha = Fast ? DivRoundEvenFlat(A, kOne) : DivRoundEven(A, kOne);
        out[3] = uint8_t(alpha);
        if (alpha == 0) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        if constexpr (Fast) {
            const double reciprocal = 1.0 / double(A);
            for (int b = 0; b < 3; ++b)
                out[b] = uint8_t(
                    DivRoundEvenBy(a00 * p00[b] + a10 * p10[b] + a01 * p01[b] + a11 * p11[b], A, reciprocal));
        } else {
            for (int b = 0; b < 3; ++b)
                out[b] = uint8_t(DivRoundEven(a00 * p00[b] + a10 * p10[b] + a01 * p01[b] + a11 * p11[b], A));
        }
    } else {
        for (int b = 0; b < Bpp; ++b) {
            const uint32_t sum = w00 * p00[b] + w10 * p10[b] + w01 * p01[b] + w11 * p11[b];
            out[b] = uint8_t(Fast ? DivRoundEvenFlat(sum, kOne) : DivRoundEven(sum, kOne));
        }
    }
}

struct TTransformBlock {
    TFGEAffineTransformation* T;
    TTileManager* Source;
    TFGERect S;  // valid source pixels, inclusive
    int32_t SourceWidth, SourceHeight;
    bool Smooth;
    uint8_t Fill[4];
    TFGESpanBlendProc Routine;
    uint8_t Opacity;
    int TargetBpp;
};

// Renders the target area R (right and bottom exclusive) of one block.
template <int Bpp>
void TransformArea(const TTransformBlock& job, const TFGERect& R, std::vector<int32_t>& positions,
                   std::vector<uint8_t>& source, std::vector<uint8_t>& pixels, std::vector<uint8_t>& out,
                   TTileManager* target)
{
    const int32_t w = R.Right - R.Left, h = R.Bottom - R.Top;
    const size_t count = size_t(w) * size_t(h);
    positions.resize(count * 2);
    const TFGERect& S = job.S;
    int32_t minX = std::numeric_limits<int32_t>::max(), minY = minX;
    int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
    constexpr int32_t kOutside = std::numeric_limits<int32_t>::min();
    // The transformation's fixed-point inverse walked along each row (the
    // same sums as ReverseTransformInt and ReverseTransformFixed, without a
    // call a pixel).
    const std::array<int64_t, 6>& inv = job.T->Inverse();
    const int64_t round = job.Smooth ? 7 : 2047;
    const int shift = job.Smooth ? 4 : 12;
    const auto saturate = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    size_t k = 0;
    for (int32_t y = R.Top; y < R.Bottom; ++y) {
        int64_t ax = int64_t(R.Left) * inv[0] + int64_t(y) * inv[1] + inv[2] + round;
        int64_t ay = int64_t(R.Left) * inv[3] + int64_t(y) * inv[4] + inv[5] + round;
        for (int32_t x = R.Left; x < R.Right; ++x, k += 2, ax += inv[0], ay += inv[3]) {
            const int32_t sx = saturate(ax >> shift), sy = saturate(ay >> shift);
            const int32_t wx = job.Smooth ? sx >> 8 : sx, wy = job.Smooth ? sy >> 8 : sy;
            if (wx < S.Left || wx > S.Right || wy < S.Top || wy > S.Bottom) {
                positions[k] = kOutside;
                continue;
            }
            positions[k] = sx;
            positions[k + 1] = sy;
            minX = std::min(minX, wx);
            maxX = std::max(maxX, wx);
            minY = std::min(minY, wy);
            maxY = std::max(maxY, wy);
        }
    }
    pixels.resize(count * Bpp);
    if (minX > maxX) {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(pixels.data() + i * Bpp, job.Fill, Bpp);
    } else {
        if (job.Smooth) {
            maxX = std::min(maxX + 1, job.SourceWidth - 1);
            maxY = std::min(maxY + 1, job.SourceHeight - 1);
        }
        const std::ptrdiff_t stride = std::ptrdiff_t(maxX - minX + 1) * Bpp;
        source.resize(size_t(stride) * size_t(maxY - minY + 1));
        TileManagerReadRect(job.Source, minX, minY, maxX, maxY, source.data(), stride);
        const auto at = [&](int32_t x, int32_t y) -> const uint8_t* {
            if (x < S.Left || x > S.Right || y < S.Top || y > S.Bottom)
                return job.Fill;
            return source.data() + std::ptrdiff_t(y - minY) * stride + std::ptrdiff_t(x - minX) * Bpp;
        };
        uint8_t* d = pixels.data();
        for (size_t i = 0; i < count; ++i, d += Bpp) {
            const int32_t sx = positions[2 * i], sy = positions[2 * i + 1];
            if (sx == kOutside) {
                std::memcpy(d, job.Fill, Bpp);
            } else if (!job.Smooth) {
                std::memcpy(d, at(sx, sy), Bpp);
            } else {
                const int32_t x = sx >> 8, y = sy >> 8;
                // fx = 1 - (255 - (position mod 256)) / 255, fy likewise.
                MixBilinear<Bpp>(at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1), uint32_t(sx & 255),
                                 uint32_t(sy & 255), d);
            }
        }
    }
    const std::ptrdiff_t outStride = std::ptrdiff_t(w) * job.TargetBpp;
    out.assign(size_t(outStride) * size_t(h), 0);
    for (int32_t j = 0; j < h; ++j)
        job.Routine(pixels.data() + std::ptrdiff_t(j) * w * Bpp, out.data() + j * outStride, w, job.Opacity);
    TileManagerWriteRect(target, R.Left, R.Top, R.Right - 1, R.Bottom - 1, out.data(), outStride);
}

// The size up to which the row-wise road's whole positions stand for the
// saturated ones of the reference (a saturated bilinear position lands on
// 2^23 - 1 or -2^23, outside any smaller source).
constexpr int32_t kRowRoadSourceLimit = 1 << 22;

// TransformArea row by row, the same pixels: each row's inside pixels form
// one run (the positions are linear along the row), found exactly; the
// source block spans the runs' ends; inside pixels are sampled straight from
// the block (4-byte nearest neighbours gathered by vector), the rest take
// FillPixel.
template <int Bpp>
void TransformAreaRows(const TTransformBlock& job, const TFGERect& R, std::vector<int64_t>& runs,
                       std::vector<uint8_t>& source, std::vector<uint8_t>& pixels, std::vector<uint8_t>& out,
                       TTileManager* target)
{
    const int32_t w = R.Right - R.Left, h = R.Bottom - R.Top;
    const TFGERect& S = job.S;
    const std::array<int64_t, 6>& inv = job.T->Inverse();
    // Nearest: the pixel (a + 2047) >> 12; bilinear: the position (a + 7) >> 4
    // in 1/256 pixel, its whole pixel (a + 7) >> 12.
    const int64_t round = job.Smooth ? 7 : 2047;
    // Per row: the position of the row's first pixel and the run first..last.
    runs.resize(size_t(h) * 4);
    int32_t minX = std::numeric_limits<int32_t>::max(), minY = minX;
    int32_t maxX = std::numeric_limits<int32_t>::min(), maxY = maxX;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y = R.Top + j;
        const int64_t ax = int64_t(R.Left) * inv[0] + int64_t(y) * inv[1] + inv[2] + round;
        const int64_t ay = int64_t(R.Left) * inv[3] + int64_t(y) * inv[4] + inv[5] + round;
        int32_t fx, lx, fy, ly;
        TransformStepRun(ax, inv[0], S.Left, S.Right, w, fx, lx);
        TransformStepRun(ay, inv[3], S.Top, S.Bottom, w, fy, ly);
        const int32_t first = std::max(fx, fy), last = std::min(lx, ly);
        int64_t* run = runs.data() + size_t(j) * 4;
        run[0] = ax;
        run[1] = ay;
        run[2] = first;
        run[3] = last;
        if (first > last)
            continue;
        // Along the run both coordinates move one way: its ends bound them.
        for (const int32_t i : {first, last}) {
            const auto x = int32_t((ax + i * inv[0]) >> 12), yy = int32_t((ay + i * inv[3]) >> 12);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, yy);
            maxY = std::max(maxY, yy);
        }
    }
    const size_t count = size_t(w) * size_t(h);
    pixels.resize(count * Bpp);
    const auto fill = [&](uint8_t* d, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(d + std::ptrdiff_t(i) * Bpp, job.Fill, Bpp);
    };
    if (minX > maxX) {
        fill(pixels.data(), int32_t(count));
    } else {
        if (job.Smooth) {
            maxX = std::min(maxX + 1, job.SourceWidth - 1);
            maxY = std::min(maxY + 1, job.SourceHeight - 1);
        }
        const int32_t bw = maxX - minX + 1, bh = maxY - minY + 1;
        const std::ptrdiff_t stride = std::ptrdiff_t(bw) * Bpp;
        source.resize(size_t(stride) * size_t(bh));
        TileManagerReadRect(job.Source, minX, minY, maxX, maxY, source.data(), stride);
        const uint8_t* block = source.data();
        for (int32_t j = 0; j < h; ++j) {
            const int64_t* run = runs.data() + size_t(j) * 4;
            const auto first = int32_t(run[2]), last = int32_t(run[3]);
            uint8_t* d = pixels.data() + size_t(j) * size_t(w) * Bpp;
            if (first > last) {
                fill(d, w);
                continue;
            }
            fill(d, first);
            fill(d + std::ptrdiff_t(last + 1) * Bpp, w - last - 1);
            int64_t X = run[0] + first * inv[0], Y = run[1] + first * inv[3];
            const int32_t n = last - first + 1;
            uint8_t* o = d + std::ptrdiff_t(first) * Bpp;
            if (!job.Smooth) {
                if constexpr (Bpp == 4) {
                    TransformGatherPixels4(reinterpret_cast<const uint32_t*>(block), bw, bh,
                                           X - (int64_t(minX) << 12), Y - (int64_t(minY) << 12), inv[0], inv[3], n,
                                           reinterpret_cast<uint32_t*>(o));
                } else {
                    for (int32_t i = 0; i < n; ++i, X += inv[0], Y += inv[3], o += Bpp)
                        std::memcpy(o,
                                    block + std::ptrdiff_t(int32_t(Y >> 12) - minY) * stride +
                                        std::ptrdiff_t(int32_t(X >> 12) - minX) * Bpp,
                                    Bpp);
                }
                continue;
            }
            int32_t i = 0;
            if constexpr (Bpp == 4) {
                uint32_t fill;
                std::memcpy(&fill, job.Fill, 4);
                i = bitmap_stretching::MixBilinearRun4(
                    reinterpret_cast<const uint32_t*>(block), bw, bh, S.Right - minX, S.Bottom - minY, fill,
                    X - (int64_t(minX) << 12), Y - (int64_t(minY) << 12), inv[0], inv[3], n,
                    reinterpret_cast<uint32_t*>(o));
                X += i * inv[0];
                Y += i * inv[3];
                o += std::ptrdiff_t(i) * Bpp;
            }
            for (; i < n; ++i, X += inv[0], Y += inv[3], o += Bpp) {
                const auto x = int32_t(X >> 12), y = int32_t(Y >> 12);
                const uint8_t* p00 = block + std::ptrdiff_t(y - minY) * stride + std::ptrdiff_t(x - minX) * Bpp;
                // Only the right and lower neighbours can lie outside.
                const bool right = x < S.Right, below = y < S.Bottom;
                MixBilinear<Bpp, true>(p00, right ? p00 + Bpp : job.Fill, below ? p00 + stride : job.Fill,
                                       right && below ? p00 + stride + Bpp : job.Fill, uint32_t((X >> 4) & 255),
                                       uint32_t((Y >> 4) & 255), o);
            }
        }
    }
    const std::ptrdiff_t outStride = std::ptrdiff_t(w) * job.TargetBpp;
    out.assign(size_t(outStride) * size_t(h), 0);
    for (int32_t j = 0; j < h; ++j)
        job.Routine(pixels.data() + std::ptrdiff_t(j) * w * Bpp, out.data() + j * outStride, w, job.Opacity);
    TileManagerWriteRect(target, R.Left, R.Top, R.Right - 1, R.Bottom - 1, out.data(), outStride);
}

void TransformBitmap(TFGEBitmap* Source, TFGEBitmap* Target, TFGEAffineTransformation* Transformation,
                     int32_t Smooth, const void* FillPixel, bool reference)
{
    if (Source == nullptr || Target == nullptr || Transformation == nullptr || Source->IsEmpty() ||
        Target->IsEmpty())
        return;
    const int sbpp = Source->BytesPerPixel(), tbpp = Target->BytesPerPixel();
    if ((sbpp != 1 && sbpp != 3 && sbpp != 4) || tbpp == 0)
        return;
    if (!Transformation->TransformValid())
        Transformation->PrepareTransform();
    TTransformBlock job{};
    job.T = Transformation;
    job.Source = Source->TileManager();
    job.SourceWidth = Source->Width();
    job.SourceHeight = Source->Height();
    // The transformation's source rectangle holds inclusive pixel
    // coordinates (0, 0, W - 1, H - 1 for a whole bitmap), as the engine's
    // own transformed drawing reads it: its last column and row are inside.
    const TFGERect& src = Transformation->SrcRectInt();
    job.S = {std::max(src.Left, 0), std::max(src.Top, 0), std::min(src.Right, job.SourceWidth - 1),
             std::min(src.Bottom, job.SourceHeight - 1)};
    job.Smooth = Smooth != 0;
    if (FillPixel != nullptr)
        std::memcpy(job.Fill, FillPixel, size_t(std::min(tbpp, 4)));
    job.Routine = SpanBlendTable[Source->Format()][Target->Format()][bmRaw];
    job.Opacity = uint8_t(std::min<uint32_t>(Source->MasterAlpha(), 255));
    job.TargetBpp = tbpp;
    const bool rows = !reference && job.SourceWidth <= kRowRoadSourceLimit && job.SourceHeight <= kRowRoadSourceLimit;
    const TFGERect bounds = Transformation->GetTransformedBounds();
    int32_t bw = 0, bh = 0;
    StretchBlockSize(Source->GetBoundsRect(), Target->GetBoundsRect(), bw, bh);
    const int32_t tw = Target->Width(), th = Target->Height();
    std::vector<int32_t> positions;
    std::vector<int64_t> runs;
    std::vector<uint8_t> source, pixels, out;
    for (int32_t y1 = 0; y1 < th; y1 += bh) {
        for (int32_t x1 = 0; x1 < tw; x1 += bw) {
            const TFGERect R = IntersectRect({x1, y1, std::min(tw, x1 + bw), std::min(th, y1 + bh)}, bounds);
            if (!IsEmpty(R)) {
                TTileManager* target = Target->TileManager();
                if (rows) {
                    switch (sbpp) {
                    case 1: TransformAreaRows<1>(job, R, runs, source, pixels, out, target); break;
                    case 3: TransformAreaRows<3>(job, R, runs, source, pixels, out, target); break;
                    default: TransformAreaRows<4>(job, R, runs, source, pixels, out, target); break;
                    }
                } else {
                    switch (sbpp) {
                    case 1: TransformArea<1>(job, R, positions, source, pixels, out, target); break;
                    case 3: TransformArea<3>(job, R, positions, source, pixels, out, target); break;
                    default: TransformArea<4>(job, R, positions, source, pixels, out, target); break;
                    }
                }
            }
            StepProgress();
        }
    }
}

} // namespace

float StretchFilterKernel(int32_t Filter, float x)
{
    const long double v = x;
    const long double t = std::fabs(v);
    long double k = 0.0L;
    switch (Filter) {
    case 0:
        k = v > -0.5L && v <= 0.5L ? 1.0L : 0.0L;
        break;
    case 1:
        k = t < 1.0L ? 1.0L - t : 0.0L;
        break;
    case 2:
        k = t < 1.0L ? std::cos(std::numbers::pi_v<long double> * t / 2.0L) : 0.0L;
        break;
    case 3:
        if (t < 1.0L)
            k = t * t * t / 2.0L - t * t + 2.0L / 3.0L;
        else if (t < 2.0L)
            k = (2.0L - t) * (2.0L - t) * (2.0L - t) / 6.0L;
        break;
    case 4:
        k = t < 3.0L ? Sinc(t) * Sinc(t / 3.0L) : 0.0L;
        break;
    case 5:
        if (t < 1.0L)
            k = (7.0L * t * t * t - 12.0L * t * t + 16.0L / 3.0L) / 6.0L;
        else if (t < 2.0L)
            k = (-7.0L / 3.0L * t * t * t + 12.0L * t * t - 20.0L * t + 32.0L / 3.0L) / 6.0L;
        break;
    default: break;
    }
    return float(k);
}

float StretchFilterRadius(int32_t Filter)
{
    switch (Filter) {
    case 3:
    case 5: return 2.0f;
    case 4: return 3.0f;
    default: return 1.0f;
    }
}

float StretchAxisScale(int32_t SrcW, int32_t DstW)
{
    if (SrcW <= 1)
        return 1.0f;
    float s = float(DstW - 1) / float(SrcW - 1);
    if (s == 0.0f)
        s = 0.0001f;
    return s;
}

TCVMappingTable BuildMappingTable(int32_t SrcLo, int32_t SrcHi, int32_t DstW, int32_t Filter)
{
    TCVMappingTable table;
    const int32_t srcW = SrcHi - SrcLo;
    if (srcW <= 0 || DstW <= 0)
        return table;
    table.resize(size_t(DstW));
    if (srcW == 1) {
        for (TCVCluster& cluster : table)
            cluster.push_back({0, 256});
        return table;
    }
    const float s = StretchAxisScale(srcW, DstW);
    const float step = 1.0f / s;
    const bool reducing = s < 1.0f;
    const float radius = StretchFilterRadius(Filter);
    const double W = reducing ? double(radius) * double(step) : double(radius);
    for (int32_t i = 0; i < DstW; ++i) {
        TCVCluster& cluster = table[size_t(i)];
        const double z = double(i) * double(step) + double(SrcLo);
        const auto first = int64_t(std::floor(z - W)), last = int64_t(std::ceil(z + W));
        for (int64_t j = first; j <= last; ++j) {
            int32_t weight;
            if (reducing)
                weight = RoundEven(double(StretchFilterKernel(Filter, float((z - double(j)) * double(s)))) * 256.0 *
                                   double(s));
            else
                weight = RoundEven(double(StretchFilterKernel(Filter, float(z - double(j)))) * 256.0);
            if (weight != 0)
                cluster.push_back({int32_t(std::clamp<int64_t>(j, SrcLo, SrcHi - 1)), weight});
        }
        if (cluster.empty())
            cluster.push_back({int32_t(std::clamp<int64_t>(int64_t(std::floor(z)), SrcLo, SrcHi - 1)), 256});
        int32_t sum = 0;
        for (const TCVPointRec& p : cluster)
            sum += p.Weight;
        cluster[(cluster.size() - 1) / 2].Weight -= sum - 256;
    }
    return table;
}

void StretchBlockSize(const TFGERect& SourceRect, const TFGERect& TargetRect, int32_t& Width, int32_t& Height)
{
    const int32_t sw = SourceRect.Right - SourceRect.Left, tw = TargetRect.Right - TargetRect.Left;
    const float r = sw > 0 ? float(tw) / float(sw) : 1.0f;
    if (r >= 1.0f) {
        Width = Height = kBlockSide;
        return;
    }
    Width = Height = std::max(1, RoundEven(double(r * float(kBlockSide))));
}

void StretchBitmap(TFGEBitmap* Source, TFGEBitmap* Target, int32_t Filter)
{
    if (Source == nullptr || Target == nullptr || Source->IsEmpty() || Target->IsEmpty())
        return;
    const int sbpp = Source->BytesPerPixel(), tbpp = Target->BytesPerPixel();
    const TStretchBlockProc block = StretchBlockFor(sbpp);
    if (block == nullptr || tbpp == 0)
        return;
    const int32_t tw = Target->Width(), th = Target->Height();
    const TCVMappingTable columns = BuildMappingTable(0, Source->Width(), tw, Filter);
    const TCVMappingTable rows = BuildMappingTable(0, Source->Height(), th, Filter);
    int32_t bw = 0, bh = 0;
    StretchBlockSize(Source->GetBoundsRect(), Target->GetBoundsRect(), bw, bh);
    TFGESpanBlendProc routine = SpanBlendTable[Source->Format()][Target->Format()][bmRaw];
    const auto opacity = uint8_t(std::min<uint32_t>(Source->MasterAlpha(), 255));
    std::vector<uint8_t> source, row, out;
    std::vector<int32_t> sums;
    for (int32_t y1 = 0; y1 < th; y1 += bh) {
        const int32_t y2 = std::min(th, y1 + bh);
        for (int32_t x1 = 0; x1 < tw; x1 += bw) {
            const int32_t x2 = std::min(tw, x1 + bw);
            const TFGERect e = ClusterExtent(columns, x1, x2, rows, y1, y2);
            const int32_t sourceColumns = e.Right - e.Left + 1;
            const std::ptrdiff_t stride = std::ptrdiff_t(sourceColumns) * sbpp;
            source.resize(size_t(stride) * size_t(e.Bottom - e.Top + 1));
            TileManagerReadRect(Source->TileManager(), e.Left, e.Top, e.Right, e.Bottom, source.data(), stride);
            const std::ptrdiff_t outStride = std::ptrdiff_t(x2 - x1) * tbpp;
            out.assign(size_t(outStride) * size_t(y2 - y1), 0);
            block(source.data(), stride, e.Left, e.Top, sourceColumns, columns, rows, x1, x2, y1, y2, sums, row,
                  routine, opacity, out.data(), outStride);
            TileManagerWriteRect(Target->TileManager(), x1, y1, x2 - 1, y2 - 1, out.data(), outStride);
            StepProgress();
        }
    }
}

void TransformBitmapAffine(TFGEBitmap* Source, TFGEBitmap* Target, TFGEAffineTransformation* Transformation,
                           int32_t Smooth, const void* FillPixel)
{
    TransformBitmap(Source, Target, Transformation, Smooth, FillPixel, false);
}

void TransformBitmapAffineReference(TFGEBitmap* Source, TFGEBitmap* Target, TFGEAffineTransformation* Transformation,
                                    int32_t Smooth, const void* FillPixel)
{
    TransformBitmap(Source, Target, Transformation, Smooth, FillPixel, true);
}

void MaskedCopy(TFGEBitmap* Source, const TFGERect& SourceRect, TFGEBitmap* Target, const TFGERect& TargetRect,
                TFGEBitmap* Mask, const TFGERect& MaskRect, bool ClearTarget)
{
    if (Source == nullptr || Target == nullptr || Mask == nullptr || Source->IsEmpty() || Target->IsEmpty() ||
        Mask->IsEmpty() || Mask->BytesPerPixel() != 1)
        return;
    const int32_t w = SourceRect.Right - SourceRect.Left, h = SourceRect.Bottom - SourceRect.Top;
    if (w <= 0 || h <= 0 || TargetRect.Right - TargetRect.Left != w || TargetRect.Bottom - TargetRect.Top != h ||
        MaskRect.Right - MaskRect.Left != w || MaskRect.Bottom - MaskRect.Top != h)
        return;
    // The offsets (within the rectangles) at which all three lie inside their bitmaps.
    TFGERect inside{0, 0, w, h};
    for (const auto& [rect, map] : {std::pair{SourceRect, Source}, {TargetRect, Target}, {MaskRect, Mask}})
        inside = IntersectRect(inside, {-rect.Left, -rect.Top, map->Width() - rect.Left, map->Height() - rect.Top});
    if (IsEmpty(inside))
        return;
    const TFGESpanBlendProc routine = SpanBlendTable[Source->Format()][Target->Format()][bmBlend];
    const int sbpp = Source->BytesPerPixel(), tbpp = Target->BytesPerPixel();
    int32_t bw = 0, bh = 0;
    StretchBlockSize(SourceRect, TargetRect, bw, bh);
    std::vector<uint8_t> source, target, mask;
    for (int32_t y1 = inside.Top; y1 < inside.Bottom; y1 += bh) {
        const int32_t y2 = std::min(inside.Bottom, y1 + bh);
        for (int32_t x1 = inside.Left; x1 < inside.Right; x1 += bw) {
            const int32_t x2 = std::min(inside.Right, x1 + bw);
            const int32_t cw = x2 - x1, ch = y2 - y1;
            const auto read = [&](TFGEBitmap* map, const TFGERect& rect, std::vector<uint8_t>& buffer, int bpp) {
                buffer.resize(size_t(cw) * size_t(ch) * size_t(bpp));
                TileManagerReadRect(map->TileManager(), rect.Left + x1, rect.Top + y1, rect.Left + x2 - 1,
                                    rect.Top + y2 - 1, buffer.data(), std::ptrdiff_t(cw) * bpp);
            };
            read(Source, SourceRect, source, sbpp);
            read(Mask, MaskRect, mask, 1);
            if (ClearTarget)
                target.assign(size_t(cw) * size_t(ch) * size_t(tbpp), 0);
            else
                read(Target, TargetRect, target, tbpp);
            // Runs of one mask value go through the span routine at that opacity.
            for (int32_t j = 0; j < ch; ++j) {
                const uint8_t* m = mask.data() + std::ptrdiff_t(j) * cw;
                for (int32_t i = 0; i < cw;) {
                    int32_t n = 1;
                    while (i + n < cw && m[i + n] == m[i])
                        ++n;
                    if (m[i] != 0)
                        routine(source.data() + (std::ptrdiff_t(j) * cw + i) * sbpp,
                                target.data() + (std::ptrdiff_t(j) * cw + i) * tbpp, n, m[i]);
                    i += n;
                }
            }
            TileManagerWriteRect(Target->TileManager(), TargetRect.Left + x1, TargetRect.Top + y1,
                                 TargetRect.Left + x2 - 1, TargetRect.Top + y2 - 1, target.data(),
                                 std::ptrdiff_t(cw) * tbpp);
            StepProgress();
        }
    }
}

void CopyMapRect(TFGEBitmap* Source, const TFGERect& SourceRect, TFGEBitmap* Target, TFGEBlendMode Mode,
                 const TFGERect& TargetRect)
{
    if (Source == nullptr || Target == nullptr || Source->IsEmpty() || Target->IsEmpty())
        return;
    const TFGEDrawRecord record = DrawRecordOf(Source, SourceRect, Target, Target->Format(), Mode, TargetRect);
    if (!IsEmpty(record.ClipRect))
        DrawMapRect(Target, Source, record);
}

void CopyRectToBackBuffer(TFGEBitmap* Bitmap, const TFGERect& SourceRect, TFGEBackBuffer* BackBuffer,
                          TFGEBlendMode Mode, const TFGERect& TargetRect)
{
    if (Bitmap == nullptr || BackBuffer == nullptr || Bitmap->IsEmpty() || BackBuffer->IsEmpty())
        return;
    const TFGEDrawRecord record = DrawRecordOf(Bitmap, SourceRect, BackBuffer, pfRGBA, Mode, TargetRect);
    if (!IsEmpty(record.ClipRect))
        DrawBitmapRect(BackBuffer, Bitmap, record);
}

int32_t FilterOfResampleQuality(int32_t Quality)
{
    switch (Quality) {
    case 0: return 0;
    case 2: return 3;
    default: return 1;
    }
}

int32_t ResampleQualityOfFilter(int32_t Filter)
{
    switch (Filter) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    default: return -1;
    }
}

#endif  // CORVENNA_STRETCHING_ONCE

// --- vectorised bilinear mix, once per instruction set -----------------------

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "operations/BitmapStretchingLib.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace bitmap_stretching {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// p / q rounded to nearest, halves to even, in 32-bit lanes, for p < 2^32
// (unsigned), 0 < q < 2^24 and a quotient below 2^8: a float estimate is off
// by at most one, which the remainder mends. Lanes with q = 0 give garbage.
template <class DI, class DF, class V>
HWY_INLINE V DivRoundEvenLanes(DI di, DF df, V p, V q, decltype(hn::Zero(df)) reciprocal)
{
    // The unsigned p as a float: lanes at or above 2^31 read negative.
    auto pf = hn::ConvertTo(df, p);
    pf = hn::IfThenElse(hn::Lt(pf, hn::Zero(df)), hn::Add(pf, hn::Set(df, 4294967296.0f)), pf);
    auto d = hn::ConvertTo(di, hn::Mul(pf, reciprocal));
    auto r = hn::Sub(p, hn::Mul(d, q));  // wraps to the true remainder, |r| < 2q
    const auto one = hn::Set(di, 1);
    const auto under = hn::Lt(r, hn::Zero(di));
    d = hn::IfThenElse(under, hn::Sub(d, one), d);
    r = hn::IfThenElse(under, hn::Add(r, q), r);
    const auto over = hn::Not(hn::Lt(r, q));
    d = hn::IfThenElse(over, hn::Add(d, one), d);
    r = hn::IfThenElse(over, hn::Sub(r, q), r);
    const auto r2 = hn::Add(r, r);
    const auto up = hn::Or(hn::Gt(r2, q), hn::And(hn::Eq(r2, q), hn::Eq(hn::And(d, one), one)));
    return hn::IfThenElse(up, hn::Add(d, one), d);
}
#endif

int32_t MixBilinearRun4(const uint32_t* block, int32_t width, int32_t height, int32_t rightLimit,
                        int32_t bottomLimit, uint32_t fill, int64_t rx, int64_t ry, int64_t dx, int64_t dy,
                        int32_t count, uint32_t* out)
{
    int32_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<int32_t> di;
    const hn::RebindToUnsigned<decltype(di)> du;
    const hn::RebindToFloat<decltype(di)> df;
    const auto n = static_cast<int32_t>(hn::Lanes(di));
    // 32-bit lanes hold every position and index: the whole pixels lie in
    // the block, a step below 2^20 keeps n steps in range.
    constexpr int64_t kSmall = int64_t(1) << 20;
    if (count < n || dx <= -kSmall || dx >= kSmall || dy <= -kSmall || dy >= kSmall || rx < 0 || ry < 0 ||
        width >= (1 << 19) || height >= (1 << 19) || int64_t(width) * height >= (int64_t(1) << 31) ||
        rx >= (int64_t(width) << 12) || ry >= (int64_t(height) << 12))
        return 0;
    const auto k255 = hn::Set(di, 255);
    const auto one = hn::Set(di, 1);
    const auto w = hn::Set(di, width);
    const auto rightL = hn::Set(di, rightLimit), bottomL = hn::Set(di, bottomLimit);
    const auto fillV = hn::Set(di, int32_t(fill));
    const auto kOne = hn::Set(di, 255 * 255);
    const auto kOneReciprocal = hn::Set(df, 1.0f / 65025.0f);
    const auto* base = reinterpret_cast<const int32_t*>(block);
    const auto iota = hn::Iota(di, 0);
    const auto stepsX = hn::Mul(iota, hn::Set(di, int32_t(dx))), stepsY = hn::Mul(iota, hn::Set(di, int32_t(dy)));
    const auto byte = [&](auto p, int k) {
        return hn::And(hn::BitCast(di, hn::ShiftRightSame(hn::BitCast(du, p), 8 * k)), k255);
    };
    // The n pixels from step `from` on.
    const auto mix = [&](int32_t from) {
        const auto vx = hn::Add(hn::Set(di, int32_t(rx + from * dx)), stepsX);
        const auto vy = hn::Add(hn::Set(di, int32_t(ry + from * dy)), stepsY);
        const auto x = hn::ShiftRight<12>(vx), y = hn::ShiftRight<12>(vy);
        const auto f = hn::And(hn::ShiftRight<4>(vx), k255), g = hn::And(hn::ShiftRight<4>(vy), k255);
        const auto right = hn::Lt(x, rightL), below = hn::Lt(y, bottomL);
        const auto index = hn::Add(hn::Mul(y, w), x);
        const auto indexBelow = hn::IfThenElse(below, hn::Add(index, w), index);
        const auto step = hn::IfThenElseZero(right, one);
        const auto p00 = hn::GatherIndex(di, base, index);
        const auto p10 = hn::IfThenElse(right, hn::GatherIndex(di, base, hn::Add(index, step)), fillV);
        const auto p01 = hn::IfThenElse(below, hn::GatherIndex(di, base, indexBelow), fillV);
        const auto p11 =
            hn::IfThenElse(hn::And(right, below), hn::GatherIndex(di, base, hn::Add(indexBelow, step)), fillV);
        const auto fi = hn::Sub(k255, f), gi = hn::Sub(k255, g);
        // Alpha-weighted weights; their sum A (below 2^24) is 255 * 65025
        // when all four are opaque, which gives the plain mix exactly.
        const auto a00 = hn::Mul(hn::Mul(gi, fi), byte(p00, 3));
        const auto a10 = hn::Mul(hn::Mul(gi, f), byte(p10, 3));
        const auto a01 = hn::Mul(hn::Mul(g, fi), byte(p01, 3));
        const auto a11 = hn::Mul(hn::Mul(g, f), byte(p11, 3));
        const auto A = hn::Add(hn::Add(a00, a10), hn::Add(a01, a11));
        const auto alpha = DivRoundEvenLanes(di, df, A, kOne, kOneReciprocal);
        const auto reciprocal = hn::Div(hn::Set(df, 1.0f), hn::ConvertTo(df, A));
        auto pixel = hn::ShiftLeft<24>(alpha);
        for (int k = 0; k < 3; ++k) {
            const auto sum = hn::Add(hn::Add(hn::Mul(a00, byte(p00, k)), hn::Mul(a10, byte(p10, k))),
                                     hn::Add(hn::Mul(a01, byte(p01, k)), hn::Mul(a11, byte(p11, k))));
            pixel = hn::Or(pixel, hn::ShiftLeftSame(DivRoundEvenLanes(di, df, sum, A, reciprocal), 8 * k));
        }
        // A rounded alpha of 0 leaves the pixel all 0.
        pixel = hn::IfThenZeroElse(hn::Eq(alpha, hn::Zero(di)), pixel);
        hn::StoreU(pixel, di, reinterpret_cast<int32_t*>(out) + from);
    };
    for (; i + n <= count; i += n)
        mix(i);
    // The last pixels as the last n steps, again over some already mixed
    // (each gets the same value twice).
    if (i < count) {
        mix(count - n);
        i = count;
    }
#else
    (void)block, (void)width, (void)height, (void)rightLimit, (void)bottomLimit, (void)fill, (void)rx, (void)ry,
        (void)dx, (void)dy, (void)count, (void)out;
#endif
    return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace bitmap_stretching
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace bitmap_stretching {
HWY_EXPORT(MixBilinearRun4);

int32_t MixBilinearRun4(const uint32_t* block, int32_t width, int32_t height, int32_t rightLimit,
                        int32_t bottomLimit, uint32_t fill, int64_t rx, int64_t ry, int64_t dx, int64_t dy,
                        int32_t count, uint32_t* out)
{
    return HWY_DYNAMIC_DISPATCH(MixBilinearRun4)(block, width, height, rightLimit, bottomLimit, fill, rx, ry, dx, dy,
                                                 count, out);
}
}  // namespace bitmap_stretching

#endif  // HWY_ONCE
