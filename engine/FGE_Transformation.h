#pragma once
// Affine transformations: 3 x 3 matrix arithmetic on row vectors, the
// transformation classes with their fixed-point inverse and cached bounds,
// and the routines that draw a tiled bitmap through a transformation.

#include "engine/FGE_Types.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TFGEBackBuffer;
class TFGEBitmap;
class TFGEBuffer;

// M[i][j]: i the input coordinate (0 = x, 1 = y, 2 = the constant 1), j the
// output coordinate. A point maps as x' = x*M[0][0] + y*M[1][0] + M[2][0] and
// y' = x*M[0][1] + y*M[1][1] + M[2][1]; the third column stays (0, 0, 1).
using TFGEMatrix = std::array<std::array<float, 3>, 3>;

inline constexpr TFGEMatrix IdentityMatrix = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// A rectangle of floats (the meaning of Right and Bottom is the user's).
struct TFGEFloatRect {
    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;
    friend bool operator==(const TFGEFloatRect&, const TFGEFloatRect&) = default;
};

float Determinant2x2(float a, float b, float c, float d);
float MatrixDeterminant(const TFGEMatrix& M);
void AdjointMatrix(TFGEMatrix& M);
void ScaleMatrix(TFGEMatrix& M, float factor);
// A near-singular matrix (|determinant| < 1e-5) becomes the identity.
void InvertMatrix(TFGEMatrix& M);
// R = M followed by Op: applying R to a point applies M, then Op.
void MultiplyMatrix(const TFGEMatrix& Op, const TFGEMatrix& M, TFGEMatrix& R);

class TFGETransformation {
public:
    virtual ~TFGETransformation() = default;

    // Destination pixel to source pixel.
    virtual void ReverseTransformInt(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const = 0;
    // The same in 1/256 pixel units.
    virtual void ReverseTransformFixed(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const = 0;
    virtual void PrepareTransform() = 0;
    virtual void GetTransformedBounds(TFGERect& Rect) = 0;

    const TFGEFloatRect& SrcRect() const { return FSrcRect; }
    // SrcRect rounded to integers (inclusive pixel coordinates for a bitmap).
    const TFGERect& SrcRectInt() const { return FSrcRectInt; }
    bool BoundsValid() const { return FBoundsValid; }
    bool TransformValid() const { return FTransformValid; }

protected:
    TFGEFloatRect FSrcRect;
    TFGERect FSrcRectInt;
    TFGERect FBoundsCache;
    bool FBoundsValid = false;
    bool FTransformValid = false;
};

class TFGEAffineTransformation : public TFGETransformation {
public:
    TFGEAffineTransformation() = default;

    void ReverseTransformInt(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const override;
    void ReverseTransformFixed(int32_t X, int32_t Y, int32_t& SrcX, int32_t& SrcY) const override;
    void PrepareTransform() override;
    void GetTransformedBounds(TFGERect& Rect) override;
    TFGERect GetTransformedBounds()
    {
        TFGERect r;
        GetTransformedBounds(r);
        return r;
    }

    void Clear();
    void SetSourceRect(float Left, float Top, float Right, float Bottom);
    void Translate(float Dx, float Dy);
    void Scale(float Sx, float Sy);
    void Skew(float Fx, float Fy);
    // Degrees; positive turns counter-clockwise on a y-down screen.
    void Rotate(float Cx, float Cy, float Alpha);

    const TFGEMatrix& Matrix() const { return FMatrix; }
    // The inverse's m'[0][0], m'[1][0], m'[2][0], m'[0][1], m'[1][1], m'[2][1],
    // times 4096 (12 fractional bits). Held in 64 bits: a strong reduction
    // moved far away has inverse entries beyond 2^19.
    const std::array<int64_t, 6>& Inverse() const { return FInverse; }

protected:
    void Invalidate()
    {
        FTransformValid = false;
        FBoundsValid = false;
    }
    void Append(const TFGEMatrix& Op);

    TFGEMatrix FMatrix = IdentityMatrix;
    std::array<int64_t, 6> FInverse = {4096, 0, 0, 0, 4096, 0};
};

// The forward matrix applied to a point.
TFGEFloatPair AffineTransformPoint(const TFGEAffineTransformation& transformation, TFGEFloatPair point);

// --- drawing through a transformation --------------------------------------

// Per-pixel routine of TransformBitmapToMap: (data, destination x, y, the
// source's MasterAlpha, destination pixel, source pixel).
using TFGETransformPixelProc = void (*)(void* data, int32_t x, int32_t y, uint8_t masterAlpha, uint32_t* dest,
                                        const uint8_t* source);
// Row routine of TransformBitmapToMap: (data, x and y of the run's first
// destination pixel, pixel count, the source's MasterAlpha, the run's first
// destination pixel, the run's source pixels gathered side by side). The same
// as the per-pixel routine over each pixel of the run.
using TFGETransformRowProc = void (*)(void* data, int32_t x, int32_t y, int32_t count, uint8_t masterAlpha,
                                      uint32_t* dest, const uint8_t* source);
// (source pixel, destination pixel, opacity): a pixel routine of the
// compositing tables; and (source run, destination run, count, opacity): a
// span routine.
using TFGETransformBlendProc = void (*)(const void* source, void* dest, uint8_t opacity);
using TFGETransformSpanProc = void (*)(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity);

struct TFGETransformToMapRecord {
    TFGEAffineTransformation* Transformation = nullptr;
    TFGERect DestRect;  // destination pixels, right and bottom exclusive
    TFGETransformPixelProc PixelProc = nullptr;
    void* Data = nullptr;
    uint32_t Background = 0;  // for pixels inside the bounds that map outside the source
    // When set, each row's run of inside pixels goes to it in one call
    // instead of PixelProc per pixel.
    TFGETransformRowProc RowProc = nullptr;
};

struct TFGETransformToBufferRecord {
    TFGEAffineTransformation* Transformation = nullptr;
    TFGERect DestClip1;   // document pixels
    TFGERect DestClip2;
    TFGERect DestRect;    // document pixels, right and bottom exclusive
    TFGERect SourceClip;  // source pixels, inclusive
    int32_t DestOriginX = 0;  // the buffer pixel of DestRect's top-left
    int32_t DestOriginY = 0;
    TFGETransformBlendProc PixelRoutine = nullptr;
    // When set, runs of consecutive inside pixels are gathered and handed to
    // it in one call instead of PixelRoutine per pixel (same result for the
    // cells both tables fill).
    TFGETransformSpanProc SpanRoutine = nullptr;
};

// The transformation must be prepared. Sources of other than 3 or 4 bytes
// per pixel draw nothing. TransformBitmapToMap tells whether it drew; when it
// does, it writes every pixel of TransformToMapWindow (right and bottom
// exclusive), and no other.
bool TransformBitmapToMap(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGETransformToMapRecord& record);
TFGERect TransformToMapWindow(const TFGEBackBuffer* dest, const TFGETransformToMapRecord& record);
void TransformBitmapToBuffer(TFGEBuffer* dest, TFGEBitmap* source, const TFGETransformToBufferRecord& record);

// Stepping a fixed-point position (12 fractional bits) along a row of
// destination pixels, for renderers of their own:
// the steps i = 0 .. count - 1 at which (a + i * b) >> 12 lies in lo..hi, as
// first..last (first > last when none); exact for any 64-bit a and b.
void TransformStepRun(int64_t a, int64_t b, int32_t lo, int32_t hi, int32_t count, int32_t& first, int32_t& last);
// Copies up to count 4-byte pixels of a block (width x height pixels, rows of
// width pixels): step i reads pixel ((rx + i * dx) >> 12, (ry + i * dy) >> 12).
// Stops at the first step outside the block; returns the steps copied.
int32_t TransformGatherPixels4(const uint32_t* pixels, int32_t width, int32_t height, int64_t rx, int64_t ry,
                               int64_t dx, int64_t dy, int32_t count, uint32_t* out);
