// Documents larger than memory: a document of twice the memory limit is
// painted (a quarter of every layer left empty), saved, closed and opened
// again, every pixel read back. The counters give the resident memory of the
// process at each stage beside the limit, and the swap file's bytes before
// saving and after reopening. The limit is CORVENNA_BENCH_LIMIT_MIB (512 by
// default; 1024 for the figures of a 1 GiB limit). Beside it, 999 empty
// layers on a 1,000 x 1,000 document with the layer palette's thumbnails:
// empty layers hold no pixel memory.
#include <benchmark/benchmark.h>

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_TilesCache.h"
#include "files/CVDReaders.h"
#include "files/CVDWriters.h"
#include "palettes/LayerPaletteFrameUnit.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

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

void BM_DocumentTwiceTheLimit(benchmark::State& state)
{
    const uint64_t limit = LimitBytes();
    EnsureLimit();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gross.cvd"));
    const double base = ResidentMiB();
    const int64_t layerBytes = int64_t(kSide) * kSide * 4 * 3 / 4;
    const int layers = int(2 * int64_t(limit) / layerBytes) + 1;

    double paintPeak = 0, reopenPeak = 0, closed = 0;
    int64_t swapBefore = 0, swapAfter = 0;
    bool same = true;
    for (auto _ : state) {
        std::vector<uint64_t> sums;
        {
            TCVDDocument doc(kSide, kSide, 72);
            TCVDocumentContext* c = doc.Context();
            std::vector<uint32_t> row(kSide);
            for (int i = 0; i < layers; ++i) {
                AddBitmapLayer(c, QString(), kSide, kSide, pfRGBA, 0, -1, 255, 0, bmBlend, false);
                TFGEBitmapDataAccess access(GetActiveLayer(c)->Bitmap(), 0);
                for (int y = 0; y < kSide; ++y) {
                    // The lower right quarter stays empty.
                    const int painted = y < kSide / 2 ? kSide : kSide / 2;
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

}  // namespace
