// Event files and their playback: a pointer-heavy file played at speed 0
// with every sample handed to a points holder whose drawing thread delivers
// them to the main thread (playback waits for it at the end), and event files
// of a million pointer records written to disk and read back.

#include "BenchApplication.h"

#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "history/EventsLoadSaveLib.h"
#include "paintcore/PaintCore_PointsHolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A new image, then strokes of 1,000 samples each.
std::unique_ptr<TCVEventHolder> PointerFile(int32_t samples)
{
    auto holder = std::make_unique<TCVEventHolder>();
    // This record comes before the pointer samples, so the holder ends up with samples + 1
    // records: 10,001 for 10,000 samples.
    holder->AddRecord({uint8_t(ekNewImage), QByteArray(526, '\0')});
    TCVMouseEvent pointer;
    for (int32_t i = 0; i < samples; ++i) {
        // Sample 0 presses, 1 to 998 move, 999 releases and 1000 presses again. A sample count
        // that is a multiple of 1,000 ends on a release, while 1,500 would leave the last stroke
        // open.
        pointer.Action = i % 1000 == 0 ? maPress : (i % 1000 == 999 ? maRelease : maMove);
        pointer.X = i % 1000;
        pointer.Y = i / 1000;
        pointer.Pressure = 0.5f;
        holder->AddRecord(pointer.MakeRecord());
    }
    return holder;
}

void BM_PlaybackPointerRecords(benchmark::State& state)
{
    BenchApplication();
    TCVEventManager manager;
    // The global points at a local object, so it has to be cleared before this function returns.
    EventManager = &manager;
    manager.RegisterEventClasses();
    TCVPaintCorePointsHolder points(false);
    int64_t delivered = 0;
    // There is nothing to draw here, so the handler only reports that it is done.
    points.OnDwell = [](TCVPaintCorePoint&, uint8_t& done) { done = 1; };
    points.OnDown = [&](TCVPaintCorePoint&) { ++delivered; };
    points.OnMove = [&](TCVPaintCorePoint&) { ++delivered; };
    points.OnUp = [&](TCVPaintCorePoint&) { ++delivered; };
    // Kind 4 is a press, 3 a release, and every other value counts as a move. The two bytes before
    // the pressure are ignored. The lambda captures points by reference, so it must not outlive
    // this function.
    EventServices.ReplayInput = [&](uint8_t kind, int32_t x, int32_t y, uint8_t, uint8_t, float pressure) {
        if (kind == 4)
            points.AddDown(x, y, pressure);
        else if (kind == 3)
            points.AddUp(x, y, pressure);
        else
            points.AddMove(x, y, pressure);
    };
    // Playback can ask here whether the points holder still has work, which lets the timing
    // include the delivery of queued samples.
    EventPlaybackServices.PaintCoreBusy = [&] { return !points.IsIdle(); };
    const int32_t samples = int32_t(state.range(0));
    const std::unique_ptr<TCVEventHolder> file = PointerFile(samples);
    // SetHolder takes the holder over, so each run plays a copy and the source file stays intact.
    // Making that copy is part of the measured time.
    for (auto _ : state) {
        auto holder = std::make_unique<TCVEventHolder>();
        holder->Assign(file.get());
        TCVEventPlayback playback;
        playback.SetSpeed(0);
        playback.SetHolder(std::move(holder));
        playback.Play({});
    }
    state.SetItemsProcessed(state.iterations() * samples);
    // Average per run: 10,000 means that every sample reached a handler, and a smaller number that
    // some did not.
    state.counters["delivered"] = double(delivered) / double(state.iterations());
    // Both service tables hold lambdas that refer to locals of this function, so they are emptied
    // before those locals go away.
    EventServices = TCVEventServices {};
    EventPlaybackServices = TCVEventPlaybackServices {};
    EventManager = nullptr;
}
// Part of the work happens on the drawing thread, so wall-clock time is measured instead of the
// main thread's CPU time.
BENCHMARK(BM_PlaybackPointerRecords)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteEventFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.cve"));
    const std::unique_ptr<TCVEventHolder> holder = PointerFile(1000000);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteEventFile(*holder, path, {}));
    // Every run writes the same records to the same path, so the final file size times the number
    // of runs gives the total. The size must be read while dir exists, because its destructor
    // removes the folder.
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_WriteEventFile)->Unit(benchmark::kMillisecond);

void BM_ReadEventFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.cve"));
    // The file is written once, before timing starts. The temporary holder lives until the end of
    // this statement, long enough for the write.
    WriteEventFile(*PointerFile(1000000), path, {});
    for (auto _ : state) {
        // A new holder for each run keeps records from adding up; building and freeing it is
        // included in the time.
        TCVEventHolder holder;
        benchmark::DoNotOptimize(ReadEventFile(&holder, path));
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_ReadEventFile)->Unit(benchmark::kMillisecond);

} // namespace
