// Tile store throughput: rectangle reads and writes beside a plain memcpy,
// sharing a large bitmap, the first write after sharing, and swapping.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "engine/FGE_TilesCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kSide = 4096;
constexpr size_t kRectBytes = size_t(kSide) * kSide * 4;

TFGEMemoryManager& Memory()
{
    static TFGEMemoryManager* manager = [] {
        auto* m = new TFGEMemoryManager;
        m->SetMaxMemoryByte(uint64_t(8) << 30);
        m->SetUsePaggingThread(false);
        m->Activate();
        return m;
    }();
    return *manager;
}

struct AlignedBuffer {
    explicit AlignedBuffer(size_t n) : size(n), data(static_cast<uint8_t*>(::operator new(n, std::align_val_t(64))))
    {
        std::memset(data, 0x5A, n);
    }
    ~AlignedBuffer() { ::operator delete(data, std::align_val_t(64)); }
    size_t size;
    uint8_t* data;
};

void ZeroTile(TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); }

std::unique_ptr<TFGEBitmap> MakeBitmap(int w, int h)
{
    auto bmp = std::make_unique<TFGEBitmap>();
    bmp->OnInitTile = ZeroTile;
    bmp->SetSize(w, h, pfRGBA);
    return bmp;
}

void BM_Memcpy(benchmark::State& state)
{
    AlignedBuffer a(kRectBytes), b(kRectBytes);
    for (auto _ : state) {
        std::memcpy(b.data, a.data, kRectBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRectBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

template <bool Write>
void BM_Rect(benchmark::State& state)
{
    Memory();
    const int origin = static_cast<int>(state.range(0));
    auto bmp = MakeBitmap(kSide + 64, kSide + 64);
    AlignedBuffer buffer(kRectBytes);
    const int x1 = origin, y1 = origin, x2 = origin + kSide - 1, y2 = origin + kSide - 1;
    TileManagerWriteRect(bmp->TileManager(), x1, y1, x2, y2, buffer.data, kSide * 4);  // make the tiles resident
    for (auto _ : state) {
        if constexpr (Write)
            TileManagerWriteRect(bmp->TileManager(), x1, y1, x2, y2, buffer.data, kSide * 4);
        else
            TileManagerReadRect(bmp->TileManager(), x1, y1, x2, y2, buffer.data, kSide * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRectBytes);
}
BENCHMARK_TEMPLATE(BM_Rect, false)->Name("BM_ReadRect")->Arg(0)->Arg(17)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Rect, true)->Name("BM_WriteRect")->Arg(0)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_Assign8192(benchmark::State& state)
{
    Memory();
    auto source = MakeBitmap(8192, 8192);
    source->FillRGBA(0xFF336699);
    for (auto _ : state) {
        TFGEBitmap copy;
        copy.Assign(source.get());
        benchmark::DoNotOptimize(copy.TileManager());
        state.PauseTiming();  // freeing the copy is not part of sharing
        copy.MakeEmpty();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (8192 / 64) * (8192 / 64));
}
BENCHMARK(BM_Assign8192)->Unit(benchmark::kMicrosecond);

// One pixel written into each of n shared tiles: every write clones its tile.
// 16 tiles stay in the caches, 1024 tiles (16 MiB) do not. Only the writes
// are timed, by a clock read around them: stopping the benchmark's timer
// around a body of a few microseconds would cost more than the body.
void BM_FirstWriteAfterShare(benchmark::State& state)
{
    Memory();
    const int tiles = static_cast<int>(state.range(0));
    auto source = MakeBitmap(64 * 16, 64 * (tiles / 16));
    source->FillRGBA(0xFF336699);
    const uint32_t pixel = 0xFFFFFFFF;
    for (auto _ : state) {
        auto copy = MakeBitmap(64, 64);
        copy->Assign(source.get());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < tiles; ++i) {
            const int x = (i % 16) * 64 + 5, y = (i / 16) * 64 + 5;
            TileManagerWriteRect(copy->TileManager(), x, y, x, y, &pixel, 4);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * tiles);
}
BENCHMARK(BM_FirstWriteAfterShare)->Arg(16)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Aligned 16 KiB copies over the same working sets: n distinct blocks.
void BM_AlignedTileCopy(benchmark::State& state)
{
    const size_t tiles = static_cast<size_t>(state.range(0));
    AlignedBuffer a(tiles * 16384), b(tiles * 16384);
    for (auto _ : state) {
        for (size_t i = 0; i < tiles; ++i)
            std::memcpy(b.data + i * 16384, a.data + i * 16384, 16384);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * tiles);
}
BENCHMARK(BM_AlignedTileCopy)->Arg(1)->Arg(16)->Arg(1024);

// 1024 dirty tiles written to the swap file and dropped, then read back.
void BM_Swap(benchmark::State& state)
{
    Memory();
    const bool swapIn = state.range(0) != 0;
    constexpr int kTiles = 1024;
    auto bmp = MakeBitmap(64 * 32, 64 * 32);
    AlignedBuffer buffer(size_t(64 * 32) * 64 * 32 * 4);
    const uint64_t limit = PagingGetLimit();
    for (auto _ : state) {
        state.PauseTiming();
        PagingSetLimit(limit);
        TileManagerWriteRect(bmp->TileManager(), 0, 0, 64 * 32 - 1, 64 * 32 - 1, buffer.data, 64 * 32 * 4);
        if (swapIn)
            PagingSetLimit(0);
        state.ResumeTiming();
        if (swapIn) {
            PagingSetLimit(limit);
            TileManagerReadRect(bmp->TileManager(), 0, 0, 64 * 32 - 1, 64 * 32 - 1, buffer.data, 64 * 32 * 4);
        } else {
            PagingSetLimit(0);
        }
    }
    PagingSetLimit(limit);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}
BENCHMARK(BM_Swap)->Name("BM_SwapOut")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swap)->Name("BM_SwapIn")->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
