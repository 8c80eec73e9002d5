// Layered document files: the row codec on 4,000-pixel BGRA rows (flat,
// photo-like noise, alternating pixels, painted), and saving and loading a 4,000 x
// 3,000 document with 10 BGRA layers and 2 relief layers beside writing and
// reading the same pixel bytes raw (the ratio is what the format costs).
#include <benchmark/benchmark.h>

#include "bench/BenchMemory.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_MemoryManager.h"
#include "files/CVDCodec.h"
#include "files/CVDReaders.h"
#include "files/CVDWriters.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

namespace {

// Two groups of benchmarks share this test data. The row tests build one row from a fixed seed and
// code or decode it in memory, while the document tests work on a single large document that is
// made on first use and kept for the rest of the run. Save, load and raw copy report their rates
// from the same PixelBytes total, so the figures compare directly. Their files go to one temporary
// directory, and the load test writes its own input, so it does not depend on the save test having
// run.
constexpr int kRowPixels = 4000;
constexpr int kDocWidth = 4000;
constexpr int kDocHeight = 3000;


// The seed is fixed, so the encode and decode tests get identical rows for the same kind. A kind
// above 2 gives the painted row.
std::vector<uint8_t> MakeRow(int kind)
{
    std::vector<uint8_t> row(size_t(kRowPixels) * 4);
    std::mt19937 random(7);
    for (int x = 0; x < kRowPixels; ++x) {
        uint8_t* p = row.data() + size_t(x) * 4;
        switch (kind) {
        case 0: p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255; break;
        case 1: {
            // Noise around a slow gradient, as a photograph has it.
            const int base = x / 16;
            // base ends at 3999 / 16 = 249 and the noise adds at most 6, so the sum peaks at 255
            // and the gradient does not wrap.
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(base + int(random() % 7));
            p[3] = 255;
            break;
        }
        case 2: p[0] = p[1] = p[2] = (x & 1) ? 255 : 0, p[3] = 255; break;
        default:
            // Painted: one channel in steps of 8 pixels, one with fine noise,
            // so that short runs and short literals alternate.
            p[0] = uint8_t(x / 8), p[1] = 40, p[2] = uint8_t(random() % 5), p[3] = 200;
            break;
        }
    }
    return row;
}

void BM_EncodeRow(benchmark::State& state)
{
    const std::vector<uint8_t> row = MakeRow(int(state.range(0)));
    // Twice the raw 16,000 bytes, which leaves room for a row that grows when coded.
    std::vector<uint8_t> coded(row.size() * 2);
    TCVDRLEDecoder codec(32);
    for (auto _ : state) {
        int64_t size = 0;
        codec.EncodeRow(row.data(), coded.data(), size, kRowPixels);
        benchmark::DoNotOptimize(size);
    }
    // Counts raw bytes rather than coded ones, so the rates of the four kinds can be compared with
    // each other and with decoding.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_EncodeRow)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgNames({"flat0_noise1_alternating2_painted3"});

void BM_DecodeRow(benchmark::State& state)
{
    const std::vector<uint8_t> row = MakeRow(int(state.range(0)));
    std::vector<uint8_t> coded(row.size() * 2);
    TCVDRLEDecoder codec(32);
    int64_t size = 0;
    codec.EncodeRow(row.data(), coded.data(), size, kRowPixels);
    std::vector<uint8_t> out(row.size());
    for (auto _ : state) {
        // Set again in each pass, so that decoding starts at the first coded byte even if the call
        // moves the pointer.
        const uint8_t* source = coded.data();
        codec.DecodeRow(source, out.data(), kRowPixels, size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_DecodeRow)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgNames({"flat0_noise1_alternating2_painted3"});

struct TLargeDocument {
    TCVDDocument Doc{kDocWidth, kDocHeight, 300};
    int64_t PixelBytes = 0;

    TLargeDocument()
    {
        EnsureMemory();
        TCVDocumentContext* c = Doc.Context();
        std::mt19937 random(3);
        std::vector<uint8_t> row(size_t(kDocWidth) * 4);
        for (int i = 0; i < 10; ++i) {
            AddBitmapLayer(c, QString(), kDocWidth, kDocHeight, pfRGBA, 0, -1, 255, 0, bmBlend, false);
            // Relies on the layer just added being the active one; otherwise the pixels below
            // would land in another layer.
            TCVLayer* layer = GetActiveLayer(c);
            if (i < 2)
                layer->AllocateImpasto();
            TFGEBitmapDataAccess access(layer->Bitmap(), 0);
            for (int y = 0; y < kDocHeight; ++y) {
                for (int x = 0; x < kDocWidth; ++x) {
                    uint8_t* p = row.data() + size_t(x) * 4;
                    // The first channel steps every 8 pixels and wraps: in layer 0, x = 2048 gives
                    // 256, stored as 0. The second is constant along a row, and the third carries
                    // noise of 0 to 4 above the layer's index.
                    p[0] = uint8_t(x / 8 + i), p[1] = uint8_t(y / 8), p[2] = uint8_t(random() % 5 + i), p[3] = 200;
                }
                access.WriteRow(0, y, kDocWidth, row.data());
            }
            PixelBytes += int64_t(kDocWidth) * kDocHeight * 4;
            // Must match the condition that allocated the relief above. The ten layers add
            // 480,000,000 bytes to PixelBytes and the two reliefs 72,000,000, which makes
            // 552,000,000.
            if (i < 2) {
                TFGEBitmapDataAccess relief(layer->ReliefBitmap(), 0);
                std::vector<uint8_t> rrow(size_t(kDocWidth) * 3, 128);
                for (int y = 0; y < kDocHeight; ++y)
                    relief.WriteRow(0, y, kDocWidth, rrow.data());
                PixelBytes += int64_t(kDocWidth) * kDocHeight * 3;
            }
        }
    }
};

TLargeDocument& Large()
{
    // Built on the first call, so running the row tests alone does not pay for it. It is never
    // deleted, so no destructor runs for it at exit.
    static TLargeDocument* doc = new TLargeDocument;
    return *doc;
}

QString BenchFile(const char* name)
{
    // The static directory lives until the program exits and is then removed with its files; the
    // same name gives the same path on each call.
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

void BM_SaveLargeDocument(benchmark::State& state)
{
    TLargeDocument& large = Large();
    for (auto _ : state) {
        TCVDv5FileWriter writer(BenchFile("large.cvd"), &large.Doc);
        if (!writer.Execute())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * large.PixelBytes);
    // Decimal megabytes, to be set against the 552 MB of raw pixels.
    state.counters["file_MB"] = double(QFile(BenchFile("large.cvd")).size()) / 1e6;
}
// Wall time is used because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_SaveLargeDocument)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_LoadLargeDocument(benchmark::State& state)
{
    TLargeDocument& large = Large();
    {
        // Written before the timed loop; the block ends the writer's life before a reader opens
        // the file.
        TCVDv5FileWriter writer(BenchFile("large.cvd"), &large.Doc);
        writer.Execute();
    }
    for (auto _ : state) {
        TCVDFileReader reader(BenchFile("large.cvd"));
        if (!reader.Load())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader.TakeDocument());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * large.PixelBytes);
}
BENCHMARK(BM_LoadLargeDocument)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// The same pixel bytes, read from the tiles row by row and written raw, and
// read back raw into the tiles: what any file of these pixels costs.
void BM_RawPixelsWriteRead(benchmark::State& state)
{
    TLargeDocument& large = Large();
    const QString path = BenchFile("raw.bin");
    std::vector<uint8_t> row(size_t(kDocWidth) * 4);
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        TFGELayerCollection* layers = large.Doc.Document()->Layers();
        for (int i = 0; i < layers->Count(); ++i) {
            auto* layer = static_cast<TCVLayer*>(layers->GetItem(i));
            // A layer without relief puts a null in the list, which the check below skips.
            for (TFGEBitmap* bitmap : {layer->Bitmap(), layer->HasImpasto() ? layer->ReliefBitmap() : nullptr}) {
                if (!bitmap)
                    continue;
                TFGEBitmapDataAccess access(bitmap, 0);
                const int64_t bytes = int64_t(bitmap->Width()) * bitmap->BytesPerPixel();
                for (int y = 0; y < bitmap->Height(); ++y) {
                    access.ReadRow(0, y, bitmap->Width(), row.data());
                    out.write(reinterpret_cast<const char*>(row.data()), bytes);
                }
            }
        }
        // Closing flushes what QFile still buffers; without it the reader below could miss the end
        // of the file.
        out.close();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        TFGEBitmap target;
        target.SetSize(kDocWidth, kDocHeight, pfRGBA);
        TFGEBitmapDataAccess access(&target, 0);
        const int64_t bytes = int64_t(kDocWidth) * 4;
        int y = 0;
        // Relief rows of 12,000 bytes are read back in 16,000-byte pieces too, since just the
        // amount of data matters. The 552,000,000 bytes make exactly 34,500 pieces, and the loop
        // ends when a read comes back short.
        while (in.read(reinterpret_cast<char*>(row.data()), bytes) == bytes) {
            access.WriteRow(0, y, kDocWidth, row.data());
            // Wraps to the top after 3,000 rows, so one target bitmap takes the data of all
            // layers.
            y = (y + 1) % kDocHeight;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * large.PixelBytes);
}
BENCHMARK(BM_RawPixelsWriteRead)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
