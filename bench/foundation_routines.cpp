// Throughput of SuperFastHash and of the FastMove routine pointer against memmove.
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "foundation/FastRoutines.h"
#include "foundation/HashLib.h"

namespace {

// Times a hash over blocks of several sizes and a 16 KiB move at several alignments. The buffers
// come from std::aligned_alloc, so the deleter returns them with std::free; the default delete
// would not match. They are allocated and filled before the timed loops, where compiler barriers
// keep the measured work from being optimized away.
struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<uint8_t, AlignedFree>;

AlignedBuffer Allocate(size_t bytes)
{
    // The size is rounded up to a multiple of the alignment, so 100 bytes become 128.
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(i * 31 + 7);
    return AlignedBuffer(p);
}

void BM_SuperFastHash(benchmark::State& state)
{
    const auto bytes = static_cast<size_t>(state.range(0));
    const AlignedBuffer data = Allocate(bytes);
    for (auto _ : state) {
        // Makes the compiler assume the bytes may have changed, so the hash is computed again in
        // each pass.
        benchmark::DoNotOptimize(data.get());
        benchmark::DoNotOptimize(SuperFastHash(data.get(), int64_t(bytes)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_SuperFastHash)->Arg(64)->Arg(1024)->Arg(1 << 20);

constexpr size_t kMoveBytes = 16 * 1024;

// Arguments: source offset and destination offset from a 64-byte boundary.
template <bool ThroughPointer>
void BM_Move16K(benchmark::State& state)
{
    const AlignedBuffer source = Allocate(kMoveBytes + 64);
    const AlignedBuffer destination = Allocate(kMoveBytes + 64);
    // The 64 spare bytes keep the shifted block inside its buffer for offsets up to 64.
    const uint8_t* from = source.get() + state.range(0);
    uint8_t* to = destination.get() + state.range(1);
    for (auto _ : state) {
        if constexpr (ThroughPointer)
            FastMove(from, to, int64_t(kMoveBytes));
        else
            std::memmove(to, from, kMoveBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMoveBytes));
}
BENCHMARK(BM_Move16K<true>)->Name("FastMove16K")->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({4, 4});
BENCHMARK(BM_Move16K<false>)->Name("memmove16K")->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({4, 4});

} // namespace
