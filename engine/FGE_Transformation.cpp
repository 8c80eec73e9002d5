// This file is compiled once per instruction set by Highway's
// foreach_target: everything but the vectorised pixel gathering is guarded so
// that it exists once; the gathering lives in a namespace per target.

#ifndef CORVENNA_TRANSFORMATION_ONCE
#define CORVENNA_TRANSFORMATION_ONCE

#include "engine/FGE_Transformation.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_CoreInternal.h"
#include "engine/FGE_TileTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Float to int32, saturating (a float beyond the range would be undefined).
int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t SaturateToInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Rounds to the nearest integer (halves to even) and saturates.
int32_t RoundToInt32(double value) { return SaturateToInt32(std::nearbyint(value)); }

// value * 4096 rounded to the nearest integer (halves to even), saturated at
// +-limit. With the linear entries held to 2^30 and the translation entries
// to 2^61, X*a + Y*b + c of ReverseTransformInt cannot leave 64 bits for any
// 32-bit X and Y.
int64_t RoundToFixed12(float value, double limit)
{
    const double v = std::nearbyint(double(value) * 4096.0);
    if (std::isnan(v))
        return 0;
    return static_cast<int64_t>(std::clamp(v, -limit, limit));
}

constexpr double kLinearLimit = 1073741824.0;         // 2^30
constexpr double kTranslationLimit = 2305843009213693952.0;  // 2^61

}  // namespace

// --- matrix routines --------------------------------------------------------

float Determinant2x2(float a, float b, float c, float d) { return a * d - b * c; }

float MatrixDeterminant(const TFGEMatrix& M)
{
    return M[0][0] * Determinant2x2(M[1][1], M[2][1], M[1][2], M[2][2]) -
           M[1][0] * Determinant2x2(M[0][1], M[2][1], M[0][2], M[2][2]) +
           M[2][0] * Determinant2x2(M[0][1], M[1][1], M[0][2], M[1][2]);
}

void AdjointMatrix(TFGEMatrix& M)
{
    const TFGEMatrix a = M;
    M[0][0] = Determinant2x2(a[1][1], a[1][2], a[2][1], a[2][2]);
    M[0][1] = -Determinant2x2(a[0][1], a[0][2], a[2][1], a[2][2]);
    M[0][2] = Determinant2x2(a[0][1], a[0][2], a[1][1], a[1][2]);
    M[1][0] = -Determinant2x2(a[1][0], a[1][2], a[2][0], a[2][2]);
    M[1][1] = Determinant2x2(a[0][0], a[0][2], a[2][0], a[2][2]);
    M[1][2] = -Determinant2x2(a[0][0], a[0][2], a[1][0], a[1][2]);
    M[2][0] = Determinant2x2(a[1][0], a[1][1], a[2][0], a[2][1]);
    M[2][1] = -Determinant2x2(a[0][0], a[0][1], a[2][0], a[2][1]);
    M[2][2] = Determinant2x2(a[0][0], a[0][1], a[1][0], a[1][1]);
}

void ScaleMatrix(TFGEMatrix& M, float factor)
{
    for (auto& row : M)
        for (float& v : row)
            v *= factor;
}

void InvertMatrix(TFGEMatrix& M)
{
    const float d = MatrixDeterminant(M);
    // The bound is the exact 1e-5, not its single-precision neighbour below it.
    if (std::fabs(double(d)) < 1e-5) {
        M = IdentityMatrix;
        return;
    }
    AdjointMatrix(M);
    ScaleMatrix(M, 1.0f / d);
}

void MultiplyMatrix(const TFGEMatrix& Op, const TFGEMatrix& M, TFGEMatrix& R)
{
    TFGEMatrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = M[i][0] * Op[0][j] + M[i][1] * Op[1][j] + M[i][2] * Op[2][j];
    R = r;
}

// --- TFGEAffineTransformation ----------------------------------------------

void TFGEAffineTransformation::Append(const TFGEMatrix& Op)
{
    MultiplyMatrix(Op, FMatrix, FMatrix);
    Invalidate();
}

void TFGEAffineTransformation::Clear()
{
    FMatrix = IdentityMatrix;
    Invalidate();
}

void TFGEAffineTransformation::SetSourceRect(float Left, float Top, float Right, float Bottom)
{
    FSrcRect = {Left, Top, Right, Bottom};
    FSrcRectInt = {RoundToInt32(Left), RoundToInt32(Top), RoundToInt32(Right), RoundToInt32(Bottom)};
    Invalidate();
}

void TFGEAffineTransformation::Translate(float Dx, float Dy)
{
    TFGEMatrix op = IdentityMatrix;
    op[2][0] = Dx;
    op[2][1] = Dy;
    Append(op);
}

void TFGEAffineTransformation::Scale(float Sx, float Sy)
{
    TFGEMatrix op = IdentityMatrix;
    op[0][0] = Sx == 0.0f ? 0.001f : Sx;
    op[1][1] = Sy == 0.0f ? 0.001f : Sy;
    Append(op);
}

void TFGEAffineTransformation::Skew(float Fx, float Fy)
{
    TFGEMatrix op = IdentityMatrix;
    op[1][0] = Fx;
    op[0][1] = Fy;
    Append(op);
}

void TFGEAffineTransformation::Rotate(float Cx, float Cy, float Alpha)
{
    const bool centred = Cx != 0.0f || Cy != 0.0f;
    if (centred)
        Translate(-Cx, -Cy);
    const float radians = Alpha * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    TFGEMatrix op = IdentityMatrix;
    op[0][0] = c;
    op[1][0] = s;
    op[0][1] = -s;
    op[1][1] = c;
    Append(op);
    if (centred)
        Translate(Cx, Cy);
}

void TFGEAffineTransformation::PrepareTransform()
{
    TFGEMatrix m = FMatrix;
    InvertMatrix(m);
    FInverse = {RoundToFixed12(m[0][0], kLinearLimit), RoundToFixed12(m[1][0], kLinearLimit),
                RoundToFixed12(m[2][0], kTranslationLimit), RoundToFixed12(m[0][1], kLinearLimit),
                RoundToFixed12(m[1][1], kLinearLimit), RoundToFixed12(m[2][1], kTranslationLimit)};
    FTransformValid = true;
    FBoundsValid = false;
}

void TFGEAffineTransformation::ReverseTransformInt(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const
{
    const int64_t x = X, y = Y;
    SrcX = SaturateToInt32((x * FInverse[0] + y * FInverse[1] + FInverse[2] + 2047) >> 12);
    SrcY = SaturateToInt32((x * FInverse[3] + y * FInverse[4] + FInverse[5] + 2047) >> 12);
}

void TFGEAffineTransformation::ReverseTransformFixed(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const
{
    const int64_t x = X, y = Y;
    SrcX = SaturateToInt32((x * FInverse[0] + y * FInverse[1] + FInverse[2] + 7) >> 4);
    SrcY = SaturateToInt32((x * FInverse[3] + y * FInverse[4] + FInverse[5] + 7) >> 4);
}

void TFGEAffineTransformation::GetTransformedBounds(TFGERect& Rect)
{
    if (FBoundsValid) {
        Rect = FBoundsCache;
        return;
    }
    const TFGEFloatPair corners[4] = {{FSrcRect.Left, FSrcRect.Top},
                                      {FSrcRect.Right, FSrcRect.Top},
                                      {FSrcRect.Left, FSrcRect.Bottom},
                                      {FSrcRect.Right, FSrcRect.Bottom}};
    TFGEFloatPair p = AffineTransformPoint(*this, corners[0]);
    float minX = p.x, maxX = p.x, minY = p.y, maxY = p.y;
    for (int i = 1; i < 4; ++i) {
        p = AffineTransformPoint(*this, corners[i]);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    FBoundsCache.Left = SaturateToInt32(std::trunc(double(minX) - 0.5));
    FBoundsCache.Right = SaturateToInt32(std::ceil(double(maxX) + 0.5));
    FBoundsCache.Top = SaturateToInt32(std::trunc(double(minY) - 0.5));
    FBoundsCache.Bottom = SaturateToInt32(std::ceil(double(maxY) + 0.5));
    FBoundsValid = true;
    Rect = FBoundsCache;
}

TFGEFloatPair AffineTransformPoint(const TFGEAffineTransformation& transformation, TFGEFloatPair point)
{
    const TFGEMatrix& m = transformation.Matrix();
    return {point.x * m[0][0] + point.y * m[1][0] + m[2][0], point.x * m[0][1] + point.y * m[1][1] + m[2][1]};
}

// --- drawing through a transformation --------------------------------------

namespace fge_transform {
// Copies up to count 4-byte pixels of a run out of one tile or block (pixels
// of width x height, rows of width pixels): step i reads pixel
// ((rx + i * dx) >> 12, (ry + i * dy) >> 12), positions relative to its
// top-left. Stops at the first step outside; returns the steps copied.
int32_t GatherPixels4(const uint32_t* pixels, int32_t width, int32_t height, int64_t rx, int64_t ry, int64_t dx,
                      int64_t dy, int32_t count, uint32_t* out);
}  // namespace fge_transform

namespace {

using fge_core::Intersect;
using fge_core::Scratch;

// Rows of a band: the source block read for a band never exceeds about four
// times this many pixels, however large the destination window.
constexpr int64_t kBandEntries = 65536;

// floor(n / d) and ceil(n / d) for d != 0; in 64 bits when both fit well
// (a 128-bit division is a slow library call).
template <typename T>
T FloorDivIn(T n, T d)
{
    T q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0)))
        --q;
    return q;
}

template <typename T>
T CeilDivIn(T n, T d)
{
    T q = n / d;
    if ((n % d != 0) && ((n < 0) == (d < 0)))
        ++q;
    return q;
}

bool Fits64(__int128 n, __int128 d)
{
    constexpr __int128 kLimit = __int128(1) << 62;
    return n > -kLimit && n < kLimit && d > -kLimit && d < kLimit;
}

__int128 FloorDiv(__int128 n, __int128 d)
{
    return Fits64(n, d) ? FloorDivIn<int64_t>(int64_t(n), int64_t(d)) : FloorDivIn<__int128>(n, d);
}

__int128 CeilDiv(__int128 n, __int128 d)
{
    return Fits64(n, d) ? CeilDivIn<int64_t>(int64_t(n), int64_t(d)) : CeilDivIn<__int128>(n, d);
}

// The steps i = 0 .. count - 1 at which (a + i * b) >> 12 lies in lo..hi, as
// first..last (first > last when none). The condition is linear in i, so the
// steps form one run; exact in 128 bits.
void AxisRun(int64_t a, int64_t b, int32_t lo, int32_t hi, int32_t count, int32_t& first, int32_t& last)
{
    const __int128 L = __int128(lo) * 4096 - a;
    const __int128 H = __int128(hi) * 4096 + 4095 - a;
    __int128 f = 0, l = count - 1;
    if (b == 0) {
        if (L > 0 || H < 0)
            f = 1, l = 0;
    } else if (b > 0) {
        f = std::max<__int128>(f, CeilDiv(L, b));
        l = std::min<__int128>(l, FloorDiv(H, b));
    } else {
        f = std::max<__int128>(f, CeilDiv(H, b));
        l = std::min<__int128>(l, FloorDiv(L, b));
    }
    if (f > l) {
        first = 1;
        last = 0;
        return;
    }
    first = int32_t(f);
    last = int32_t(l);
}

// A destination row of the inclusive window E: the fixed-point source
// position of its first pixel and the run of pixels that map into the source
// window S (offsets from E.Left). The inverse is stepped along the row in
// exact 64-bit integer arithmetic, which gives what ReverseTransformInt gives
// pixel by pixel.
struct RowSpan {
    int64_t ax = 0, ay = 0;
    int32_t first = 1, last = 0;
    bool Any() const { return first <= last; }
};

RowSpan SpanOfRow(const TFGEAffineTransformation& t, const TFGERect& E, int32_t y, const TFGERect& S)
{
    const auto& inv = t.Inverse();
    RowSpan r;
    r.ax = int64_t(E.Left) * inv[0] + int64_t(y) * inv[1] + inv[2] + 2047;
    r.ay = int64_t(E.Left) * inv[3] + int64_t(y) * inv[4] + inv[5] + 2047;
    const int32_t width = E.Right - E.Left + 1;
    int32_t fx, lx, fy, ly;
    AxisRun(r.ax, inv[0], S.Left, S.Right, width, fx, lx);
    AxisRun(r.ay, inv[3], S.Top, S.Bottom, width, fy, ly);
    r.first = std::max(fx, fy);
    r.last = std::min(lx, ly);
    return r;
}

// Reads source pixels: from one block read ahead when the band's source
// area is small, otherwise straight from the tiles, each tile locked once for
// the band, so that memory stays bounded however large the area.
class SourceReader {
public:
    SourceReader(TFGEBitmap* source, const TFGERect& bounds, int64_t entries)
        : FTiles(source->TileManager()), FBpp(source->BytesPerPixel()), FMinX(bounds.Left), FMinY(bounds.Top)
    {
        const int64_t w = int64_t(bounds.Right) - bounds.Left + 1;
        const int64_t h = int64_t(bounds.Bottom) - bounds.Top + 1;
        if (w * h <= 4 * entries + 16384) {
            FStride = static_cast<std::ptrdiff_t>(w) * FBpp;
            FBlock = Scratch(fge_core::kSourceBlock, std::size_t(FStride) * std::size_t(h));
            FBlockHeight = h;
            TileManagerReadRect(FTiles, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, FBlock, FStride);
            return;
        }
        FCol0 = bounds.Left >> kTileShift;
        FRow0 = bounds.Top >> kTileShift;
        FCols = (bounds.Right >> kTileShift) - FCol0 + 1;
        const int32_t rows = (bounds.Bottom >> kTileShift) - FRow0 + 1;
        FLocked.assign(std::size_t(FCols) * std::size_t(rows), nullptr);
    }
    ~SourceReader()
    {
        for (pTile& tile : FLocked)
            if (tile)
                TileUnlock(tile, false);
    }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Copies count pixels of a destination row run into out: the source
    // pixel of step i is (ax + i * dx) >> 12, (ay + i * dy) >> 12.
    void Gather(int64_t ax, int64_t ay, int64_t dx, int64_t dy, int32_t count, uint8_t* out)
    {
        switch (FBpp) {
        case 4: GatherAs<4>(ax, ay, dx, dy, count, out); break;
        case 3: GatherAs<3>(ax, ay, dx, dy, count, out); break;
        default: break;
        }
    }

    const uint8_t* Pixel(int32_t x, int32_t y)
    {
        if (FBlock)
            return FBlock + std::ptrdiff_t(y - FMinY) * FStride + std::ptrdiff_t(x - FMinX) * FBpp;
        return TilePixelAddress(TileOf(x, y), x, y);
    }

private:
    pTile TileOf(int32_t x, int32_t y)
    {
        const std::size_t slot = std::size_t((y >> kTileShift) - FRow0) * std::size_t(FCols) +
                                 std::size_t((x >> kTileShift) - FCol0);
        pTile& tile = FLocked[slot];
        if (!tile)
            tile = TileManagerTileAtPixel(FTiles, x, y, true, false);
        return tile;
    }

    // One pixel of Bpp bytes.
    template <int Bpp>
    static void CopyOne(const uint8_t* from, uint8_t* to)
    {
        if constexpr (Bpp == 4) {
            uint32_t v;
            std::memcpy(&v, from, 4);
            std::memcpy(to, &v, 4);
        } else {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }

    template <int Bpp>
    void GatherAs(int64_t ax, int64_t ay, const int64_t dx, const int64_t dy, const int32_t count, uint8_t* out)
    {
        if (FBlock) {
            const int64_t rx = ax - (int64_t(FMinX) << 12), ry = ay - (int64_t(FMinY) << 12);
            if constexpr (Bpp == 4) {
                fge_transform::GatherPixels4(reinterpret_cast<const uint32_t*>(FBlock), int32_t(FStride / 4),
                                             int32_t(FBlockHeight), rx, ry, dx, dy, count,
                                             reinterpret_cast<uint32_t*>(out));
                return;
            }
            const std::ptrdiff_t stride = FStride;
            for (int32_t i = 0; i < count; ++i)
                CopyOne<Bpp>(FBlock + std::ptrdiff_t((ry + i * dy) >> 12) * stride +
                                 std::ptrdiff_t((rx + i * dx) >> 12) * Bpp,
                             out + i * Bpp);
            return;
        }
        // Tile by tile: the steps up to the next change of tile are copied in
        // one go (tiles at the right and bottom edges are smaller).
        int32_t i = 0;
        while (i < count) {
            const auto x = int32_t(ax >> 12), y = int32_t(ay >> 12);
            const pTile tile = TileOf(x, y);
            const int64_t rx = ax - (int64_t(x & ~kTileMask) << 12), ry = ay - (int64_t(y & ~kTileMask) << 12);
            int32_t done;
            if constexpr (Bpp == 4) {
                done = fge_transform::GatherPixels4(reinterpret_cast<const uint32_t*>(tile->Data), tile->Width,
                                                    tile->Height, rx, ry, dx, dy, count - i,
                                                    reinterpret_cast<uint32_t*>(out) + i);
            } else {
                const std::ptrdiff_t stride = std::ptrdiff_t(tile->Width) * Bpp;
                done = 0;
                for (int64_t px = rx, py = ry; done < count - i; ++done, px += dx, py += dy) {
                    const int64_t sx = px >> 12, sy = py >> 12;
                    if (sx < 0 || sx >= tile->Width || sy < 0 || sy >= tile->Height)
                        break;
                    CopyOne<Bpp>(tile->Data + std::ptrdiff_t(sy) * stride + std::ptrdiff_t(sx) * Bpp,
                                 out + std::ptrdiff_t(i + done) * Bpp);
                }
            }
            i += done;
            ax += done * dx;
            ay += done * dy;
        }
    }

    TTileManager* FTiles;
    int FBpp;
    int32_t FMinX, FMinY;
    uint8_t* FBlock = nullptr;
    std::ptrdiff_t FStride = 0;
    int64_t FBlockHeight = 0;
    int32_t FCol0 = 0, FRow0 = 0, FCols = 0;
    std::vector<pTile> FLocked;
};

bool SourceUsable(TFGEBitmap* source)
{
    return source && !source->IsEmpty() && source->TileManager() &&
           (source->BytesPerPixel() == 3 || source->BytesPerPixel() == 4);
}

// The source window: SrcRectInt within the clip and (always) the bitmap.
TFGERect SourceWindow(const TFGEAffineTransformation& t, const TFGERect& clip, TFGEBitmap* source)
{
    TFGERect s = Intersect(t.SrcRectInt(), clip);
    return Intersect(s, {0, 0, source->Width() - 1, source->Height() - 1});
}

bool AnyInside(const TFGEAffineTransformation& t, const TFGERect& E, const TFGERect& S)
{
    for (int64_t y = E.Top; y <= E.Bottom; ++y)
        if (SpanOfRow(t, E, int32_t(y), S).Any())
            return true;
    return false;
}

// Walks the rows of E in bands: band(y0, y1, spans) with the row runs of
// the band. Bands of bandRows rows, or (0) of about kBandEntries pixels.
template <typename Band>
void ForEachBand(const TFGEAffineTransformation& t, const TFGERect& E, const TFGERect& S, int32_t bandRows,
                 Band&& band)
{
    const int32_t width = E.Right - E.Left + 1;
    if (bandRows <= 0)
        bandRows = int32_t(std::max<int64_t>(1, kBandEntries / width));
    std::vector<RowSpan> spans(std::size_t(std::min<int64_t>(bandRows, int64_t(E.Bottom) - E.Top + 1)));
    for (int64_t first = E.Top; first <= E.Bottom; first += bandRows) {
        const int32_t y0 = int32_t(first);
        const int32_t y1 = int32_t(std::min<int64_t>(E.Bottom, first + bandRows - 1));
        for (int32_t y = y0; y <= y1; ++y)
            spans[std::size_t(y - y0)] = SpanOfRow(t, E, y, S);
        band(y0, y1, spans.data());
    }
}

// The source pixels the runs of rows y0..y1 use within columns c0..c1 (empty
// when none): along a run both coordinates move one way, so the run's ends
// bound them.
TFGERect UsedSource(const TFGEAffineTransformation& t, int32_t y0, int32_t y1, const RowSpan* spans, int32_t c0,
                    int32_t c1)
{
    const auto& inv = t.Inverse();
    TFGERect used = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = y0; y <= y1; ++y) {
        const RowSpan& r = spans[y - y0];
        const int32_t first = std::max(r.first, c0), last = std::min(r.last, c1);
        if (first > last)
            continue;
        for (const int32_t i : {first, last}) {
            const auto sx = int32_t((r.ax + int64_t(i) * inv[0]) >> 12);
            const auto sy = int32_t((r.ay + int64_t(i) * inv[3]) >> 12);
            used.Left = std::min(used.Left, sx);
            used.Right = std::max(used.Right, sx);
            used.Top = std::min(used.Top, sy);
            used.Bottom = std::max(used.Bottom, sy);
        }
    }
    return used;
}

// Blocks of runs: runs are handed out block by block (kBlockRows rows times
// kBlockColumns columns), each block reading its source pixels on its own.
// A turned block uses a compact source area, read in one go; a whole turned
// row would spread over many tiles and be read at memory latency.
constexpr int32_t kBlockColumns = 128;
constexpr int32_t kBlockRows = 128;

// run(reader, y, first, count, ax, ay) for the inside pixels of every row of
// a band, block by block; first counts from E.Left, (ax, ay) is the
// fixed-point source position of that pixel.
template <typename Run>
void ForEachRunInBlocks(const TFGEAffineTransformation& t, TFGEBitmap* source, int32_t width, int32_t y0,
                        int32_t y1, const RowSpan* spans, Run&& run)
{
    const auto& inv = t.Inverse();
    for (int32_t c0 = 0; c0 < width; c0 += kBlockColumns) {
        const int32_t c1 = std::min(width - 1, c0 + kBlockColumns - 1);
        const TFGERect used = UsedSource(t, y0, y1, spans, c0, c1);
        if (used.Left > used.Right)
            continue;
        SourceReader reader(source, used, int64_t(c1 - c0 + 1) * (y1 - y0 + 1));
        for (int32_t y = y0; y <= y1; ++y) {
            const RowSpan& r = spans[y - y0];
            const int32_t first = std::max(r.first, c0), last = std::min(r.last, c1);
            if (first <= last)
                run(reader, y, first, last - first + 1, r.ax + int64_t(first) * inv[0],
                    r.ay + int64_t(first) * inv[3]);
        }
    }
}

// pixel(y, i, source) for the inside pixels of the rows of a band, in row
// order, i counting from E.Left; one reader for the band.
template <typename Pixel>
void ForEachPixelInRowOrder(const TFGEAffineTransformation& t, TFGEBitmap* source, int32_t width, int32_t y0,
                            int32_t y1, const RowSpan* spans, Pixel&& pixel)
{
    const TFGERect used = UsedSource(t, y0, y1, spans, 0, width - 1);
    if (used.Left > used.Right)
        return;
    const auto& inv = t.Inverse();
    SourceReader reader(source, used, int64_t(width) * (y1 - y0 + 1));
    for (int32_t y = y0; y <= y1; ++y) {
        const RowSpan& r = spans[y - y0];
        for (int32_t i = r.first; i <= r.last; ++i)
            pixel(y, i, reader.Pixel(int32_t((r.ax + i * inv[0]) >> 12), int32_t((r.ay + i * inv[3]) >> 12)));
    }
}

}  // namespace

TFGERect TransformToMapWindow(const TFGEBackBuffer* dest, const TFGETransformToMapRecord& record)
{
    if (!dest || dest->IsEmpty() || !record.Transformation)
        return {0, 0, 0, 0};
    // D within the back buffer, made inclusive, within the transformed bounds.
    TFGERect E = Intersect(record.DestRect, dest->GetBoundsRect());
    E.Right -= 1;
    E.Bottom -= 1;
    E = Intersect(E, record.Transformation->GetTransformedBounds());
    if (E.Left > E.Right || E.Top > E.Bottom)
        return {0, 0, 0, 0};
    return {E.Left, E.Top, E.Right + 1, E.Bottom + 1};
}

bool TransformBitmapToMap(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGETransformToMapRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || dest->IsEmpty() || !record.Transformation || (!record.PixelProc && !record.RowProc) ||
        !SourceUsable(source))
        return false;
    TFGEAffineTransformation& t = *record.Transformation;
    const TFGERect S = SourceWindow(t, {0, 0, source->Width() - 1, source->Height() - 1}, source);
    // The inclusive window.
    TFGERect E = TransformToMapWindow(dest, record);
    E.Right -= 1;
    E.Bottom -= 1;
    if (E.Left > E.Right || E.Top > E.Bottom)
        return false;
    const bool sourceEmpty = S.Left > S.Right || S.Top > S.Bottom;

    // Nothing at all is written, not even the background, when no
    // destination pixel maps into the source.
    if (sourceEmpty || !AnyInside(t, E, S))
        return false;

    const auto& inv = t.Inverse();
    const uint8_t alpha = uint8_t(std::min<uint32_t>(source->MasterAlpha(), 255));
    const uint32_t background = record.Background;
    const int sbpp = source->BytesPerPixel();
    const int32_t width = E.Right - E.Left + 1;
    uint8_t* run = record.RowProc ? Scratch(fge_core::kRowBuffer, size_t(width) * size_t(sbpp)) : nullptr;
    ForEachBand(t, E, S, record.RowProc ? kBlockRows : 0, [&](int32_t y0, int32_t y1, const RowSpan* spans) {
        for (int32_t y = y0; y <= y1; ++y) {
            const RowSpan& r = spans[y - y0];
            uint32_t* d = dest->PixelAddress(E.Left, y);
            if (!r.Any()) {
                std::fill(d, d + width, background);
                continue;
            }
            std::fill(d, d + r.first, background);
            std::fill(d + r.last + 1, d + width, background);
        }
        if (record.RowProc) {
            ForEachRunInBlocks(t, source, width, y0, y1, spans,
                               [&](SourceReader& reader, int32_t y, int32_t first, int32_t count, int64_t ax,
                                   int64_t ay) {
                                   reader.Gather(ax, ay, inv[0], inv[3], count, run);
                                   record.RowProc(record.Data, E.Left + first, y, count, alpha,
                                                  dest->PixelAddress(E.Left + first, y), run);
                               });
            return;
        }
        // Pixel by pixel, in row order.
        ForEachPixelInRowOrder(t, source, width, y0, y1, spans, [&](int32_t y, int32_t i, const uint8_t* pixel) {
            record.PixelProc(record.Data, E.Left + i, y, alpha, dest->PixelAddress(E.Left + i, y), pixel);
        });
    });
    return true;
}

void TransformBitmapToBuffer(TFGEBuffer* dest, TFGEBitmap* source, const TFGETransformToBufferRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || dest->IsEmpty() || !record.Transformation || !SourceUsable(source))
        return;
    if (!record.PixelRoutine && !record.SpanRoutine)
        return;
    TFGEAffineTransformation& t = *record.Transformation;
    const TFGERect S = SourceWindow(t, record.SourceClip, source);
    if (S.Left > S.Right || S.Top > S.Bottom)
        return;  // every destination pixel is outside: nothing to do
    const TFGERect& D = record.DestRect;
    TFGERect E = Intersect(Intersect(D, record.DestClip1), record.DestClip2);
    // Within the buffer too: buffer pixel (x, y) is document pixel
    // (x - origin + D.Left, y - origin + D.Top).
    E = Intersect(E, {D.Left - record.DestOriginX, D.Top - record.DestOriginY,
                      D.Left - record.DestOriginX + dest->Width(), D.Top - record.DestOriginY + dest->Height()});
    E.Right -= 1;
    E.Bottom -= 1;
    E = Intersect(E, t.GetTransformedBounds());
    if (E.Left > E.Right || E.Top > E.Bottom)
        return;

    const auto& inv = t.Inverse();
    const uint8_t alpha = uint8_t(std::min<uint32_t>(source->MasterAlpha(), 255));
    const int sbpp = source->BytesPerPixel();
    const int32_t width = E.Right - E.Left + 1;
    uint8_t* run = record.SpanRoutine ? Scratch(fge_core::kRowBuffer, size_t(width) * size_t(sbpp)) : nullptr;
    // The buffer pixel of document pixel (E.Left + i, y).
    auto destAt = [&](int32_t i, int32_t y) {
        return dest->PixelAddress(record.DestOriginX + E.Left - D.Left + i, record.DestOriginY + y - D.Top);
    };
    ForEachBand(t, E, S, record.SpanRoutine ? kBlockRows : 0, [&](int32_t y0, int32_t y1, const RowSpan* spans) {
        if (record.SpanRoutine) {
            // Each run's source pixels, gathered and composited in one call.
            ForEachRunInBlocks(t, source, width, y0, y1, spans,
                               [&](SourceReader& reader, int32_t y, int32_t first, int32_t count, int64_t ax,
                                   int64_t ay) {
                                   reader.Gather(ax, ay, inv[0], inv[3], count, run);
                                   record.SpanRoutine(run, destAt(first, y), count, alpha);
                               });
            return;
        }
        ForEachPixelInRowOrder(t, source, width, y0, y1, spans, [&](int32_t y, int32_t i, const uint8_t* pixel) {
            record.PixelRoutine(pixel, destAt(i, y), alpha);
        });
    });
}

void TransformStepRun(int64_t a, int64_t b, int32_t lo, int32_t hi, int32_t count, int32_t& first, int32_t& last)
{
    AxisRun(a, b, lo, hi, count, first, last);
}

int32_t TransformGatherPixels4(const uint32_t* pixels, int32_t width, int32_t height, int64_t rx, int64_t ry,
                               int64_t dx, int64_t dy, int32_t count, uint32_t* out)
{
    return fge_transform::GatherPixels4(pixels, width, height, rx, ry, dx, dy, count, out);
}

#endif  // CORVENNA_TRANSFORMATION_ONCE

// --- vectorised gathering, once per instruction set --------------------------

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/FGE_Transformation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace fge_transform {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

int32_t GatherPixels4(const uint32_t* pixels, int32_t width, int32_t height, int64_t rx, int64_t ry, int64_t dx,
                      int64_t dy, int32_t count, uint32_t* out)
{
    int32_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<int32_t> di;
    const hn::RebindToUnsigned<decltype(di)> du;
    const auto n = static_cast<int32_t>(hn::Lanes(di));
    // Whole vectors in 32-bit lanes while the positions stay small: a step
    // below 2^20 keeps n steps, and the first position inside keeps the
    // lanes, far from the 32-bit limit.
    constexpr int64_t kSmall = int64_t(1) << 20;
    if (count >= n && dx > -kSmall && dx < kSmall && dy > -kSmall && dy < kSmall && rx >= 0 && ry >= 0 &&
        rx < (int64_t(width) << 12) && ry < (int64_t(height) << 12) && width < (1 << 19) && height < (1 << 19)) {
        const auto iota = hn::Iota(di, 0);
        auto vx = hn::Add(hn::Set(di, int32_t(rx)), hn::Mul(iota, hn::Set(di, int32_t(dx))));
        auto vy = hn::Add(hn::Set(di, int32_t(ry)), hn::Mul(iota, hn::Set(di, int32_t(dy))));
        const auto stepX = hn::Set(di, int32_t(dx * n)), stepY = hn::Set(di, int32_t(dy * n));
        const auto w = hn::Set(du, uint32_t(width)), h = hn::Set(du, uint32_t(height));
        const auto stride = hn::Set(di, width);
        const auto* base = reinterpret_cast<const int32_t*>(pixels);
        for (; i + n <= count; i += n) {
            const auto sx = hn::ShiftRight<12>(vx), sy = hn::ShiftRight<12>(vy);
            const auto inside = hn::And(hn::Lt(hn::BitCast(du, sx), w), hn::Lt(hn::BitCast(du, sy), h));
            if (!hn::AllTrue(du, inside))
                break;
            const auto index = hn::Add(hn::Mul(sy, stride), sx);
            hn::StoreU(hn::GatherIndex(di, base, index), di, reinterpret_cast<int32_t*>(out) + i);
            vx = hn::Add(vx, stepX);
            vy = hn::Add(vy, stepY);
        }
        // The last pixels of a run inside to its end as the last n steps,
        // again over some already copied.
        if (i < count && i + n > count) {
            const auto back = hn::Set(di, int32_t(i + n - count));
            const auto sx = hn::ShiftRight<12>(hn::Sub(vx, hn::Mul(back, hn::Set(di, int32_t(dx)))));
            const auto sy = hn::ShiftRight<12>(hn::Sub(vy, hn::Mul(back, hn::Set(di, int32_t(dy)))));
            const auto inside = hn::And(hn::Lt(hn::BitCast(du, sx), w), hn::Lt(hn::BitCast(du, sy), h));
            if (hn::AllTrue(du, inside)) {
                const auto index = hn::Add(hn::Mul(sy, stride), sx);
                hn::StoreU(hn::GatherIndex(di, base, index), di, reinterpret_cast<int32_t*>(out) + (count - n));
                i = count;
            }
        }
    }
#endif
    for (; i < count; ++i) {
        const int64_t sx = (rx + i * dx) >> 12, sy = (ry + i * dy) >> 12;
        if (sx < 0 || sx >= width || sy < 0 || sy >= height)
            break;
        out[i] = pixels[std::ptrdiff_t(sy) * width + std::ptrdiff_t(sx)];
    }
    return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace fge_transform
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace fge_transform {
HWY_EXPORT(GatherPixels4);

int32_t GatherPixels4(const uint32_t* pixels, int32_t width, int32_t height, int64_t rx, int64_t ry, int64_t dx,
                      int64_t dy, int32_t count, uint32_t* out)
{
    return HWY_DYNAMIC_DISPATCH(GatherPixels4)(pixels, width, height, rx, ry, dx, dy, count, out);
}
}  // namespace fge_transform

#endif  // HWY_ONCE
