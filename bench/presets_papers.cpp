// Paper grain lookups inside a dab-sized loop, and loading a paper library of
// 200 items with and without the preview cache.

#include "foundation/AppEnvironment.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times reading paper grain pixel by pixel and row by row, and loading a library of 200 papers.
// WriteLibrary makes the paper file in a temporary folder and points the global environment there,
// which is how Reload, called without a path, comes to find it. The load benchmark also installs
// its own preview cache in a global pointer and clears it at the end.
QString WriteLibrary(const QTemporaryDir& dir, int32_t count, int32_t side)
{
    const QString folder = dir.path() + "/program/Standard/Papers";
    QDir().mkpath(folder);
    const QString file = folder + "/Default Papers.pap";
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
    // Spreads the index into noise-like bytes by taking bits 24 to 31 of the product: i = 1 gives
    // 0x9E (158), i = 2 gives 0x3C (60). The result is the same in every run.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 0;
        AppendPaperToFile(file, QStringLiteral("Paper %1").arg(i), side, side, pixels.data(), offset);
    }
    // Must name the same program folder as the path built at the top of this function.
    AppEnvironment.ProgramFolder = dir.path() + "/program";
    AppEnvironment.ProfileBaseFolder = dir.path() + "/profile/";
    return file;
}

// A library whose one 256 x 256 paper is the working paper.
std::unique_ptr<TCVPaperLibrary> OnePaper(const QTemporaryDir& dir)
{
    WriteLibrary(dir, 1, 256);
    auto library = std::make_unique<TCVPaperLibrary>();
    library->Reload();
    library->SetActiveIndex(0);
    return library;
}

void BM_GetGrainDab(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto library = OnePaper(dir);
    const int32_t dab = static_cast<int32_t>(state.range(0));
    int32_t origin = 0;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < dab; ++y)
            for (int32_t x = 0; x < dab; ++x)
                sum += library->GetGrain(origin + x, origin + y);
        benchmark::DoNotOptimize(sum);
        // Moves the dab along the diagonal so that passes do not repeat one spot. After 540 steps
        // the origin is 19980, and the next step wraps to 17.
        origin = (origin + 37) % 20000;
    }
    state.SetItemsProcessed(state.iterations() * dab * dab);
}
BENCHMARK(BM_GetGrainDab)->Arg(16)->Arg(64)->Arg(256);

// Covers the same squares as BM_GetGrainDab with one call per row, and counts items in pixels too,
// so the two rates compare directly.
void BM_GetGrainRowDab(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto library = OnePaper(dir);
    const int32_t dab = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> row(static_cast<size_t>(dab));
    int32_t origin = 0;
    for (auto _ : state) {
        for (int32_t y = 0; y < dab; ++y) {
            library->GetGrainRow(origin, origin + y, dab, row.data());
            benchmark::DoNotOptimize(row.data());
        }
        origin = (origin + 37) % 20000;
    }
    state.SetItemsProcessed(state.iterations() * dab * dab);
}
BENCHMARK(BM_GetGrainRowDab)->Arg(16)->Arg(64)->Arg(256);

void BM_LoadLibrary(benchmark::State& state)
{
    const bool withCache = state.range(0) != 0;
    QTemporaryDir dir;
    WriteLibrary(dir, 200, 256);
    const QString cacheFile = dir.path() + "/cache";
    // Both runs collect the new cache; only the second finds the old one.
    TCVPresetImgCache cache;
    // The global points at a local object, so it has to be cleared before this function returns.
    PresetImgCache = &cache;
    if (withCache) {
        // The warm-up library fills the cache while it loads, and Save writes the file that the
        // timed passes open.
        cache.Open(cacheFile);
        TCVPaperLibrary warm;
        warm.Reload();
        cache.Save(cacheFile);
    }
    // Nothing here creates a file of the second name, so the run without a cache has none to read.
    const QString openedFile = withCache ? cacheFile : dir.path() + "/missing";
    for (auto _ : state) {
        cache.Open(openedFile);
        TCVPaperLibrary library;
        library.Reload();
        benchmark::DoNotOptimize(library.GetCount());
        // Saving lies inside the timed loop in both runs, so the difference between them comes
        // from what Open found.
        cache.Save(cacheFile);
        if (!withCache)
            QFile::remove(cacheFile);
    }
    PresetImgCache = nullptr;
}
BENCHMARK(BM_LoadLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
