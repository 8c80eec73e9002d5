// The undo history: moving across a full history of 100 steps, and keeping a
// saved selection of a 20,000 x 20,000 mask (about 98,000 tiles), which
// shares the mask's tiles instead of copying pixels.

#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "history/SelectionHolder.h"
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

}  // namespace
