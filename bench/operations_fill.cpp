// The Fill command's block routines over a 4,000 x 4,000 layer through the
// area iterator: colour and linear gradient, RGB and BGRA layers, on one
// worker and on as many as the machine and MaxNumberOfCores allow.
// Counter: Mpx/s.

#include "engine/CVLayers.h"
#include "engine/FGE_Layers.h"
#include "engine/ThreadedAreaIterator.h"
#include "operations/FillLayerLib.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Side = 4000;

void BM_Fill(benchmark::State& state)
{
    const bool gradient = state.range(0) != 0;
    const auto format = static_cast<uint8_t>(state.range(1));
    const bool multi = state.range(2) != 0;
    InitBlendRoutines();
    TFGELayerCollection layers;
    auto* layer = layers.Add<TCVLayer>();
    layer->Bitmap()->SetSize(Side, Side, format);
    // The BGRA layer starts with alpha 0x80, so the fill meets partly transparent pixels; the RGB
    // layer has no alpha to set.
    if (format == pfRGBA)
        layer->Bitmap()->FillRGBA(0x80406080);
    else
        layer->Bitmap()->FillRGB(0x406080);
    layer->SetLocation({0, 0, float(Side), float(Side)});
    TCVGradientRecord item;
    GradientInitSegments(item, gkSegments);
    GradientAddSegment(item, MakeGradientColor(1, 0, 0, 1), 0, 0.5f, 1, MakeGradientColor(0, 0, 1, 0.5f), gbLinear);
    item.Angle = 30;
    TCVFillJob job;
    job.Layer = layer;
    job.Opacity = 200;
    job.Color[0] = 10, job.Color[1] = 200, job.Color[2] = 90;
    // The geometry is derived from the gradient once, ahead of the loop, and only for gradient
    // runs.
    if (gradient)
        GradientGeometryForSize(&item, Side, Side, job.Geometry);
    SelectFillRoutine(job, gradient);
    TCVAreaIteratorForm form;
    form.HasViewer = true;
    TCVMultiThreadedAreaIterator iterator(form, multi);
    // Each run fills over the result of the previous one, so the pixels change but the area stays
    // the same. All blocks receive the same job through the pointer, so it must stay alive and
    // unchanged during the run.
    for (auto _ : state)
        iterator.IterateLayer(layer, gradient ? FillGradientBlock : FillColorBlock, kAreaLayerBitmap, &job);
    // One run covers 4,000 x 4,000 = 16 Mpx, so 10 runs in 2 seconds read as 80.
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = iterator.LastRunThreads();
}

// Two values for each of three arguments make eight benchmarks. The order of the lists must match
// the range indices read in BM_Fill.
BENCHMARK(BM_Fill)
    ->ArgsProduct({{0, 1}, {pfRGB, pfRGBA}, {0, 1}})
    ->ArgNames({"gradient", "format", "multi"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
