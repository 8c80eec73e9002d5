#pragma once
// Filters that soften, grow and shrink an 8-bit mask bitmap in place: a
// Gaussian blur (feathering, the lasso's soft edge), a grey-scale dilation
// and erosion with a disc (growing and shrinking a selection) and the
// inversion of a mask. They take any bitmap of one byte a pixel and move
// whole rows and column strips between its tiles and linear buffers.
//
// With ShowProgress they count steps on the running progress display; the
// caller begins and ends it.

#include <cstdint>
#include <functional>
#include <vector>

class TFGEBitmap;

// --- seams to the progress display -------------------------------------------

// The progress-bar manager's SetStepCount and Step. Empty until the shell
// wires its progress display: the filters then report nothing.
extern std::function<void(int32_t count)> MaskProgressSetStepCountHook;
extern std::function<void()> MaskProgressStepHook;

// --- the blur ------------------------------------------------------------------

// The integer Gaussian of a blur radius: weights for the offsets -h .. h
// (Weights[k + h]), their sum D and the prefix table P (Prefix[k + h] is the
// sum of the weights from -h to k - 1, for k = -h .. h + 1).
struct TCVBlurKernel {
    int32_t HalfWidth = 0;
    std::vector<int32_t> Weights;
    std::vector<int64_t> Prefix;
    int64_t Sum = 0;
};

// The kernel of a radius (negative acts like its absolute value); a radius
// of 0 gives half-width 0 and the single weight 255.
TCVBlurKernel MakeBlurKernel(float Radius);

// Blurs one line of Length values from In into Out with the kernel; the
// values beyond the ends repeat the end values. RunEnd is scratch of Length
// entries. In and Out must not overlap.
void BlurMaskLine(const TCVBlurKernel& Kernel, const uint8_t* In, uint8_t* Out, int32_t Length,
                  int32_t* RunEnd);

// The separable blur: every column, then every row of that result. Nothing
// for a radius of exactly 0 or a bitmap that is not a mask. With ShowProgress
// the step count is width + height, one step a column and a row.
void BlurMask(TFGEBitmap* Mask, bool ShowProgress, float Radius);

// --- the disc filters --------------------------------------------------------

// The disc of radius a as half-heights for dx = 0 .. a (symmetric in dx):
// hd(0) = a, hd(dx) = round(sqrt(a^2 - (dx - 0.5)^2)).
std::vector<int32_t> DiscHalfHeights(int32_t Radius);

// Every value becomes the largest of the disc around it; beyond the bitmap
// counts as 0. Nothing for a radius below 1. With ShowProgress the step count
// is the height, one step a row.
void DilateMask(TFGEBitmap* Mask, int32_t Radius, bool ShowProgress);
// Every value becomes the smallest of the disc around it. Without
// BorderSelected beyond the bitmap counts as 0 (the border erodes inward);
// with it the first and last rows repeat above and below, the first column
// repeats to the left and the right side counts as 255.
void ErodeMask(TFGEBitmap* Mask, int32_t Radius, bool BorderSelected, bool ShowProgress);

// Every byte v becomes 255 - v.
void InvertSelectionBitmap(TFGEBitmap* Mask);
