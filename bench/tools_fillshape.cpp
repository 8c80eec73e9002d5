// The pixel work of the gradient, bucket fill and shape tools, as their
// releases run it (no undo step, no repaint):
//
// Gradient: a diagonal drag's linear gradient composited onto a 4,000 x
// 4,000 BGRA layer through the area iterator, on one worker and on as many
// as the machine and MaxNumberOfCores allow. Counter: Mpx/s.
//
// Bucket fill: click to result on a 4,000 x 4,000 BGRA layer of noisy
// colour regions: the similar-colour mask (contiguous or global, tolerance
// 0 or 32) and the colour composited through it on all workers.
//
// Shape: a filled ellipse over the whole of an 8,000 x 8,000 layer and a
// 5-pixel stroked pentagon of the same size: the coverage mask rasterised
// and the colour composited through it. Counter: the mask's tile memory
// (MiB of tiles that hold pixels).

#include "bench/BenchMemory.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Layers.h"
#include "engine/ThreadedAreaIterator.h"
#include "operations/BitmapContinousAreaLib.h"
#include "operations/FillLayerLib.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "tools/GradientTool.h"
#include "tools/ShapeTool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

TCVLayer* MakeLayer(TFGELayerCollection& layers, int32_t side)
{
    EnsureMemory();
    InitBlendRoutines();
    auto* layer = layers.Add<TCVLayer>();
    layer->Bitmap()->SetSize(side, side, pfRGBA);
    layer->Bitmap()->FillRGBA(0xFFFFFFFF);
    layer->SetLocation({0, 0, float(side), float(side)});
    return layer;
}

TCVAreaIteratorForm Form()
{
    TCVAreaIteratorForm form;
    form.HasViewer = true;
    return form;
}

void BM_GradientTool(benchmark::State& state)
{
    constexpr int32_t Side = 4000;
    TFGELayerCollection layers;
    TCVLayer* layer = MakeLayer(layers, Side);
    TCVGradientRecord item;
    GradientInitSegments(item, gkForegroundToBackground);
    TCVFillJob job;
    job.Layer = layer;
    job.Opacity = 200;
    GradientGeometry(&item, 0, 100, 200, 0, GradientDragAngle(100, 200, 3500, 3000), 3400, 2800, job.Geometry);
    SelectFillRoutine(job, true);
    TCVMultiThreadedAreaIterator iterator(Form(), state.range(0) != 0);
    for (auto _ : state)
        iterator.IterateLayer(layer, FillGradientBlock, kAreaLayerBitmap, &job);
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = iterator.LastRunThreads();
}

BENCHMARK(BM_GradientTool)->ArgNames({"multi"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BucketFill(benchmark::State& state)
{
    constexpr int32_t Side = 4000;
    const bool contiguous = state.range(0) != 0;
    const auto tolerance = int32_t(state.range(1));
    TFGELayerCollection layers;
    TCVLayer* layer = MakeLayer(layers, Side);
    // Regions of 500 x 500 in two colours with a little noise, so that a
    // tolerance of 32 joins what 0 keeps apart.
    std::vector<uint32_t> row(Side);
    for (int32_t y = 0; y < Side; ++y) {
        for (int32_t x = 0; x < Side; ++x) {
            const bool dark = ((x / 500) + (y / 500)) % 2 != 0;
            const uint8_t noise = uint8_t((x * 7 + y * 13) % 9);
            const uint8_t v = uint8_t((dark ? 60 : 200) + noise);
            row[size_t(x)] = 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | v;
        }
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, y, Side - 1, y, row.data(), Side * 4);
    }
    const TFGERect rect {0, 0, Side, Side};
    TCVMultiThreadedAreaIterator iterator(Form(), true);
    for (auto _ : state) {
        std::unique_ptr<TFGEBitmap> mask =
            contiguous ? ContinuousAreaMask(layer->Bitmap(), rect, false, tolerance, true, 250, 250)
                       : GlobalAreaMask(layer->Bitmap(), rect, false, tolerance, true, 250, 250);
        TCVFillJob job;
        job.Layer = layer;
        job.Opacity = 255;
        job.Color[0] = 200, job.Color[1] = 210, job.Color[2] = 205; // close to the light regions
        job.Mask = mask.get();
        SelectFillRoutine(job, true);
        iterator.IterateLayer(layer, FillMaskedColorBlock, kAreaLayerBitmap, &job);
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BucketFill)
    ->ArgsProduct({{1, 0}, {0, 32}})
    ->ArgNames({"contiguous", "tolerance"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double MaskTileMiB(TFGEBitmap* mask)
{
    TTileManager* tiles = mask->TileManager();
    int64_t held = 0;
    for (int32_t i = 0; i < tiles->Rows * tiles->Columns; ++i)
        held += TileManagerReadsFillPixel(tiles, i) ? 0 : 1;
    return double(held) * kTileSize * kTileSize / (1024.0 * 1024.0);
}

void BM_ShapeTool(benchmark::State& state)
{
    constexpr int32_t Side = 8000;
    const bool polygon = state.range(0) != 0;
    TFGELayerCollection layers;
    TCVLayer* layer = MakeLayer(layers, Side);
    TCVShapeToolOptions options;
    options.Shape = polygon ? skPolygon : skEllipse;
    options.Filled = polygon ? 0 : 1;
    options.Width = 5;
    options.Points = 5;
    const std::vector<TCVShapePoint> points = polygon ? PolygonUnitPoints(5) : std::vector<TCVShapePoint>();
    TCVMultiThreadedAreaIterator iterator(Form(), true);
    double mib = 0;
    for (auto _ : state) {
        std::unique_ptr<TFGEBitmap> mask = RasterizeShapeMask(Side, Side, {0, 0, Side, Side}, options, points);
        TCVFillJob job;
        job.Layer = layer;
        job.Opacity = 255;
        job.Color[0] = 40, job.Color[1] = 80, job.Color[2] = 160;
        job.Mask = mask.get();
        SelectFillRoutineForSource(job, pfRGB);
        iterator.IterateLayer(layer, FillMaskedColorBlock, kAreaLayerBitmap, &job);
        mib = MaskTileMiB(mask.get());
    }
    state.counters["mask MiB"] = mib;
}

BENCHMARK(BM_ShapeTool)->ArgNames({"polygon"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
