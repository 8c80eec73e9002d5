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

// The bilinear mix of four source pixels (any of which may be the fill
// pixel) at the weights fx = f / 255 and fy = g / 255. With the weights
// scaled by 255 every sum is an exact integer below 2^32, so the rounding
// of the mix and of the alpha-weighted colours is exact.
template <int Bpp>
void MixBilinear(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, uint32_t f,
                 uint32_t g, uint8_t* out)
{
    constexpr uint32_t kOne = 255 * 255;
    const uint32_t w00 = (255 - g) * (255 - f), w10 = (255 - g) * f, w01 = g * (255 - f), w11 = g * f;
    if constexpr (Bpp == 4) {
        if ((p00[3] & p10[3] & p01[3] & p11[3]) == 255) {
            // All four opaque: the alpha weighting cancels.
            out[3] = 255;
            for (int b = 0; b < 3; ++b)
                out[b] = uint8_t(DivRoundEven(w00 * p00[b] + w10 * p10[b] + w01 * p01[b] + w11 * p11[b], kOne));
            return;
        }
        const uint32_t a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
        const uint32_t A = a00 + a10 + a01 + a11;
        const uint32_t alpha = DivRoundEven(A, kOne);
        out[3] = uint8_t(alpha);
        if (alpha == 0) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        for (int b = 0; b < 3; ++b)
            out[b] = uint8_t(DivRoundEven(a00 * p00[b] + a10 * p10[b] + a01 * p01[b] + a11 * p11[b], A));
    } else {
        for (int b = 0; b < Bpp; ++b)
            out[b] = uint8_t(DivRoundEven(w00 * p00[b] + w10 * p10[b] + w01 * p01[b] + w11 * p11[b], kOne));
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
    const TFGERect bounds = Transformation->GetTransformedBounds();
    int32_t bw = 0, bh = 0;
    StretchBlockSize(Source->GetBoundsRect(), Target->GetBoundsRect(), bw, bh);
    const int32_t tw = Target->Width(), th = Target->Height();
    std::vector<int32_t> positions;
    std::vector<uint8_t> source, pixels, out;
    for (int32_t y1 = 0; y1 < th; y1 += bh) {
        for (int32_t x1 = 0; x1 < tw; x1 += bw) {
            const TFGERect R = IntersectRect({x1, y1, std::min(tw, x1 + bw), std::min(th, y1 + bh)}, bounds);
            if (!IsEmpty(R)) {
                switch (sbpp) {
                case 1: TransformArea<1>(job, R, positions, source, pixels, out, Target->TileManager()); break;
                case 3: TransformArea<3>(job, R, positions, source, pixels, out, Target->TileManager()); break;
                default: TransformArea<4>(job, R, positions, source, pixels, out, Target->TileManager()); break;
                }
            }
            StepProgress();
        }
    }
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
