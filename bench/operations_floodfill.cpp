// Area masks on a 4,000 x 4,000 BGRA layer: the flood fill of one uniform
// area and of a serpentine maze (walls on every other row, open at
// alternating ends), and the global pass. Counters: Mpx/s over the whole
// layer and the flood fill's peak number of pending spans.

#include "engine/FGE_Bitmap.h"
#include "operations/BitmapContinousAreaLib.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Side = 4000;

std::unique_ptr<TFGEBitmap> MakeLayer(bool maze)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    bitmap->SetSize(Side, Side, pfRGBA);
    bitmap->FillRGBA(0xFF4080C0);
    if (maze)
        for (int32_t y = 1; y < Side; y += 2) {
            // Row 1 is open at the right end, row 3 at the left, and so on.
            const bool openRight = (y / 2) % 2 == 0;
            FillMapRect(bitmap.get(), openRight ? 0 : 1, y, openRight ? Side - 1 : Side, y + 1, 0xFF000000);
        }
    return bitmap;
}

void BM_ContinuousAreaMask(benchmark::State& state)
{
    const bool maze = state.range(0) != 0;
    auto source = MakeLayer(maze);
    int64_t peak = 0;
    for (auto _ : state) {
        auto mask = std::make_unique<TFGEBitmap>();
        mask->SetFillPixel(0);
        mask->SetSize(Side, Side, pfGray);
        ScanlineFloodFill(source.get(), mask.get(), {0, 0, Side, Side}, 0xFF4080C0, 0, 0, 10, false, true, &peak);
        benchmark::DoNotOptimize(mask.get());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak spans"] = double(peak);
}

void BM_GlobalAreaMask(benchmark::State& state)
{
    auto source = MakeLayer(true);
    for (auto _ : state) {
        auto mask = GlobalAreaMask(source.get(), {0, 0, Side, Side}, true, 10, false, 0, 0);
        benchmark::DoNotOptimize(mask.get());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ContinuousAreaMask)->ArgName("maze")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GlobalAreaMask)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
