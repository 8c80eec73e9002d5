/*
 * Turns a brush's shape, size, angle, ratio and hardness into an 8-bit coverage mask, and supplies
 * the helpers that set up, clear and centre such masks. BuildBrushMask first samples the profile
 * along one radius into a smoothed table. It then maps each pixel back into the unrotated,
 * unflattened shape and looks up its distance, so the profile is not evaluated per pixel.
 * BuildTipFromSettings is the route from brush settings to that builder.
 */
#include "paintcore/PaintCore_BrushMaskBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/FastRoutines.h"

// x is not limited here: beyond 1 the linear profile turns negative and the medium one rises
// again, so callers must stay within 0..1. The two medium curves meet at x = 0.5 with the value
// 0.5.
float ProfileValue(int32_t profile, float x)
{
    switch (profile) {
    case tpDull:
        return x < 0.95f ? 1.0f - x * x + 0.09f * x * x * x : 0.0f;
    case tpLinear:
        return 1.0f - x;
    case tpWatercolor:
        // A faint flat inside with a full-strength ring from 0.9 to 0.95.
        if (x < 0.9f)
            return 0.245f;
        return x <= 0.95f ? 1.0f : 0.0f;
    case tpOnePixelEdge:
        return x <= 0.95f ? 1.0f : 0.0f;
    default:
        if (x < 0.5f)
            return 1.0f - 2.0f * x * x;
        return 2.0f * (1.0f - x) * (1.0f - x);
    }
}

void BuildBrushMask(TCVBrushTip& tip, int32_t shape, int32_t size, int32_t profile, int32_t angle,
                    int32_t ratio, int32_t hardness, int32_t edges)
{
    size = std::clamp(size, 1, 500);
    angle = std::clamp(angle, 0, 360);
    ratio = std::clamp(ratio, 1, 100);
    edges = 1;
    (void)edges;

    size = std::max(size, 2);
    const float R = static_cast<float>(size) / 2.0f;
    // W is how many times the short axis is shorter than the long one. Ratio 48 gives (100 - 48) /
    // 13 = 4, ratio 1 about 7.6, and every ratio from 87 up gives 1, which is no flattening.
    const float W = std::max(1.0f, 100.0f / 13.0f - static_cast<float>(ratio) / 13.0f);
    const float rad = FastDegToRad(static_cast<float>(angle));
    const float s = std::sin(rad);
    const float c = std::cos(rad);
    const float r = R / W;
    // (A, B) is the end of the long half axis and (C, D) the end of the short one after rotation.
    // The switch derives from them the half width and height that enclose the shape: size 20,
    // ratio 48 and angle 0 give 10 and 3, a 21 x 7 mask.
    const float A = c * R, B = -s * R, C = s * r, D = c * r;

    int32_t hx, hy;
    switch (shape) {
    case tsSquare:
        hx = FastCeil(std::fabs(A) + std::fabs(C));
        hy = FastCeil(std::fabs(B) + std::fabs(D));
        break;
    case tsDiamond:
        hx = FastCeil(std::max(std::fabs(A), std::fabs(C)));
        hy = FastCeil(std::max(std::fabs(B), std::fabs(D)));
        break;
    default:
        hx = FastCeil(FastSqrt(C * C + A * A));
        hy = FastCeil(FastSqrt(D * D + B * B));
        break;
    }

    // Radial table in quarter pixels, each entry the box filter of four
    // samples over one pixel.
    const float soft = 1.0f - static_cast<float>(hardness) / 100.0f;
    // A larger exponent pulls the distance fraction towards 0 and so widens the strong core.
    // Hardness 75 gives 1.6, which turns 0.5 into 0.33 and raises the medium profile there from
    // 0.5 to 0.78. The cutoff avoids dividing by zero at hardness 100.
    const float P = soft < 4e-7f ? 1000000.0f : 0.4f / soft;
    auto sample = [&](float d) { return d <= R ? ProfileValue(profile, FastPower(d / R, P)) : 0.0f; };

    const int32_t n = FastCeil(R + 1.0f);
    const size_t length = 4 * static_cast<size_t>(FastCeil(FastSqrt(2.0f * n * n) + 1.0f));
    std::vector<uint8_t> table(length, 0);
    float samples[4] = {sample(0.375f), sample(0.125f), sample(0.125f), sample(0.375f)};
    float sum = samples[0] + samples[1] + samples[2] + samples[3];
    float d = 0.375f;
    for (size_t j = 0; j < length && (d < R || sum > 0.00001f); ++j, d += 0.25f) {
        // Overwrites the oldest of the four samples, so the window slides outwards by a quarter
        // pixel. Entry 4, one pixel out, averages the samples at 0.625, 0.875, 1.125 and 1.375.
        // The factor 63.75 is 255 / 4.
        samples[j % 4] = sample(d);
        sum = samples[0] + samples[1] + samples[2] + samples[3];
        table[j] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(sum * 63.75f), 0, 255));
    }

    const int32_t width = 2 * hx + 1, height = 2 * hy + 1;
    tip.Width = width;
    tip.Height = height;
    tip.BytesPerPixel = 1;
    tip.Pixels.assign(static_cast<size_t>(width) * height, 0);
    // The smoothing window reaches past the rim, so entries slightly beyond R can still be above
    // 0.
    const float limit = R + 1.0f;
    for (int32_t y = -hy; y <= hy; ++y) {
        uint8_t* row = tip.Pixels.data() + static_cast<size_t>(y + hy) * width;
        for (int32_t x = -hx; x <= hx; ++x) {
            const float u = x * c - y * s;
            // Stretching the short axis by W lets one radial table serve flattened shapes: with W
            // = 4, a pixel 2 away from the long axis counts as 8 away.
            const float v = std::fabs(y * c + x * s) * W;
            float distance;
            if (shape == tsSquare)
                distance = std::max(std::fabs(u), std::fabs(v));
            else if (shape == tsDiamond)
                distance = std::fabs(u) + std::fabs(v);
            else
                distance = std::sqrt(u * u + v * v);
            if (distance < limit) {
                const size_t index = static_cast<size_t>(distance * 4.0f);
                row[x + hx] = index < length ? table[index] : 0;
            }
        }
    }
}

void InitGeneratorSettings(TCVBrushSettings& settings, const TCVBrushRegistry* registry)
{
    InitBrushSettings(settings);
    if (registry) {
        settings.BrushType = std::max(0, registry->CategoryIndexOfKey("CIRCULAR"));
        settings.Method = std::max(0, registry->MethodIndexOfKey("COVER"));
    }
    settings.Submethod = 1;
}

// BytesPerPixel is left as it was. A source must hold width x height bytes and must not point into
// the tip's own pixels, which assign replaces.
void SetTipPixels(TCVBrushTip& tip, int32_t width, int32_t height, const uint8_t* source)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    tip.Width = width;
    tip.Height = height;
    tip.Ready = 0;
    const size_t count = static_cast<size_t>(width) * height;
    if (source)
        tip.Pixels.assign(source, source + count);
    else
        tip.Pixels.assign(count, 0);
}

void ClearTip(TCVBrushTip& tip)
{
    tip.Pixels.clear();
    // clear alone would keep the memory allocated.
    tip.Pixels.shrink_to_fit();
    tip.Width = 0;
    tip.Height = 0;
    tip.BytesPerPixel = 0;
    tip.Ready = 0;
}

void BuildTipFromSettings(const TCVBrushSettings& settings, TCVBrushTip& tip, int32_t hardness)
{
    BuildBrushMask(tip, settings.Look, settings.Size, settings.Profile, settings.Angle,
                   settings.AngleRatio, hardness, settings.Edges);
}

void CopyTipCentred(const TCVBrushTip& source, TCVBrushTip& target)
{
    const int32_t ox = (target.Width - source.Width) / 2;
    const int32_t oy = (target.Height - source.Height) / 2;
    // x0 and x1 bound the source columns that land inside the target. A source 45 wide and a
    // target 40 wide give ox = -2 and columns 2 to 41. The test below also keeps a negative count
    // from becoming a huge size in memcpy.
    const int32_t x0 = std::max(0, -ox), x1 = std::min(source.Width, target.Width - ox);
    if (x1 <= x0 || !source.HasPixels() || !target.HasPixels())
        return;
    for (int32_t y = std::max(0, -oy); y < std::min(source.Height, target.Height - oy); ++y)
        std::memcpy(target.Pixels.data() + static_cast<size_t>(y + oy) * target.Width + x0 + ox,
                    source.Pixels.data() + static_cast<size_t>(y) * source.Width + x0,
                    static_cast<size_t>(x1 - x0));
}
