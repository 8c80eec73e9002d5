// Rendering a 1920 x 1080 view of a 5-layer 8000 x 6000 document at several
// zooms, with the display pyramid cold (made anew) or warm (tiles cached),
// and turned by 30 degrees; a cold and a warm view of a dense 4-layer
// 4096 x 4096 document on one thread and on all processors, in the image
// memory the program runs with, and warm views of it at scales that draw the
// display tiles scaled and unscaled.

#include "bench/BenchApplication.h"
#include "bench/BenchMemory.h"
#include "bench/DenseDocument.h"
#include "bench/SparseDocument.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_TileWorkers.h"
#include "engine/viewer/FGE_ImageViewer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

TFGEDocument& Document()
{
    static std::unique_ptr<TFGEDocument> doc = MakeSparseDocument();
    return *doc;
}

TFGEDocument& DenseDocument()
{
    static std::unique_ptr<TFGEDocument> doc = [] {
        EnsureMemory();
        return MakeDenseDocument();
    }();
    return *doc;
}

struct View {
    // The application exists before the widget.
    QApplication& app = BenchApplication();
    TFGERotableImageViewer viewer;
    View(float scale, int rotation, TFGEDocument& document = Document())
    {
        viewer.SetBarSize(-1);
        viewer.resize(1920, 1080);
        viewer.SetDocument(&document);
        viewer.SetScale(scale);
        viewer.SetRotation(rotation);
        ViewerCenterImage(&viewer);
    }
};

void Render(benchmark::State& state, bool cold, int rotation)
{
    const float scale = float(state.range(0)) / 10000.0f;
    View v(scale, rotation);
    v.viewer.Repaint();  // warm: the pyramid holds the tiles from here on
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            v.viewer.SetDocument(&Document());  // a new, empty projection
            state.ResumeTiming();
        }
        v.viewer.Repaint();
        benchmark::DoNotOptimize(v.viewer.BackBuffer()->Pixels()[0]);
    }
    state.counters["scale"] = scale;
}

// A view of the dense document on one thread (threads 1) and on all
// processors (threads 0), cold (a new, empty projection each time) or warm
// (the display tiles are made; drawing them is left): the ratio is what the
// tile workers give.
void ViewDense(benchmark::State& state, bool cold)
{
    const float scale = float(state.range(0)) / 10000.0f;
    const int32_t saved = TileWorkerCount();
    SetTileWorkerCount(int32_t(state.range(1)));
    QApplication& app = BenchApplication();
    (void)app;
    TFGERotableImageViewer viewer;
    viewer.SetBarSize(-1);
    viewer.resize(1920, 1080);
    viewer.SetDocument(&DenseDocument());
    viewer.SetScale(scale);
    ViewerCenterImage(&viewer);
    viewer.Repaint();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            viewer.SetDocument(&DenseDocument());
            state.ResumeTiming();
        }
        viewer.Repaint();
        benchmark::DoNotOptimize(viewer.BackBuffer()->Pixels()[0]);
    }
    SetTileWorkerCount(saved);
    state.counters["scale"] = scale;
}
void BM_ViewColdDense(benchmark::State& state) { ViewDense(state, true); }
void BM_ViewWarmDense(benchmark::State& state) { ViewDense(state, false); }
BENCHMARK(BM_ViewColdDense)->ArgNames({"scale", "threads"})->ArgsProduct({{625, 2500, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_ViewWarmDense)->ArgNames({"scale", "threads"})->ArgsProduct({{625, 2500, 10000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

// A warm view of the dense document: the display tiles are made once, then
// every repaint draws them into the back buffer, scaled (reduced from the
// level above 0.35 and 0.7, magnified from level 0 at 4) or not (1).
void BM_ViewWarmDenseScaled(benchmark::State& state)
{
    const float scale = float(state.range(0)) / 10000.0f;
    View v(scale, 0, DenseDocument());
    v.viewer.Repaint();
    for (auto _ : state) {
        v.viewer.Repaint();
        benchmark::DoNotOptimize(v.viewer.BackBuffer()->Pixels()[0]);
    }
    state.counters["scale"] = scale;
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * 1920 * 1080 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ViewWarmDenseScaled)->ArgName("scale")->Arg(3500)->Arg(7000)->Arg(10000)->Arg(40000)
    ->Unit(benchmark::kMillisecond);

void BM_ViewWarm(benchmark::State& state) { Render(state, false, 0); }
void BM_ViewCold(benchmark::State& state) { Render(state, true, 0); }
void BM_ViewRotated30Warm(benchmark::State& state) { Render(state, false, 30); }
void BM_ViewRotated30Cold(benchmark::State& state) { Render(state, true, 30); }

// Scales in 1/10000: 0.0625, 0.25, 1, 4, 16.
#define SCALES Arg(625)->Arg(2500)->Arg(10000)->Arg(40000)->Arg(160000)

}  // namespace

BENCHMARK(BM_ViewWarm)->SCALES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewCold)->SCALES->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewRotated30Warm)->SCALES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRotated30Cold)->SCALES->Unit(benchmark::kMillisecond)->Iterations(3);
