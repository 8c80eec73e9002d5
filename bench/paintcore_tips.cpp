// Brush-tip costs: building masks per profile and size, resampling a tip per
// dab, and beside them libmypaint's dabs on its tiled surface as a reference.

#include <benchmark/benchmark.h>

#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_TipRotation.h"

#ifdef CORVENNA_BENCH_LIBMYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}
#endif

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
    BuildBrushMask(tip, tsRound, 200, 0, 0, 100, 0, 1);
    TCVTipBuffer source;
    source.View(tip.Pixels.data(), tip.Width, tip.Height);
    TCVTipBuffer target;
    int64_t pixels = 0;
    for (auto _ : state) {
        RotateScaleMask(source, 33.0f, nearest, target, 1.3f);
        pixels += int64_t(target.Width) * target.Height;
        benchmark::DoNotOptimize(target.Pixels);
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(nearest ? "nearest" : "bilinear");
}
BENCHMARK(BM_RotateScaleMask)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef CORVENNA_BENCH_LIBMYPAINT
static void BM_LibMyPaintDab(benchmark::State& state)
{
    const float radius = static_cast<float>(state.range(0));
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(1024, 1024);
    MyPaintSurface* surface = reinterpret_cast<MyPaintSurface*>(fixed);
    int64_t dabs = 0;
    for (auto _ : state) {
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < 16; ++i) {
            const float x = 300.0f + static_cast<float>((i * 37) % 400);
            mypaint_surface_draw_dab(surface, x, 512.0f, radius, 0.2f, 0.4f, 0.8f, 0.5f, 0.5f, 1.0f, 1.0f,
                                     0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        dabs += 16;
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    mypaint_surface_unref(surface);
}
BENCHMARK(BM_LibMyPaintDab)->Arg(5)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
#endif
