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

namespace {

using fge_core::Intersect;
using fge_core::Scratch;

// One table entry: the source pixel of a destination pixel, x = -1 outside.
// 32-bit coordinates: layers and views wider than 32767 pixels map correctly.
struct TableEntry {
    int32_t x;
    int32_t y;
};

// Rows of a band: the table never exceeds about 64K entries, however large
// the destination window.
constexpr int64_t kBandEntries = 65536;

// Reads source pixels: from one block read ahead, or, when the inside
// entries spread over a source area far larger than the table (a strong
// reduction), from the tiles directly so that memory stays bounded.
class SourceReader {
public:
    SourceReader(TFGEBitmap* source, const TFGERect& bounds, int64_t entries)
        : FTiles(source->TileManager()), FBpp(source->BytesPerPixel())
    {
        const int64_t w = int64_t(bounds.Right) - bounds.Left + 1;
        const int64_t h = int64_t(bounds.Bottom) - bounds.Top + 1;
        if (w * h > 4 * entries + 16384)
            return;  // sparse
        FMinX = bounds.Left;
        FMinY = bounds.Top;
        FStride = static_cast<std::ptrdiff_t>(w) * FBpp;
        FBlock = Scratch(fge_core::kSourceBlock, std::size_t(FStride) * std::size_t(h));
        TileManagerReadRect(FTiles, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, FBlock, FStride);
    }
    ~SourceReader()
    {
        if (FTile)
            TileUnlock(FTile, false);
    }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    const uint8_t* Pixel(int32_t x, int32_t y)
    {
        if (FBlock)
            return FBlock + std::ptrdiff_t(y - FMinY) * FStride + std::ptrdiff_t(x - FMinX) * FBpp;
        const int32_t index = (y >> kTileShift) * FTiles->Columns + (x >> kTileShift);
        if (index != FTileIndex) {
            if (FTile)
                TileUnlock(FTile, false);
            FTile = TileManagerGetTile(FTiles, index, true, false);
            FTileIndex = index;
        }
        return TilePixelAddress(FTile, x, y);
    }

private:
    TTileManager* FTiles;
    int FBpp;
    uint8_t* FBlock = nullptr;
    int32_t FMinX = 0, FMinY = 0;
    std::ptrdiff_t FStride = 0;
    pTile FTile = nullptr;
    int32_t FTileIndex = -1;
};

// Fills the table for rows y0..y1 of the inclusive window E and tracks the
// bounds of the inside entries; true when any entry is inside. The inverse
// is stepped along each row in exact 64-bit integer arithmetic, which gives
// what ReverseTransformInt gives pixel by pixel.
bool FillTable(const TFGEAffineTransformation& t, const TFGERect& E, int32_t y0, int32_t y1, const TFGERect& S,
               TableEntry* table, TFGERect& used)
{
    const auto& inv = t.Inverse();
    used = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool any = false;
    for (int32_t y = y0; y <= y1; ++y) {
        int64_t ax = int64_t(E.Left) * inv[0] + int64_t(y) * inv[1] + inv[2] + 2047;
        int64_t ay = int64_t(E.Left) * inv[3] + int64_t(y) * inv[4] + inv[5] + 2047;
        for (int32_t x = E.Left; x <= E.Right; ++x, ax += inv[0], ay += inv[3], ++table) {
            const int64_t sx = ax >> 12, sy = ay >> 12;
            if (sx < S.Left || sx > S.Right || sy < S.Top || sy > S.Bottom) {
                table->x = -1;
                continue;
            }
            table->x = int32_t(sx);
            table->y = int32_t(sy);
            used.Left = std::min(used.Left, table->x);
            used.Right = std::max(used.Right, table->x);
            used.Top = std::min(used.Top, table->y);
            used.Bottom = std::max(used.Bottom, table->y);
            any = true;
        }
    }
    return any;
}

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
    const int32_t width = E.Right - E.Left + 1;
    const int32_t bandRows = int32_t(std::max<int64_t>(1, kBandEntries / width));
    for (int64_t band = E.Top; band <= E.Bottom; band += bandRows) {
        const int32_t y0 = int32_t(band);
        const int32_t y1 = int32_t(std::min<int64_t>(E.Bottom, band + bandRows - 1));
        auto* table = reinterpret_cast<TableEntry*>(
            Scratch(fge_core::kTable, sizeof(TableEntry) * size_t(int64_t(width) * (y1 - y0 + 1))));
        TFGERect used;
        if (FillTable(t, E, y0, y1, S, table, used))
            return true;
    }
    return false;
}

template <typename Row>
void ForEachBand(const TFGEAffineTransformation& t, TFGEBitmap* source, const TFGERect& E, const TFGERect& S,
                 Row&& row)
{
    const int32_t width = E.Right - E.Left + 1;
    const int32_t bandRows = int32_t(std::max<int64_t>(1, kBandEntries / width));
    for (int64_t band = E.Top; band <= E.Bottom; band += bandRows) {
        const int32_t y0 = int32_t(band);
        const int32_t y1 = int32_t(std::min<int64_t>(E.Bottom, band + bandRows - 1));
        const int64_t entries = int64_t(width) * (y1 - y0 + 1);
        auto* table = reinterpret_cast<TableEntry*>(Scratch(fge_core::kTable, sizeof(TableEntry) * size_t(entries)));
        TFGERect used;
        const bool any = FillTable(t, E, y0, y1, S, table, used);
        if (!any) {
            row(y0, y1, table, nullptr);
            continue;
        }
        SourceReader reader(source, used, entries);
        row(y0, y1, table, &reader);
    }
}

}  // namespace

void TransformBitmapToMap(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGETransformToMapRecord& record)
{
    fge_core::ScratchScope scope;
    if (!dest || dest->IsEmpty() || !record.Transformation || !record.PixelProc || !SourceUsable(source))
        return;
    TFGEAffineTransformation& t = *record.Transformation;
    const TFGERect S = SourceWindow(t, {0, 0, source->Width() - 1, source->Height() - 1}, source);
    // Inclusive window: D within the back buffer, within the transformed bounds.
    TFGERect E = Intersect(record.DestRect, dest->GetBoundsRect());
    E.Right -= 1;
    E.Bottom -= 1;
    E = Intersect(E, t.GetTransformedBounds());
    if (E.Left > E.Right || E.Top > E.Bottom)
        return;
    const bool sourceEmpty = S.Left > S.Right || S.Top > S.Bottom;

    // Nothing at all is written, not even the background, when no
    // destination pixel maps into the source.
    if (sourceEmpty || !AnyInside(t, E, S))
        return;

    const uint8_t alpha = uint8_t(std::min<uint32_t>(source->MasterAlpha(), 255));
    const uint32_t background = record.Background;
    ForEachBand(t, source, E, S, [&](int32_t y0, int32_t y1, const TableEntry* entry, SourceReader* reader) {
        for (int32_t y = y0; y <= y1; ++y) {
            uint32_t* d = dest->PixelAddress(E.Left, y);
            for (int32_t x = E.Left; x <= E.Right; ++x, ++d, ++entry) {
                if (entry->x < 0)
                    *d = background;
                else
                    record.PixelProc(record.Data, x, y, alpha, d, reader->Pixel(entry->x, entry->y));
            }
        }
    });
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

    const uint8_t alpha = uint8_t(std::min<uint32_t>(source->MasterAlpha(), 255));
    const int sbpp = source->BytesPerPixel();
    const int dbpp = dest->BytesPerPixel();
    const int32_t width = E.Right - E.Left + 1;
    ForEachBand(t, source, E, S, [&](int32_t y0, int32_t y1, const TableEntry* entry, SourceReader* reader) {
        if (!reader)
            return;
        uint8_t* run = Scratch(fge_core::kRowBuffer, size_t(width) * size_t(sbpp));
        for (int32_t y = y0; y <= y1; ++y, entry += width) {
            uint8_t* d = dest->PixelAddress(record.DestOriginX + E.Left - D.Left, record.DestOriginY + y - D.Top);
            if (!record.SpanRoutine) {
                for (int32_t i = 0; i < width; ++i)
                    if (entry[i].x >= 0)
                        record.PixelRoutine(reader->Pixel(entry[i].x, entry[i].y), d + std::ptrdiff_t(i) * dbpp,
                                            alpha);
                continue;
            }
            // Runs of inside pixels, gathered and composited in one call each.
            for (int32_t i = 0; i < width;) {
                if (entry[i].x < 0) {
                    ++i;
                    continue;
                }
                const int32_t start = i;
                uint8_t* out = run;
                for (; i < width && entry[i].x >= 0; ++i, out += sbpp)
                    std::memcpy(out, reader->Pixel(entry[i].x, entry[i].y), size_t(sbpp));
                record.SpanRoutine(run, d + std::ptrdiff_t(start) * dbpp, i - start, alpha);
            }
        }
    });
}
