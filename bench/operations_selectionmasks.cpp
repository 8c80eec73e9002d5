// Mask filters on a 4000 x 4000 selection mask (a large ellipse with a soft
// rim and a few hard-edged rectangles): the blur at radius 2, 20 and 200,
// dilation and erosion at radius 1, 10 and 50, each beside a plain copy of
// the same mask through linear rows (one read and one write of every pixel),
// the floor set by memory.
#include <benchmark/benchmark.h>

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "operations/SelectionMaskLib.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Times in-place mask filters against a row-by-row copy, all on the same 16,000,000 one-byte
// pixels. RunFilter makes one mask per benchmark, reloads it with the clock stopped and times only
// the filter call that the small BM_ functions pass in as a lambda. Every benchmark reports bytes
// processed on the same basis, so the filter rates can be set directly against the copy.
constexpr int kSide = 4000;

std::unique_ptr<TFGEBitmap> NewMask()
{
    auto b = std::make_unique<TFGEBitmap>();
    // The callback is in place before SetSize gives the bitmap its dimensions, so a tile it
    // initialises starts as all zeros.
    b->OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
    b->SetSize(kSide, kSide, pfGray);
    return b;
}

const std::vector<uint8_t>& SourcePixels()
{
    // Built once, on the first call, and shared by all benchmarks. That call comes from Load,
    // which runs outside the timed part, so the cost of drawing the picture is not measured.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide, 0);
        const double c = kSide / 2.0, r = kSide * 0.4;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x + 0.5 - c) / r, dy = (y + 0.5 - c) / (r * 0.7);
                // d is 0 on the rim and grows inward. Half a pixel inside the right end, (1 -
                // (1599.5 / 1600)^2) * 1600 is about 1, already full coverage. The clamps on the
                // next line keep the cast within 0 to 255.
                const double d = (1.0 - (dx * dx + dy * dy)) * r;
                p[size_t(y) * kSide + x] = d >= 1 ? 255 : (d <= 0 ? 0 : uint8_t(d * 255));
            }
        for (int i = 0; i < 6; ++i) {
            // The last rectangle (i = 5) starts at 3200, 285 and ends at 3599, 584, so the
            // unchecked memset stays inside the picture.
            const int x0 = 150 + i * 610, y0 = 100 + i * 37;
            for (int y = y0; y < y0 + 300; ++y)
                std::memset(&p[size_t(y) * kSide + x0], 255, 400);
        }
        return p;
    }();
    return pixels;
}

void Load(TFGEBitmap* mask)
{
    TileManagerWriteRect(mask->TileManager(), 0, 0, kSide - 1, kSide - 1, SourcePixels().data(), kSide);
}

template <typename Filter>
void RunFilter(benchmark::State& state, Filter&& filter)
{
    auto mask = NewMask();
    for (auto _ : state) {
        // The filter changes the mask itself. Without a reload, each iteration would work on the
        // previous result.
        state.PauseTiming();
        Load(mask.get());
        state.ResumeTiming();
        filter(mask.get(), int32_t(state.range(0)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_PlainCopy(benchmark::State& state)
{
    auto from = NewMask();
    auto to = NewMask();
    Load(from.get());
    std::vector<uint8_t> row(kSide);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) {
            // Both corners are inclusive, so passing y twice moves exactly one row.
            TileManagerReadRect(from->TileManager(), 0, y, kSide - 1, y, row.data(), kSide);
            TileManagerWriteRect(to->TileManager(), 0, y, kSide - 1, y, row.data(), kSide);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_BlurMask(benchmark::State& state)
{
    RunFilter(state, [](TFGEBitmap* m, int32_t r) { BlurMask(m, false, float(r)); });
}

void BM_DilateMask(benchmark::State& state)
{
    RunFilter(state, [](TFGEBitmap* m, int32_t r) { DilateMask(m, r, false); });
}

void BM_ErodeMask(benchmark::State& state)
{
    RunFilter(state, [](TFGEBitmap* m, int32_t r) { ErodeMask(m, r, false, false); });
}

}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurMask)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DilateMask)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErodeMask)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
