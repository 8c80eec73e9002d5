#include "operations/SelectionMaskLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::function<void(int32_t count)> MaskProgressSetStepCountHook;
std::function<void()> MaskProgressStepHook;

namespace {

// ln 255, the constant the kernel width is computed with.
constexpr double kLn255 = 5.54126354515843;

bool IsMaskBitmap(const TFGEBitmap* map)
{
    return map && !map->IsEmpty() && map->Format() == pfGray && map->BytesPerPixel() == 1;
}

class ProgressSteps {
public:
    ProgressSteps(bool show, int64_t count) : FShow(show && MaskProgressStepHook)
    {
        if (show && MaskProgressSetStepCountHook)
            MaskProgressSetStepCountHook(static_cast<int32_t>(std::clamp<int64_t>(count, 1, INT32_MAX)));
    }
    void Step()
    {
        if (FShow)
            MaskProgressStepHook();
    }

private:
    bool FShow;
};

// --- row extremes in fixed blocks, which the compiler turns into vector code ---

template <bool Max>
inline uint8_t Extreme(uint8_t a, uint8_t b)
{
    if constexpr (Max)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

template <bool Max>
void ExtremeInto(uint8_t* dest, const uint8_t* source, int32_t count)
{
    constexpr int32_t kBlock = 32;
    int32_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        uint8_t d[kBlock], s[kBlock];
        std::memcpy(d, dest + i, kBlock);
        std::memcpy(s, source + i, kBlock);
        for (int32_t j = 0; j < kBlock; ++j)
            d[j] = Extreme<Max>(d[j], s[j]);
        std::memcpy(dest + i, d, kBlock);
    }
    for (; i < count; ++i)
        dest[i] = Extreme<Max>(dest[i], source[i]);
}

// Grey-scale morphology with the disc of radius a, row by row.
//
// For the output row y, V_l holds per column the extreme of the input rows
// y - l .. y + l (l = 0 .. a), built one l at a time from V_(l-1) and the two
// rows that l adds; the output is the extreme over dx of V_hd(dx) at column
// x + dx. The input rows y - a .. y + a stay in a ring of 2a + 1 rows, so
// row y may be written back as soon as it is computed. V carries a margin of
// a columns on each side holding what lies beyond the bitmap.
template <bool Dilate>
void MorphMask(TFGEBitmap* mask, int32_t radius, bool borderSelected, bool showProgress)
{
    if (!IsMaskBitmap(mask) || radius < 1)
        return;
    const int32_t W = mask->Width(), H = mask->Height();
    // A larger disc covers the whole bitmap from every pixel just as well.
    const int32_t a = static_cast<int32_t>(std::min<int64_t>(radius, int64_t(W) + H));
    const std::vector<int32_t> hd = DiscHalfHeights(a);
    // The offsets dx >= 0 of each half-height.
    std::vector<std::vector<int32_t>> offsetsOf(static_cast<size_t>(a) + 1);
    for (int32_t dx = 0; dx <= a; ++dx)
        offsetsOf[static_cast<size_t>(hd[dx])].push_back(dx);

    // Erosion without BorderSelected: beyond the bitmap is 0, which wins.
    const bool outsideZero = !Dilate && !borderSelected;
    const uint8_t neutral = Dilate ? 0 : 255;
    const uint8_t leftOutside = 0;  // unless the first column repeats
    const uint8_t rightOutside = Dilate || !borderSelected ? 0 : 255;

    ProgressSteps progress(showProgress, H);
    TFGEBitmapDataAccess access(mask, 0);
    const int32_t ringSize = 2 * a + 1;
    const size_t rowBytes = static_cast<size_t>(W);
    std::vector<uint8_t> ring(static_cast<size_t>(ringSize) * rowBytes);
    auto ringRow = [&](int32_t y) { return ring.data() + static_cast<size_t>(y % ringSize) * rowBytes; };
    std::vector<uint8_t> column(static_cast<size_t>(W) + 2 * static_cast<size_t>(a));
    std::vector<uint8_t> out(rowBytes);
    uint8_t* V = column.data() + a;

    for (int32_t y = 0; y < std::min(a, H); ++y)
        access.ReadRow(0, y, W, ringRow(y));
    for (int32_t y = 0; y < H; ++y) {
        if (y + a < H)
            access.ReadRow(0, y + a, W, ringRow(y + a));
        std::memcpy(V, ringRow(y), rowBytes);
        std::memset(out.data(), neutral, rowBytes);
        for (int32_t l = 0; l <= a; ++l) {
            if (l > 0) {
                for (const int32_t r : {y - l, y + l}) {
                    if (r >= 0 && r < H)
                        ExtremeInto<Dilate>(V, ringRow(r), W);
                    else if (outsideZero)
                        std::memset(V, 0, rowBytes);
                    else if (!Dilate)
                        ExtremeInto<Dilate>(V, ringRow(std::clamp(r, 0, H - 1)), W);
                }
            }
            const std::vector<int32_t>& offsets = offsetsOf[static_cast<size_t>(l)];
            if (offsets.empty())
                continue;
            std::memset(column.data(), (!Dilate && borderSelected) ? V[0] : leftOutside, static_cast<size_t>(a));
            std::memset(V + W, rightOutside, static_cast<size_t>(a));
            for (const int32_t dx : offsets) {
                ExtremeInto<Dilate>(out.data(), V + dx, W);
                if (dx > 0)
                    ExtremeInto<Dilate>(out.data(), V - dx, W);
            }
        }
        access.WriteRow(0, y, W, out.data());
        progress.Step();
    }
}

}  // namespace

TCVBlurKernel MakeBlurKernel(float Radius)
{
    TCVBlurKernel kernel;
    const float r = std::fabs(Radius);
    if (r == 0.0f) {
        kernel.Weights = {255};
        kernel.Prefix = {0, 255};
        kernel.Sum = 255;
        return kernel;
    }
    // Each stored value is a 32-bit float, as is the square root's argument.
    const float s = static_cast<float>(std::sqrt(double(r) * double(r) / (2.0 * kLn255)));
    const float c = static_cast<float>(2.0 * double(s) * double(s));
    const float argument = static_cast<float>(double(c) * kLn255);
    const int32_t h = static_cast<int32_t>(std::ceil(std::sqrt(double(argument))));
    kernel.HalfWidth = h;
    kernel.Weights.assign(static_cast<size_t>(2 * h + 1), 0);
    kernel.Weights[static_cast<size_t>(h)] = 255;
    for (int32_t k = 1; k <= h; ++k) {
        const int32_t w = static_cast<int32_t>(std::trunc(255.0 * std::exp(-double(k) * double(k) / double(c))));
        kernel.Weights[static_cast<size_t>(h + k)] = w;
        kernel.Weights[static_cast<size_t>(h - k)] = w;
    }
    kernel.Prefix.assign(static_cast<size_t>(2 * h + 2), 0);
    for (size_t i = 0; i < kernel.Weights.size(); ++i)
        kernel.Prefix[i + 1] = kernel.Prefix[i] + kernel.Weights[i];
    kernel.Sum = kernel.Prefix.back();
    return kernel;
}

void BlurMaskLine(const TCVBlurKernel& Kernel, const uint8_t* In, uint8_t* Out, int32_t Length, int32_t* RunEnd)
{
    if (Length <= 0)
        return;
    const int32_t h = Kernel.HalfWidth;
    const int64_t* P = Kernel.Prefix.data() + h;  // P[k] for k = -h .. h + 1
    const int64_t D = Kernel.Sum;
    // The runs of equal values: each position knows where its run ends.
    RunEnd[Length - 1] = Length - 1;
    for (int32_t i = Length - 2; i >= 0; --i)
        RunEnd[i] = In[i] == In[i + 1] ? RunEnd[i + 1] : i;
    const int64_t first = In[0], last = In[Length - 1];
    for (int32_t m = 0; m < Length; ++m) {
        const int32_t a = std::max(-m, -h);
        const int32_t e = std::min(h, Length - 1 - m);
        // A window inside the line and inside one run: the weighted mean of
        // equal values is that value, and so it stays up to the run's end
        // less the half-width.
        if (a == -h && e == h && RunEnd[m - h] >= m + h) {
            const int32_t last = RunEnd[m - h] - h;
            std::memset(Out + m, In[m], static_cast<size_t>(last - m + 1));
            m = last;
            continue;
        }
        int64_t sum = first * (P[a] - P[-h]) + last * (P[h + 1] - P[e + 1]);
        for (int32_t j = m + a; j <= m + e;) {
            const int32_t end = std::min(RunEnd[j], m + e);
            sum += int64_t(In[j]) * (P[end - m + 1] - P[j - m]);
            j = end + 1;
        }
        Out[m] = static_cast<uint8_t>(sum / D);
    }
}

void BlurMask(TFGEBitmap* Mask, bool ShowProgress, float Radius)
{
    if (Radius == 0.0f || !IsMaskBitmap(Mask))
        return;
    const TCVBlurKernel kernel = MakeBlurKernel(Radius);
    const int32_t W = Mask->Width(), H = Mask->Height();
    ProgressSteps progress(ShowProgress, int64_t(W) + H);
    TFGEBitmapDataAccess access(Mask, 0);
    const size_t longer = static_cast<size_t>(std::max(W, H));
    std::vector<uint8_t> line(longer), blurred(longer);
    std::vector<int32_t> runs(longer);

    // The columns, a strip of whole tiles at a time through one linear block.
    std::vector<uint8_t> strip(static_cast<size_t>(kTileSize) * static_cast<size_t>(H));
    for (int32_t x1 = 0; x1 < W; x1 += kTileSize) {
        const int32_t x2 = std::min(W, x1 + kTileSize) - 1;
        const int32_t sw = x2 - x1 + 1;
        access.ReadRect(x1, 0, x2, H - 1, sw, strip.data());
        for (int32_t c = 0; c < sw; ++c) {
            for (int32_t y = 0; y < H; ++y)
                line[static_cast<size_t>(y)] = strip[static_cast<size_t>(y) * sw + c];
            BlurMaskLine(kernel, line.data(), blurred.data(), H, runs.data());
            for (int32_t y = 0; y < H; ++y)
                strip[static_cast<size_t>(y) * sw + c] = blurred[static_cast<size_t>(y)];
            progress.Step();
        }
        access.WriteRect(x1, 0, x2, H - 1, sw, strip.data());
    }
    // Then the rows of that result.
    for (int32_t y = 0; y < H; ++y) {
        access.ReadRow(0, y, W, line.data());
        BlurMaskLine(kernel, line.data(), blurred.data(), W, runs.data());
        access.WriteRow(0, y, W, blurred.data());
        progress.Step();
    }
}

std::vector<int32_t> DiscHalfHeights(int32_t Radius)
{
    const int32_t a = std::max(Radius, 0);
    std::vector<int32_t> hd(static_cast<size_t>(a) + 1);
    hd[0] = a;
    for (int32_t dx = 1; dx <= a; ++dx) {
        const double d = double(dx) - 0.5;
        hd[static_cast<size_t>(dx)] = static_cast<int32_t>(std::nearbyint(std::sqrt(double(a) * a - d * d)));
    }
    return hd;
}

void DilateMask(TFGEBitmap* Mask, int32_t Radius, bool ShowProgress)
{
    MorphMask<true>(Mask, Radius, false, ShowProgress);
}

void ErodeMask(TFGEBitmap* Mask, int32_t Radius, bool BorderSelected, bool ShowProgress)
{
    MorphMask<false>(Mask, Radius, BorderSelected, ShowProgress);
}

void InvertSelectionBitmap(TFGEBitmap* Mask) { InvertMask(Mask); }
