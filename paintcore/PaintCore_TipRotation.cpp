/*
 * Resamples tips by walking the target's pixels and reading the source at 16.16 positions. The
 * entry points choose a factor and an angle, MakeMapping turns these into a target size and steps,
 * and ResampleInto runs the sampling into a zeroed buffer that the target then adopts. The plain
 * scalers skip MakeMapping, as their target size is given. Target pixels that map outside the
 * source stay zero.
 */
#include "paintcore/PaintCore_TipRotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>


namespace {

// In the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
int32_t RoundToInt(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

struct TMapping {
    int32_t TargetWidth;
    int32_t TargetHeight;
    int32_t A;  // source step per target pixel along a row (16.16)
    int32_t B;  // across
};

// Inverse mapping from target to source: row j of the target starts at
// (X, Y) and steps by (A, B); the target's centre samples the source's centre.
template <int Bpp, bool Nearest>
void Resample(const uint8_t* src, int32_t W, int32_t H, const TMapping& m, uint8_t* dst)
{
    const int32_t nw = m.TargetWidth, nh = m.TargetHeight;
    // Widened to 64 bits because products such as cx * 65536 pass the 32-bit range once cx reaches
    // 32768.
    const int64_t A = m.A, B = m.B;
    const int64_t cx = nw / 2, cy = nh / 2;
    const size_t stride = static_cast<size_t>(W) * Bpp;
    // Samples beyond the edge count as 0, which makes bilinear borders fade out.
    auto at = [&](int64_t x, int64_t y, int ch) -> int32_t {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return 0;
        return src[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * Bpp + ch];
    };
    for (int32_t j = 0; j < nh; ++j) {
        // With W = 10, nw = 20, A = 32768 and B = 0, X starts at 0 and reaches 5.0 at target
        // column 10, centre on centre. Each further row moves the start by (-B, A), at right
        // angles to the step along the row.
        int64_t X = int64_t(W - nw) * 32768 + cx * 65536 + B * (cy - j) - cx * A;
        int64_t Y = int64_t(H - nh) * 32768 + cy * 65536 - cx * B - A * (cy - j);
        uint8_t* out = dst + static_cast<size_t>(j) * nw * Bpp;
        for (int32_t i = 0; i < nw; ++i, X += A, Y += B, out += Bpp) {
            if constexpr (Nearest) {
                // The shift drops the fraction, so 98304 (1.5) reads column 1. Skipped pixels
                // still advance X, Y and out, since the loop header does the stepping.
                if (X < 0 || Y < 0 || (X >> 16) >= W || (Y >> 16) >= H)
                    continue;
                const uint8_t* p = src + static_cast<size_t>(Y >> 16) * stride + static_cast<size_t>(X >> 16) * Bpp;
                for (int ch = 0; ch < Bpp; ++ch)
                    out[ch] = p[ch];
            } else {
                // Positions up to one pixel before the edge still count: X = -32768 blends column
                // 0 at half strength with the zero outside.
                if (X < -65536 || Y < -65536 || (X >> 16) >= W || (Y >> 16) >= H)
                    continue;
                const int64_t x0 = X >> 16, y0 = Y >> 16;
                // The mask matches the downward rounding of the shift for negative positions too:
                // -16384 gives x0 = -1 and fx = 49152, that is -1 + 0.75.
                const int32_t fx = static_cast<int32_t>(X & 65535), fy = static_cast<int32_t>(Y & 65535);
                // When all four neighbours exist they are read directly, without the bounds tests
                // in at().
                const bool inside = x0 >= 0 && y0 >= 0 && x0 + 1 < W && y0 + 1 < H;
                const uint8_t* p = inside ? src + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * Bpp : nullptr;
                for (int ch = 0; ch < Bpp; ++ch) {
                    int32_t p00, p10, p01, p11;
                    if (inside) {
                        p00 = p[ch];
                        p10 = p[Bpp + ch];
                        p01 = p[stride + ch];
                        p11 = p[stride + Bpp + ch];
                    } else {
                        p00 = at(x0, y0, ch);
                        p10 = at(x0 + 1, y0, ch);
                        p01 = at(x0, y0 + 1, ch);
                        p11 = at(x0 + 1, y0 + 1, ch);
                    }
                    // Going from 10 to 20 at fx = 16384 gives 12; from 20 to 10 it gives 17,
                    // because the shift rounds the negative step down.
                    const int32_t top = (p00 + ((fx * (p10 - p00)) >> 16)) & 255;
                    const int32_t bottom = (p01 + ((fx * (p11 - p01)) >> 16)) & 255;
                    out[ch] = static_cast<uint8_t>(top + (((bottom - top) * fy) >> 16));
                }
            }
        }
    }
}

// Target size and steps for a source of W x H scaled by f and, unless
// unrotated, turned by phi degrees. f is a single; everything derived from
// it is worked out in extended precision (long double), which decides the
// target size where f W lies within a single's rounding of a half.
TMapping MakeMapping(int32_t W, int32_t H, float f, bool rotate, float phi)
{
    const long double fl = f;
    const long double w1 = fl * W, h1 = fl * H;
    int64_t nw, nh;
    long double a, b;
    if (!rotate) {
        nw = std::llrint(w1);
        nh = std::llrint(h1);
        a = 1.0L / fl;
        b = 0.0L;
    } else {
        const long double rad = static_cast<long double>(phi) * (std::numbers::pi_v<long double> / 180.0L);
        const long double c = std::cos(rad), s = std::sin(rad);
        const long double w2 = static_cast<long double>(std::llrint(w1));
        const long double h2 = static_cast<long double>(std::llrint(h1));
        // The target is the box around the turned rectangle. Adding 0.4 before rounding favours
        // the larger size: 20.2 becomes 21, while 20.05 stays 20. A 20 x 10 source turned by 90
        // degrees becomes 10 x 20.
        nw = std::llrint(std::fabs(c) * w2 + std::fabs(s) * h2 + 0.4L);
        nh = std::llrint(std::fabs(s) * w2 + std::fabs(c) * h2 + 0.4L);
        // The steps run from target to source, hence the division: doubling the size halves the
        // step to 32768.
        a = c / fl;
        b = s / fl;
    }
    return {static_cast<int32_t>(std::max<int64_t>(nw, 2)), static_cast<int32_t>(std::max<int64_t>(nh, 2)),
            static_cast<int32_t>(std::llrint(a * 65536.0L)), static_cast<int32_t>(std::llrint(b * 65536.0L))};
}

template <int Bpp>
void ResampleInto(const TCVPixelBuffer<Bpp>& source, const TMapping& m, bool nearest,
                  TCVPixelBuffer<Bpp>& target)
{
    // Zeroed because Resample leaves pixels without a source untouched; a source without pixels
    // thus gives a blank target of the requested size.
    std::vector<uint8_t> pixels(static_cast<size_t>(m.TargetWidth) * m.TargetHeight * Bpp, 0);
    if (source.Pixels && source.Width > 0 && source.Height > 0) {
        if (nearest)
            Resample<Bpp, true>(source.Pixels, source.Width, source.Height, m, pixels.data());
        else
            Resample<Bpp, false>(source.Pixels, source.Width, source.Height, m, pixels.data());
    }
    target.Adopt(std::move(pixels), m.TargetWidth, m.TargetHeight);
}

template <int Bpp>
void ScaleInto(const TCVPixelBuffer<Bpp>& source, bool nearest, TCVPixelBuffer<Bpp>& target)
{
    const int32_t tw = std::max(target.Width, 0), th = std::max(target.Height, 0);
    if (th == 0 || tw == 0) {
        target.Allocate(tw, th);
        return;
    }
    // A source 100 high fitted into 50 gives a factor of 2, a step of 131072.
    const float s = static_cast<float>(source.Height) / static_cast<float>(th);
    const int32_t S = RoundToInt(s * 65536.0f);
    ResampleInto(source, TMapping{tw, th, S, 0}, nearest, target);
}

}  // namespace

void TransformDabMask(TCVTipBuffer& mask, int32_t baseSize, int32_t workingSize, int32_t workingAngle,
                      bool hardTip)
{
    // An angle of 360 does not count as 0 here: with equal sizes the mask is still resampled, at
    // factor 1.
    if (workingSize == baseSize && workingAngle == 0)
        return;
    if (baseSize <= 0 || workingSize <= 0)
        return;
    const float f = static_cast<float>(workingSize) / static_cast<float>(baseSize);
    const TMapping m = MakeMapping(mask.Width, mask.Height, f, workingAngle != 360,
                                   static_cast<float>(360 - workingAngle));
    // Sampling reads the mask's pixels to the end, so the result needs its own buffer. After the
    // move the mask owns its pixels, even if it only viewed a tip before.
    TCVTipBuffer result;
    ResampleInto(mask, m, hardTip, result);
    mask = std::move(result);
}

void RotateScaleMask(const TCVTipBuffer& source, float angle, bool nearest, TCVTipBuffer& target,
                     float scale)
{
    // Written as a negation so that NaN also ends here, with a zeroed 2 x 2 mask, the smallest
    // size MakeMapping yields.
    if (!(scale > 0.0f)) {
        target.Allocate(2, 2);
        return;
    }
    const TMapping m = MakeMapping(source.Width, source.Height, scale, angle != 360.0f, 360.0f - angle);
    ResampleInto(source, m, nearest, target);
}

void RotateStamp(TBrushDataHolder32& frame, int32_t baseSize, int32_t workingSize, int32_t workingAngle,
                 bool hardTip)
{
    if (workingSize == baseSize && workingAngle == 0)
        return;
    if (baseSize <= 0 || workingSize <= 0)
        return;
    // The angle is passed on as it is: 90 stays 90, where the mask functions would turn by 270.
    const float f = static_cast<float>(workingSize) / static_cast<float>(baseSize);
    const TMapping m = MakeMapping(frame.Width, frame.Height, f, workingAngle != 0,
                                   static_cast<float>(workingAngle));
    TBrushDataHolder32 result;
    ResampleInto(frame, m, hardTip, result);
    frame = std::move(result);
}

void ScaleMaskBilinear(const TCVTipBuffer& source, TCVTipBuffer& target) { ScaleInto(source, false, target); }
void ScaleMaskNearest(const TCVTipBuffer& source, TCVTipBuffer& target) { ScaleInto(source, true, target); }
void ScaleStampBilinear(const TBrushDataHolder32& source, TBrushDataHolder32& target)
{
    ScaleInto(source, false, target);
}
