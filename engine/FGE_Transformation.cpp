#include "engine/FGE_Transformation.h"

#include <algorithm>
#include <cmath>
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
    if (std::fabs(d) < 0.00001f) {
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
