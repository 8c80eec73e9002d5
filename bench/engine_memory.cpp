// Documents larger than memory: a document of twice the memory limit is
// painted (a quarter of every layer left empty), saved, closed and opened
// again, every pixel read back. The counters give the resident memory of the
// process at each stage beside the limit, and the swap file's bytes before
// saving and after reopening. The limit is CORVENNA_BENCH_LIMIT_MIB (512 by
// default; 1024 for the figures of a 1 GiB limit). Beside it, 999 empty
// layers on a 1,000 x 1,000 document with the layer palette's thumbnails:
// empty layers hold no pixel memory. And a view zoomed out to 1/8 on a
// document of one and a half times the limit, painted with strokes: the time
// a stroke takes with the view kept up to date, and the tiles of the
// full-size picture the view holds.
#include <benchmark/benchmark.h>

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_TileWorkers.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_TilesCache.h"
#include "files/CVDReaders.h"
#include "files/CVDWriters.h"
#include "palettes/LayerPaletteFrameUnit.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 4096;

double ResidentMiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::atof(line + 6);
    std::fclose(f);
    return kib / 1024.0;
}

uint64_t LimitBytes()
{
    const char* text = std::getenv("CORVENNA_BENCH_LIMIT_MIB");
    const uint64_t mib = text ? std::strtoull(text, nullptr, 10) : 512;
    return (mib > 0 ? mib : 512) << 20;
}

// Every pixel of the layer, row by row, as a save or a composite reads it.
uint64_t Checksum(TFGEBitmap* bitmap)
{
    TFGEBitmapDataAccess access(bitmap, 0);
    std::vector<uint32_t> row(size_t(bitmap->Width()));
    uint64_t sum = 0;
    for (int y = 0; y < bitmap->Height(); ++y) {
        access.ReadRow(0, y, bitmap->Width(), row.data());
        for (uint32_t p : row)
            sum = sum * 31 + p;
    }
    return sum;
}

void EnsureLimit()
{
    static TFGEMemoryManager* manager = [] {
        auto* m = new TFGEMemoryManager;
        m->SetMaxMemoryByte(LimitBytes());
        m->Activate();
        return m;
    }();
    (void)manager;
}

// A setting from the environment, or `fallback` when it is not set.
int64_t EnvironmentNumber(const char* name, int64_t fallback)
{
    const char* text = std::getenv(name);
    const int64_t value = text ? std::strtoll(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

// By default layers of 4096 x 4096, as many as make twice the limit;
// CORVENNA_BENCH_SIDE and CORVENNA_BENCH_LAYERS choose another document
// (10000 and 30 for a painter's largest).
void BM_DocumentTwiceTheLimit(benchmark::State& state)
{
    const uint64_t limit = LimitBytes();
    EnsureLimit();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gross.cvd"));
    const double base = ResidentMiB();
    const int side = int(EnvironmentNumber("CORVENNA_BENCH_SIDE", kSide));
    const int64_t layerBytes = int64_t(side) * side * 4 * 3 / 4;
    const int layers = int(EnvironmentNumber("CORVENNA_BENCH_LAYERS", 2 * int64_t(limit) / layerBytes + 1));

    double paintPeak = 0, reopenPeak = 0, closed = 0;
    int64_t swapBefore = 0, swapAfter = 0;
    bool same = true;
    for (auto _ : state) {
        std::vector<uint64_t> sums;
        {
            TCVDDocument doc(side, side, 72);
            TCVDocumentContext* c = doc.Context();
            std::vector<uint32_t> row(static_cast<size_t>(side));
            for (int i = 0; i < layers; ++i) {
                AddBitmapLayer(c, QString(), side, side, pfRGBA, 0, -1, 255, 0, bmBlend, false);
                TFGEBitmapDataAccess access(GetActiveLayer(c)->Bitmap(), 0);
                for (int y = 0; y < side; ++y) {
                    // The lower right quarter stays empty.
                    const int painted = y < side / 2 ? side : side / 2;
                    for (int x = 0; x < painted; ++x)
                        row[size_t(x)] = uint32_t((x * 7 + y * 3 + i) | 0x80000000u);
                    access.WriteRow(0, y, painted, row.data());
                }
                paintPeak = std::max(paintPeak, ResidentMiB());
            }
            for (int i = 0; i < layers; ++i)
                sums.push_back(Checksum(GetLayer(c, i)->Bitmap()));
            swapBefore = SwapBytesInUse.load();
            TCVDv5FileWriter writer(path, &doc);
            if (!writer.Execute())
                state.SkipWithError("save failed");
            paintPeak = std::max(paintPeak, ResidentMiB());
        }
        closed = ResidentMiB();
        TCVDFileReader reader(path);
        if (!reader.Load()) {
            state.SkipWithError("open failed");
            break;
        }
        std::unique_ptr<TCVDDocument> back = reader.TakeDocument();
        reopenPeak = std::max(reopenPeak, ResidentMiB());
        swapAfter = SwapBytesInUse.load();
        for (int i = 0; i < layers; ++i) {
            same = same && Checksum(GetLayer(back->Context(), i)->Bitmap()) == sums[size_t(i)];
            reopenPeak = std::max(reopenPeak, ResidentMiB());
        }
    }
    if (!same)
        state.SkipWithError("the reopened document differs");
    state.counters["limit_MiB"] = double(limit >> 20);
    state.counters["layers"] = layers;
    state.counters["base_MiB"] = base;
    state.counters["rss_paint_MiB"] = paintPeak;
    state.counters["rss_closed_MiB"] = closed;
    state.counters["rss_reopen_MiB"] = reopenPeak;
    state.counters["swap_before_MiB"] = double(swapBefore) / 1048576.0;
    state.counters["swap_reopen_MiB"] = double(swapAfter) / 1048576.0;
}
BENCHMARK(BM_DocumentTwiceTheLimit)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_EmptyLayers(benchmark::State& state)
{
    EnsureLimit();
    const double base = ResidentMiB();
    double peak = 0;
    for (auto _ : state) {
        TCVDDocument doc(1000, 1000, 72);
        TCVDocumentContext* c = doc.Context();
        QImage thumbnail(48, 48, QImage::Format_ARGB32);
        for (int i = 0; i < 999; ++i) {
            AddBitmapLayer(c, QString(), 1000, 1000, pfRGBA, 0, -1, 255, 0, bmBlend, false);
            BuildLayerThumbnail(1000, 1000, GetActiveLayer(c), thumbnail, TCVCheckerboard());
        }
        peak = std::max(peak, ResidentMiB());
    }
    state.counters["rss_growth_MiB"] = peak - base;
}
BENCHMARK(BM_EmptyLayers)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Tiles of a map that hold pixels, resident or swapped out.
int32_t TilesWithData(TTileManager* m)
{
    int32_t n = 0;
    for (int32_t i = 0; i < m->Rows * m->Columns; ++i)
        if (pTile t = TileManagerExistingTile(m, i))
            n += TileHoldsData(t);
    return n;
}

// What a view showing the level draws of the level rectangle: its tiles are
// made on the tile workers and read.
void DrawLevel(TTileManager* level, const TFGERect& pixels)
{
    TFGEImageProjection::PrepareTiles(level, pixels);
    const int32_t c0 = std::max(pixels.Left, 0) >> kTileShift, r0 = std::max(pixels.Top, 0) >> kTileShift;
    const int32_t c1 = std::min(level->Columns, ((pixels.Right - 1) >> kTileShift) + 1);
    const int32_t r1 = std::min(level->Rows, ((pixels.Bottom - 1) >> kTileShift) + 1);
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c) {
            pTile t = TileManagerTileAtCell(level, c, r, true, false);
            benchmark::DoNotOptimize(t->Data);
            TileUnlock(t, false);
        }
}

// Strokes of size 400 on the top layer of a document of 1.5 times the limit
// (layers of 4096 x 4096, painted whole), each laid down as 20 dabs of 40 x
// 400 pixels; after every dab the view at 1/8 is brought up to date as it
// is redrawn. Counters: the milliseconds a stroke takes, the tiles of the
// view's full-size picture (level 0) that hold pixels after the first
// drawing and after the strokes, resident memory and swap.
void BM_ZoomedOutStrokes(benchmark::State& state)
{
    const uint64_t limit = LimitBytes();
    EnsureLimit();
    const int64_t layerBytes = int64_t(kSide) * kSide * 4;
    const int layers = int(3 * int64_t(limit) / (2 * layerBytes)) + 1;
    constexpr int kStrokes = 40;
    double strokeMs = 0;
    int32_t levelZeroDrawn = 0, levelZeroAfter = 0;
    double rss = 0;
    int64_t swap = 0;
    for (auto _ : state) {
        TCVDDocument doc(kSide, kSide, 72);
        TCVDocumentContext* c = doc.Context();
        std::vector<uint32_t> row(kSide);
        for (int i = 0; i < layers; ++i) {
            AddBitmapLayer(c, QString(), kSide, kSide, pfRGBA, 0, -1, 255, 0, bmBlend, false);
            TFGEBitmapDataAccess access(GetActiveLayer(c)->Bitmap(), 0);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x)
                    row[size_t(x)] = uint32_t((x * 7 + y * 3 + i) | 0x40000000u);
                access.WriteRow(0, y, kSide, row.data());
            }
        }
        TFGEImageProjection view(doc.Document(), pfRGBA);
        view.SetRenderMode(1);
        bool reduced = false;
        TTileManager* level = view.GetTilesForScale(0.125f, reduced);
        DrawLevel(level, {0, 0, level->Width, level->Height});
        levelZeroDrawn = TilesWithData(view.Pyramid()->Levels[0]);

        TFGEBitmap* top = GetActiveLayer(c)->Bitmap();
        std::vector<uint32_t> dab(40, 0xFF2050C0u);
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kStrokes; ++s) {
            const int32_t x0 = (s * 613) % (kSide - 1200), y0 = (s * 397) % (kSide - 400);
            for (int d = 0; d < 20; ++d) {
                const TFGERect rect{x0 + 40 * d, y0, x0 + 40 * d + 40, y0 + 400};
                {
                    TFGEBitmapDataAccess access(top, 0);
                    for (int y = rect.Top; y < rect.Bottom; ++y)
                        access.WriteRow(rect.Left, y, 40, dab.data());
                }
                view.InvalidateRect(rect);
                level = view.GetTilesForScale(0.125f, reduced);
                DrawLevel(level, {rect.Left >> 3, rect.Top >> 3, (rect.Right + 7) >> 3, (rect.Bottom + 7) >> 3});
            }
        }
        strokeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                   kStrokes;
        levelZeroAfter = TilesWithData(view.Pyramid()->Levels[0]);
        rss = ResidentMiB();
        swap = SwapBytesInUse.load();
    }
    state.counters["limit_MiB"] = double(limit >> 20);
    state.counters["layers"] = layers;
    state.counters["stroke_ms"] = strokeMs;
    state.counters["level0_tiles_drawn"] = levelZeroDrawn;
    state.counters["level0_tiles_after"] = levelZeroAfter;
    state.counters["rss_MiB"] = rss;
    state.counters["swap_MiB"] = double(swap) / 1048576.0;
}
BENCHMARK(BM_ZoomedOutStrokes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
