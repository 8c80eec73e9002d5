// The undo history: moving across a full history of 100 steps, and keeping a
// saved selection of a 20,000 x 20,000 mask (about 98,000 tiles), which
// shares the mask's tiles instead of copying pixels. Layer undo: recording a
// new or duplicated layer shares tiles instead of copying pixels, so its cost
// follows the tile count and it adds no tile memory; undo and redo of a
// brush stroke move only the touched tiles.

#include "engine/CVLayers.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "engine/FGE_Utils.h"
#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRecording.h"
#include "tests/history/FakeDocumentWindow.h"

#include <benchmark/benchmark.h>

namespace {

TFGEMemoryManager& Memory()
{
    static TFGEMemoryManager* manager = [] {
        auto* m = new TFGEMemoryManager;
        m->SetMaxMemoryByte(uint64_t(4) << 30);
        m->SetUsePaggingThread(false);
        m->Activate();
        return m;
    }();
    return *manager;
}

// Steps 1..99 of a full history alternate a guide move and a paper colour;
// one iteration goes from the newest step to the base and back.
void BM_GoToStepAcross100(benchmark::State& state)
{
    using namespace history_test;
    TFakeDocumentWindow w(100);
    for (int i = 0; i < 10; ++i)
        w.Guides.push_back({uint8_t(i & 1), i * 10});
    for (int i = 1; i < 100; ++i) {
        if (i % 2)
            MoveGuideCommand(w, i % 10, i);
        else
            SetPaperCommand(w, {uint8_t(i), 0, 0});
    }
    TCVChangedArea area;
    for (auto _ : state) {
        w.Manager.GoToStep(0, area);
        w.Manager.GoToStep(99, area);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * 99);
}
BENCHMARK(BM_GoToStepAcross100)->Unit(benchmark::kMicrosecond);

void BM_SaveSelection20000(benchmark::State& state)
{
    Memory();
    TFGEBitmap mask;
    mask.SetSize(20000, 20000, pfGray);
    mask.FillGray(255);
    const uint64_t before = PagingGetBytesInMemory();
    uint64_t extra = 0;
    for (auto _ : state) {
        TCVSelectionHolder holder;
        holder.AddFromBitmap("Auswahl 1", &mask, {0, 0, 20000, 20000});
        extra = PagingGetBytesInMemory() - before;
        benchmark::DoNotOptimize(holder.GetItem(0));
        state.PauseTiming();  // freeing is not part of saving
        holder.Clear();
        state.ResumeTiming();
    }
    state.counters["tiles"] = double(mask.TileManager()->Rows) * mask.TileManager()->Columns;
    state.counters["extra_tile_bytes"] = double(extra);
}
BENCHMARK(BM_SaveSelection20000)->Unit(benchmark::kMillisecond)->Iterations(5);

int64_t TileCount(const TFGEBitmap* bitmap)
{
    const TTileManager* tiles = bitmap->TileManager();
    return int64_t(tiles->Rows) * tiles->Columns;
}

// Records the step of a layer that is already in the document, then drops
// the step again (not timed). Arg 0: an empty new layer; 1: a filled one
// (as a duplicate or a pasted layer is).
void BM_RecordNewLayer20000(benchmark::State& state)
{
    Memory();
    const bool filled = state.range(0) != 0;
    TFakeDocumentWindow w(20, 20000, 20000);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 20000, 20000, pfRGBA, filled ? 0xFF336699u : 0u, -1, 255, 0, bmBlend, false);
    TCVLayer* layer = GetLayer(&w, 0);
    const uint64_t before = PagingGetBytesInMemory();
    uint64_t extra = 0;
    for (auto _ : state) {
        RecordNewLayerUndo(&w, layer, "Neue Ebene", hiGeneral, false, -1);
        extra = PagingGetBytesInMemory() - before;
        state.PauseTiming();
        w.Manager.Reset("Neu");
        state.ResumeTiming();
    }
    state.counters["tiles"] = double(TileCount(layer->Bitmap()));
    state.counters["layer_bytes"] = double(before);
    state.counters["extra_tile_bytes"] = double(extra);
}
BENCHMARK(BM_RecordNewLayer20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 5,000 x 5,000 document of 20 layers (all sharing one filled layer's
// tiles): duplicating the top layer and recording the step; the copy and
// its step are dropped untimed.
void BM_RecordDuplicateLayer20Layers5000(benchmark::State& state)
{
    Memory();
    TFakeDocumentWindow w(20, 5000, 5000);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 5000, 5000, pfRGBA, 0xFF336699u, -1, 255, 0, bmBlend, false);
    for (int i = 1; i < 20; ++i)
        DuplicateLayer(&context, i - 1, true);
    const uint64_t before = PagingGetBytesInMemory();
    uint64_t extra = 0;
    for (auto _ : state) {
        const int32_t active = GetActiveLayerIndex(&context);
        const int32_t copy = DuplicateLayer(&context, 19, true);
        RecordNewLayerUndo(&w, GetLayer(&context, copy), "Ebene duplizieren", hiGeneral, false, active);
        extra = PagingGetBytesInMemory() - before;
        state.PauseTiming();
        w.Manager.Reset("Neu");
        DeleteLayer(&context, copy, false);
        state.ResumeTiming();
    }
    state.counters["tiles_per_layer"] = double(TileCount(GetLayer(&w, 0)->Bitmap()));
    state.counters["extra_tile_bytes"] = double(extra);
}
BENCHMARK(BM_RecordDuplicateLayer20Layers5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A stroke that touched 10 x 10 tiles of a 2,048 x 2,048 layer: one
// iteration undoes and redoes it.
void BM_StrokeUndoRedo100Tiles(benchmark::State& state)
{
    Memory();
    TFakeDocumentWindow w(20, 2048, 2048);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 2048, 2048, pfRGBA, 0xFF336699u, -1, 255, 0, bmBlend, false);
    TCVLayer* layer = GetLayer(&w, 0);
    TFGEBitmap* bitmap = layer->Bitmap();
    TTileManager* backup = TileManagerCreate(2048, 2048, 4);
    const TFGERect stroke{128, 128, 128 + 640, 128 + 640};
    ShareTilesInRect(bitmap->TileManager(), backup, stroke.Left, stroke.Top, stroke.Right, stroke.Bottom);
    FillMapRect(bitmap, stroke.Left, stroke.Top, stroke.Right, stroke.Bottom, 0xFFFFFFFFu);
    w.Manager.BeginStep("Pinsel-Werkzeug", hiBrush);
    w.Manager.AddTileCopy(layer->Id(), stroke, 0, pfRGBA, backup);
    w.Manager.EndStep();
    TileManagerRelease(backup);
    TCVChangedArea area;
    for (auto _ : state) {
        w.Manager.Undo(area);
        w.Manager.Redo(area);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_StrokeUndoRedo100Tiles)->Unit(benchmark::kMicrosecond);

}  // namespace
