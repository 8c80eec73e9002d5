// Dab application: the whole apply sequence (read, selection, the generic
// dab routine, undo backup, write back) per dab of radius 5, 50 and 200 and
// of 256 x 256, on 24- and 32-bit layers with and without a selection; the
// sub-pixel shift of a mask; and what the tile backup keeps of a stroke over
// a whole 4k x 4k layer. Compare with BM_LibMyPaintDab of paintcore_tips.

#include <benchmark/benchmark.h>

#include "../tests/paintcore/PaintCoreFakeCore.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Selection.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_Undo.h"
#include "paintcore/PaintCore_UpdateImageView.h"

namespace {

// Times the application of a ready-made mask to a layer and the sub-pixel shift of a mask, and
// measures how much a stroke's undo backup holds. DabBench joins a layer, a fake core, a category,
// a method and an undo object, which is enough to call ApplyMaskDab without a real stroke. The
// benchmarks open the undo with Begin and Prepare, move category.CurrentPoint before each dab and
// close with End. BM_ShiftDabMask touches no layer and needs only a core and a category.
struct DabBench {
    TFGELayerCollection layers;
    TFGESelection selection;
    TCVLayer* layer;
    // Must stay above category, method and undo: they take its address, and members are built in
    // declaration order and destroyed in reverse.
    FakePaintCore core;
    TCVPaintCoreGenericCategory category{&core};
    TCVPaintCoreGenericMethod method{&core};
    TCVPaintCoreUndo undo{&core};

    DabBench(int32_t width, int32_t height, uint8_t format, bool withSelection)
    {
        InitCompositeTables();
        InitOpacityTables();
        InitBlendRoutines();
        SelectBlendRoutines(false);
        InitViewUpdate(nullptr);
        method.Register();
        layer = layers.Add<TCVLayer>();
        layer->Bitmap()->SetSize(width, height, format);
        if (format == pfRGBA)
            layer->Bitmap()->FillRGBA(PackARGB(30, 20, 10, 255));
        else
            layer->Bitmap()->FillRGB(PackARGB(30, 20, 10, 255));
        layer->SetLocation({0, 0, float(width), float(height)});
        core.Layer = layer;
        // The core and the category each keep a layer rectangle, so both are set to the whole
        // layer.
        core.LayerRect = category.LayerRect = {0, 0, width, height};
        core.DocumentWidth = width;
        core.DocumentHeight = height;
        core.Working.Opacity = 200;
        core.Working.ImpastoDrawTo = 0;
        core.Undo = &undo;
        // A uniform 200 is neither empty nor full, so every pixel is partly selected.
        if (withSelection) {
            selection.SetMaskSize(width, height, 0, 0);
            selection.Mask()->FillGray(200);
            core.Selection = &selection;
            category.SelectionActive = method.SelectionActive = 1;
        }
    }
    ~DabBench()
    {
        DoneViewUpdate();
        InitBlendRoutines({});
    }
};

void BM_ApplyMaskDab(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    // Any argument other than 24 selects the 32-bit format.
    const uint8_t format = state.range(1) == 24 ? pfRGB : pfRGBA;
    DabBench bench(1024, 1024, format, state.range(2) != 0);
    TCVBrushTip tip;
    BuildBrushMask(tip, tsRound, size, tpMedium, 0, 100, 0, 1);
    TCVTipBuffer mask;
    mask.View(tip.Pixels.data(), tip.Width, tip.Height);
    bench.undo.Begin();
    bench.undo.Prepare();
    int64_t pixels = 0;
    int32_t step = 0;
    for (auto _ : state) {
        // The centre runs from x = 300 to 699 and then wraps. Even the 400-pixel tip then spans
        // about 100 to 899, clear of the edges of the 1024-pixel layer. Shifting by 16 leaves the
        // fraction at zero.
        bench.category.CurrentPoint.X = (300 + (step++ % 400)) << 16;
        bench.category.CurrentPoint.Y = 512 << 16;
        ApplyMaskDab(mask, bench.category);
        // Counts the whole mask rectangle, including the corners outside the round tip.
        pixels += int64_t(mask.Width) * mask.Height;
    }
    bench.undo.End();
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(mask.Width) + "x" + std::to_string(mask.Height));
}
// Radius 5, 50, 200 (tip sizes 10, 100, 400) and a 256 x 256 dab.
BENCHMARK(BM_ApplyMaskDab)
    ->ArgsProduct({{10, 100, 400, 255}, {24, 32}, {0, 1}})
    ->ArgNames({"size", "bits", "selection"})
    ->Unit(benchmark::kMicrosecond);

void BM_ShiftDabMask(benchmark::State& state)
{
    FakePaintCore core;
    core.Working.AntiAlias = 1;
    TCVPaintCoreGenericCategory category(&core);
    // Positions are 16.16 fixed point: 0x5000 is a fraction of 0.3125 and 0x9000 is 0.5625, so
    // both axes need a shift.
    category.CurrentPoint.X = (10 << 16) + 0x5000;
    category.CurrentPoint.Y = (10 << 16) + 0x9000;
    TCVBrushTip tip;
    BuildBrushMask(tip, tsRound, int32_t(state.range(0)), tpMedium, 0, 100, 0, 1);
    int64_t pixels = 0;
    for (auto _ : state) {
        // A new buffer in each pass starts from the unshifted tip, so shifts cannot add up.
        TCVTipBuffer mask;
        mask.View(tip.Pixels.data(), tip.Width, tip.Height);
        ShiftDabMask(mask, category);
        benchmark::DoNotOptimize(mask.Storage.data());
        pixels += int64_t(tip.Width) * tip.Height;
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShiftDabMask)->Arg(10)->Arg(100)->Arg(255)->Unit(benchmark::kMicrosecond);

// A stroke of 30-pixel dabs every 10 pixels along each of 4k / 64 rows of
// a 4k x 4k layer: it touches every tile once.
void BM_FullCanvasStrokeBackup(benchmark::State& state)
{
    DabBench bench(4096, 4096, pfRGBA, false);
    TCVBrushTip tip;
    BuildBrushMask(tip, tsRound, 30, tpMedium, 0, 100, 0, 1);
    TCVTipBuffer mask;
    mask.View(tip.Pixels.data(), tip.Width, tip.Height);
    int64_t tiles = 0, bytes = 0;
    for (auto _ : state) {
        bench.undo.Begin();
        bench.undo.Prepare();
        // Rows lie at y = 32, 96 and so on to 4064, 64 in all with 410 dabs each, or 26,240 dabs
        // per stroke. A 30-pixel dab centred on y = 32 covers about 17 to 47 and stays within its
        // 64-pixel band.
        for (int32_t y = 32; y < 4096; y += 64)
            for (int32_t x = 0; x < 4096; x += 10) {
                bench.category.CurrentPoint.X = x << 16;
                bench.category.CurrentPoint.Y = y << 16;
                ApplyMaskDab(mask, bench.category);
            }
        // Reset for each stroke, so the counters describe the last stroke and not a sum.
        tiles = 0;
        bytes = 0;
        // Counted before End, while the stroke is still open. Empty slots and tiles not marked
        // Valid are skipped. At 64 x 64 pixels of 4 bytes, 4096 tiles would come to 64 MiB.
        for (pTile tile : bench.undo.ColorBackup->Tiles)
            if (tile != nullptr && tile->Valid) {
                ++tiles;
                bytes += tile->Size;
            }
        bench.undo.End();
    }
    state.counters["tiles"] = double(tiles);
    state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FullCanvasStrokeBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
