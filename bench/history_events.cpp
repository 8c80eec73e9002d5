// Recorded events: pointer samples recorded while painting (capture, the
// one-shot test and the record's block), the memory the event list of a
// document holds after a number of strokes, and the event list of a document
// with a million records written into and read back from its block, plain
// and zlib-compressed.

#include "files/CVDReaders.h"
#include "files/CVDWriters.h"
#include "history/EventBrushDataExEvent.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

struct TRecordingSetup
{
    TCVEventManager Manager;
    TCVEventHolder Holder;
    TRecordingSetup()
    {
        EventManager = &Manager;
        Manager.ActiveHolderHook = [this] { return &Holder; };
    }
    ~TRecordingSetup() { EventManager = nullptr; }
};

// One stroke of 1,000 moves between a press and a release, recorded.
void BM_RecordPointerStroke(benchmark::State& state)
{
    TRecordingSetup setup;
    TCVMouseEvent pointer;
    for (auto _ : state) {
        setup.Holder.Clear();
        pointer.Capture(4, 0, 0, 0.5f, 0, 0, 0);
        setup.Holder.AddEvent(&pointer);
        for (int32_t i = 1; i <= 1000; ++i) {
            pointer.Capture(0, i, i / 2, 0.5f, 0, 0, 0);
            setup.Holder.AddEvent(&pointer);
        }
        pointer.Capture(3, 1000, 500, 0.0f, 0, 0, 0);
        setup.Holder.AddEvent(&pointer);
    }
    state.SetItemsProcessed(state.iterations() * 1002);
}
BENCHMARK(BM_RecordPointerStroke);

// The heap bytes in use, as the C library counts them (mapped blocks
// included).
int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// The event list after N strokes as the brush tool records them: its brush
// record, then a press, 248 moves and a release. The counters give the heap
// the list holds per pointer sample and in all, and the records it keeps.
void BM_EventListAfterStrokes(benchmark::State& state)
{
    const int32_t strokes = int32_t(state.range(0));
    constexpr int32_t kMoves = 248;
    TCVBrushDataExEvent brush;
    TCVMouseEvent pointer;
    int64_t held = 0;
    int32_t records = 0;
    for (auto _ : state) {
        TRecordingSetup setup;
        malloc_trim(0);
        const int64_t before = HeapInUse();
        for (int32_t s = 0; s < strokes; ++s) {
            setup.Holder.AddEvent(&brush);
            pointer.Capture(4, s, s, 0.5f, 0, 0, 0);
            setup.Holder.AddEvent(&pointer);
            for (int32_t i = 1; i <= kMoves; ++i) {
                pointer.Capture(0, s + i, s + i / 2, float(i) / kMoves, 0, 0, 0);
                setup.Holder.AddEvent(&pointer);
            }
            pointer.Capture(3, s + kMoves, s, 0.0f, 0, 0, 0);
            setup.Holder.AddEvent(&pointer);
        }
        held = HeapInUse() - before;
        records = setup.Holder.Count();
    }
    const double samples = double(strokes) * (kMoves + 2);
    state.counters["records"] = double(records);
    state.counters["bytes/sample"] = double(held) / samples;
    state.counters["MiB"] = double(held) / double(1 << 20);
}
BENCHMARK(BM_EventListAfterStrokes)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void FillMillion(TCVEventHolder& holder)
{
    TCVMouseEvent pointer;
    pointer.Capture(4, 0, 0, 0.5f, 0, 0, 0);
    for (int32_t i = 0; i < 1000000; ++i) {
        pointer.X = i;
        pointer.Y = i >> 3;
        holder.AddRecord(pointer.MakeRecord());
    }
}

// The million records as the document's event list block (21 bytes each).
void BM_WriteEventList(benchmark::State& state)
{
    TRecordingSetup setup;
    FillMillion(setup.Holder);
    const bool compressed = state.range(0) != 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        TCVDOutput output(&buffer);
        WriteEventListBlock(output, 1103, setup.Holder, {}, compressed);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(setup.Holder.Count()) * 21);
    state.counters["block bytes"] = double(bytes);
}
BENCHMARK(BM_WriteEventList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadEventList(benchmark::State& state)
{
    TRecordingSetup setup;
    FillMillion(setup.Holder);
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        TCVDOutput output(&buffer);
        WriteEventListBlock(output, 1103, setup.Holder, {}, state.range(0) != 0);
    }
    TCVEventHolder loaded;
    for (auto _ : state) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        TCVDInput input(&buffer);
        input.Seek(8); // past the block header
        ReadEventListBlock(input, loaded);
        benchmark::DoNotOptimize(loaded.Count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(setup.Holder.Count()) * 21);
}
BENCHMARK(BM_ReadEventList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
