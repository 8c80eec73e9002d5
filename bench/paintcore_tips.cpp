// Brush-tip costs: building masks per profile and size and resampling a tip
// per dab (libmypaint's dabs, the reference, are timed beside whole paint-core
// dabs in paintcore_core).

#include <benchmark/benchmark.h>

#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_TipRotation.h"


// Times two steps of preparing a brush tip: building a round mask for five profiles at three
// sizes, and resampling a finished mask with nearest or bilinear sampling. Both keep their output
// objects outside the timed loop and write to them again in every pass.
static void BM_BuildBrushMask(benchmark::State& state)
{
    const int profile = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    TCVBrushTip tip;
    for (auto _ : state) {
        BuildBrushMask(tip, tsRound, size, profile, 30, 100, 0, 1);
        benchmark::DoNotOptimize(tip.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(ProfileNames[profile]));
}
BENCHMARK(BM_BuildBrushMask)->ArgsProduct({{0, 1, 2, 3, 4}, {10, 100, 400}})->Unit(benchmark::kMicrosecond);

static void BM_RotateScaleMask(benchmark::State& state)
{
    const bool nearest = state.range(0) != 0;
    TCVBrushTip tip;
    // Built once ahead of the loop, so the time is that of the resampling alone.
    BuildBrushMask(tip, tsRound, 200, 0, 0, 100, 0, 1);
    TCVTipBuffer source;
    source.View(tip.Pixels.data(), tip.Width, tip.Height);
    TCVTipBuffer target;
    int64_t pixels = 0;
    for (auto _ : state) {
        RotateScaleMask(source, 33.0f, nearest, target, 1.3f);
        // The target's size is read after the call, so the rate counts megapixels written, not
        // pixels of the 200-pixel source.
        pixels += int64_t(target.Width) * target.Height;
        benchmark::DoNotOptimize(target.Pixels);
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(nearest ? "nearest" : "bilinear");
}
BENCHMARK(BM_RotateScaleMask)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

