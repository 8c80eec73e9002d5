// Compositing a sparse document: five 8000 x 6000 layers with a few painted
// rectangles each, every 64 x 64 display tile composited once per iteration.
// The engine's own composite is compared with one that skips the layers'
// empty tiles by hand; the counters show the resident memory and the tiles
// holding pixels before and after the run, so that a composite which fills
// the empty parts of the layers shows at once.

#include "bench/SparseDocument.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_TileWorkers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The existing tile at a grid cell, without making one.
pTile ExistingTile(TTileManager* m, int32_t column, int32_t row)
{
    if (!m || m->Tiles.empty())
        return nullptr;
    return m->Tiles[size_t(row) * size_t(m->Columns) + size_t(column)];
}

int64_t TilesHoldingData(TFGEDocument& doc)
{
    int64_t n = 0;
    for (TFGECustomLayer* item : doc.Layers()->Items()) {
        TTileManager* m = static_cast<TFGEBitmapLayer*>(item)->Bitmap()->TileManager();
        for (pTile t : m->Tiles)
            n += t && TileHoldsData(t);
    }
    return n;
}

void Composite(benchmark::State& state, bool skipByHand)
{
    const auto doc = MakeSparseDocument();
    const double rssBefore = ResidentMiB();
    const int64_t tilesBefore = TilesHoldingData(*doc);
    TFGEBuffer colour;
    colour.SetSize(64, 64, 4);
    const int32_t columns = (doc->Width() + 63) / 64, rows = (doc->Height() + 63) / 64;
    for (auto _ : state) {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) {
                const TFGERect rect{c * 64, r * 64, std::min(c * 64 + 64, doc->Width()),
                                    std::min(r * 64 + 64, doc->Height())};
                colour.Clear();
                for (TFGECustomLayer* item : doc->Layers()->Items()) {
                    auto* layer = static_cast<TFGEBitmapLayer*>(item);
                    if (skipByHand) {
                        const pTile t = ExistingTile(layer->Bitmap()->TileManager(), c, r);
                        if (!t || !TileHoldsData(t))
                            continue;
                    }
                    layer->Paint(&colour, nullptr, rect);
                }
                benchmark::DoNotOptimize(colour.Data());
            }
    }
    state.counters["tiles_before"] = double(tilesBefore);
    state.counters["tiles_after"] = double(TilesHoldingData(*doc));
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_after_MiB"] = ResidentMiB();
}

void BM_SparseComposite(benchmark::State& state) { Composite(state, false); }
void BM_SparseCompositeSkipByHand(benchmark::State& state) { Composite(state, true); }

// A cold projection of the document read at 1/16: every tile of the level
// shown at that scale, built from level 0 composited on `workers` threads
// (0: every processor).
void BM_SparseColdLevel16(benchmark::State& state)
{
    const auto doc = MakeSparseDocument();
    SetTileWorkerCount(int32_t(state.range(0)));
    std::unique_ptr<TFGEImageProjection> projection;
    for (auto _ : state) {
        state.PauseTiming();  // freeing the last pyramid is no part of the render
        projection = std::make_unique<TFGEImageProjection>(doc.get(), pfRGBA);
        projection->SetRenderMode(1);
        state.ResumeTiming();
        bool reduced = false;
        TTileManager* level = projection->GetTilesForScale(0.0625f, reduced);
        for (int32_t i = 0; i < level->Rows * level->Columns; ++i) {
            pTile t = TileManagerGetTile(level, i, true, false);
            TileUnlock(t, false);
        }
    }
    SetTileWorkerCount(0);
}

}  // namespace

BENCHMARK(BM_SparseColdLevel16)->ArgName("workers")->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseComposite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SparseCompositeSkipByHand)->Unit(benchmark::kMillisecond)->Iterations(1);
