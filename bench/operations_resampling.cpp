// Resampling and affine rendering of a 4,000 x 3,000 BGRA layer: the filtered
// resize at x0.1, x0.5 and x2 for each of the six filters, the rotation by 30
// degrees with nearest-neighbour and bilinear sampling beside pixman's
// transform of the same source into the same target size, and the quarter
// turn of an 8,000 x 6,000 BGRA layer.
// Counters: Mpx/s of target pixels; the quarter turn in seconds.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Transformation.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/DocumentGeometryLib.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int32_t SourceWidth = 4000, SourceHeight = 3000;

// Colours varying from pixel to pixel; opaque (a painted layer), or with
// every alpha different (the worst case of the alpha-weighted bilinear mix).
std::vector<uint8_t> Pattern(int32_t width, int32_t height, bool opaque = true)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    std::mt19937 random(7);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = opaque && i % 4 == 3 ? 255 : uint8_t((i / 4 % 977) * 3 + (random() & 15));
    return pixels;
}

void Fill(TFGEBitmap& bitmap, const std::vector<uint8_t>& pixels)
{
    TileManagerWriteRect(bitmap.TileManager(), 0, 0, bitmap.Width() - 1, bitmap.Height() - 1, pixels.data(),
                         std::ptrdiff_t(bitmap.Width()) * 4);
}

TFGEBitmap& SourceLayer(bool opaque = true)
{
    static TFGEBitmap sources[2];
    TFGEBitmap& source = sources[opaque ? 0 : 1];
    if (source.IsEmpty()) {
        InitBlendRoutines();
        source.SetSize(SourceWidth, SourceHeight, pfRGBA);
        Fill(source, Pattern(SourceWidth, SourceHeight, opaque));
    }
    return source;
}

void BM_StretchBitmap(benchmark::State& state)
{
    const auto filter = int32_t(state.range(0));
    const double scale = double(state.range(1)) / 10.0;
    TFGEBitmap& source = SourceLayer();
    const auto w = int32_t(std::lround(SourceWidth * scale)), h = int32_t(std::lround(SourceHeight * scale));
    TFGEBitmap target;
    target.SetSize(w, h, pfRGBA);
    for (auto _ : state)
        StretchBitmap(&source, &target, filter);
    state.counters["Mpx/s"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_StretchBitmap)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 5, 20}})
    ->ArgNames({"filter", "scale_x10"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_TransformBitmapAffine(benchmark::State& state)
{
    const bool smooth = state.range(0) != 0;
    TFGEBitmap& source = SourceLayer(state.range(1) == 0);
    TFGEAffineTransformation t;
    SetupBitmapRotation(t, SourceWidth, SourceHeight, 30);
    const TFGERect bounds = t.GetTransformedBounds();
    TFGEBitmap target;
    target.SetSize(bounds.Right - bounds.Left, bounds.Bottom - bounds.Top, pfRGBA);
    const uint8_t fill[4] = {0, 0, 0, 0};
    for (auto _ : state)
        TransformBitmapAffine(&source, &target, &t, smooth ? 1 : 0, fill);
    state.counters["Mpx/s"] = benchmark::Counter(double(target.Width()) * target.Height() * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TransformBitmapAffine)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"bilinear", "varied_alpha"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// pixman's transform of the same source (one linear image) into a target of
// the same rotated bounds, nearest and bilinear, with SRC.
void BM_PixmanTransform(benchmark::State& state)
{
    const bool smooth = state.range(0) != 0;
    std::vector<uint8_t> src = Pattern(SourceWidth, SourceHeight);
    TFGEAffineTransformation t;
    SetupBitmapRotation(t, SourceWidth, SourceHeight, 30);
    const TFGERect bounds = t.GetTransformedBounds();
    const int32_t w = bounds.Right - bounds.Left, h = bounds.Bottom - bounds.Top;
    std::vector<uint32_t> dst(size_t(w) * h);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, SourceWidth, SourceHeight,
                                                      reinterpret_cast<uint32_t*>(src.data()), SourceWidth * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);
    pixman_image_set_filter(source, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Target to source: the inverse of the rotation by -30 degrees followed
    // by the shift into the bounds.
    pixman_f_transform f;
    pixman_f_transform_init_translate(&f, double(bounds.Left), double(bounds.Top));
    pixman_f_transform_rotate(&f, nullptr, std::cos(-30.0 * M_PI / 180.0), std::sin(-30.0 * M_PI / 180.0));
    pixman_transform_t fixed;
    pixman_transform_from_pixman_f_transform(&fixed, &f);
    pixman_image_set_transform(source, &fixed);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(source);
    pixman_image_unref(dest);
    state.counters["Mpx/s"] = benchmark::Counter(double(w) * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PixmanTransform)->Arg(0)->Arg(1)->ArgName("bilinear")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateBitmap90(benchmark::State& state)
{
    InitBlendRoutines();
    TFGEBitmap bitmap;
    bitmap.SetSize(8000, 6000, pfRGBA);
    Fill(bitmap, Pattern(8000, 6000));
    for (auto _ : state)
        RotateBitmap90(&bitmap, uint8_t(state.range(0)));
}

BENCHMARK(BM_RotateBitmap90)->Arg(0)->Arg(1)->ArgName("kind")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace
