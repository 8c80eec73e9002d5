// Merging and flattening layers (megapixels of the document a second, on one
// tile worker and on several), and the clipboard's exchange with other
// programs: exporting a 2,000 x 2,000 BGRA area with relief data (composite
// over the paper, relief shading, hand-over to the system clipboard) and
// importing a 4,096 x 4,096 PNG (size check, decoding, engine bitmap).
#include <benchmark/benchmark.h>

#include "bench/BenchApplication.h"
#include "bench/BenchMemory.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_TileWorkers.h"
#include "engine/FGE_Utils.h"
#include "files/ClipboardManager.h"
#include "files/VCLBitmap.h"
#include "operations/LayerMergeLib.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kSide = 2048;

// Layers whose pixels are made once; every document shares their tiles.
struct SourceLayers {
    // Memory and blend routines are set up before the first bitmap is made. The pattern seeds are
    // 0, 37 and 74, so the three bitmaps differ.
    SourceLayers()
    {
        EnsureMemory();
        InitBlendRoutines();
        for (uint32_t i = 0; i < 3; ++i) {
            auto bitmap = std::make_unique<TFGEBitmap>();
            bitmap->SetSize(kSide, kSide, pfRGBA);
            FillPattern(bitmap.get(), i * 37);
            Bitmaps.push_back(std::move(bitmap));
        }
    }
    std::vector<std::unique_ptr<TFGEBitmap>> Bitmaps;
};

SourceLayers& Sources()
{
    // Built on the first call and kept until the program ends, so later benchmarks reuse the same
    // pixels.
    static SourceLayers sources;
    return sources;
}

struct BenchDocument {
    // Form keeps a pointer to the Document member of the same object. A copied or moved
    // BenchDocument would still point at the old one, which is why it is handed around by
    // unique_ptr. Document is declared first and therefore outlives Form on destruction.
    BenchDocument() : Document(kSide, kSide, 72) { Form.Document = &Document; }
    TFGEDocument Document;
    TCVDocumentContext Form;
};

// A white background and `layers` BGRA layers sharing the source tiles.
std::unique_ptr<BenchDocument> MakeDocument(int layers)
{
    auto doc = std::make_unique<BenchDocument>();
    AddBackgroundLayer(&doc->Form, QStringLiteral("Hintergrund"), 0xFFFFFF);
    for (int i = 0; i < layers; ++i) {
        AddBitmapLayer(&doc->Form, QString(), kSide, kSide, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        // Relies on AddBitmapLayer having made the new layer the active one. The sources repeat
        // after three layers: a fourth would get bitmap 0 again.
        GetActiveLayer(&doc->Form)->Bitmap()->Assign(Sources().Bitmaps[size_t(i) % 3].get());
    }
    return doc;
}

// Times the operation on fresh documents of `layers` layers over the
// background, counting the document's megapixels.
template <typename Operation>
void TimeOnFreshDocuments(benchmark::State& state, int layers, Operation&& operation)
{
    // Makes the source pixels before the loop, so their cost does not reach the first run.
    Sources();
    // The benchmark's first argument is the worker count, so each benchmark that uses this helper
    // must be registered with one.
    SetTileWorkerCount(int32_t(state.range(0)));
    for (auto _ : state) {
        // The operation changes its document, so every run needs a new one; creating and freeing
        // it are kept out of the timing.
        state.PauseTiming();
        auto doc = MakeDocument(layers);
        state.ResumeTiming();
        operation(&doc->Form);
        benchmark::DoNotOptimize(GetLayerCount(&doc->Form));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // Counts the document's area once, whatever the number of layers: 2048 x 2048 is about 4.19
    // Mpx a run.
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_MergeLayerDown(benchmark::State& state)
{
    // The background has index 0 and the two added layers 1 and 2, so this merges the topmost
    // layer into the one below it.
    TimeOnFreshDocuments(state, 2, [](TCVDocumentContext* form) { MergeLayerDown(form, 2); });
}
BENCHMARK(BM_MergeLayerDown)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlattenImage(benchmark::State& state)
{
    TimeOnFreshDocuments(state, 3, [](TCVDocumentContext* form) { FlattenImage(form, 0xFFFFFF); });
}
BENCHMARK(BM_FlattenImage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportClipboard2000WithRelief(benchmark::State& state)
{
    // Qt's clipboard needs a running QGuiApplication, so this comes first.
    BenchApplication();
    EnsureMemory();
    TFGEBitmap colour, relief;
    colour.SetSize(2000, 2000, pfRGBA);
    FillPattern(&colour, 5);
    relief.SetSize(2000, 2000, pfRelief);
    std::vector<uint8_t> row(size_t(2000) * 3);
    for (int y = 0; y < 2000; ++y) {
        // Three bytes a pixel. The first two wrap modulo 256: x = 100, y = 10 gives 710, stored as
        // 198, and -50, stored as 206. The third stays at 255.
        for (int x = 0; x < 2000; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 7 + y);
            row[size_t(x) * 3 + 1] = uint8_t(y * 5 - x);
            row[size_t(x) * 3 + 2] = 255;
        }
        // The right and bottom bounds are inclusive, so 1999 is the last column and y to y is a
        // single row. The last argument is the row length in bytes.
        TileManagerWriteRect(relief.TileManager(), 0, y, 1999, y, row.data(), 2000 * 3);
    }
    TFGEImpasto lighting;
    // ApplyRelief works on the bitmap itself, so each run starts again from the colour bitmap;
    // otherwise the shading would pile up.
    for (auto _ : state) {
        TCVVCLBitmap bitmap;
        bitmap.FromEngineBitmap(&colour, TCVPaperColor{});
        bitmap.ApplyRelief(&relief, &lighting);
        QGuiApplication::clipboard()->setImage(bitmap.Image());
        benchmark::DoNotOptimize(bitmap.Width());
    }
}
BENCHMARK(BM_ExportClipboard2000WithRelief)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportClipboard4k(benchmark::State& state)
{
    BenchApplication();
    EnsureMemory();
    QImage image(4096, 4096, QImage::Format_RGB32);
    for (int y = 0; y < 4096; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // The masks keep each channel in one byte: x = 300, y = 5 gives red 44, green 5 and blue
        // 41.
        for (int x = 0; x < 4096; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded once, outside the timing. For PNG, Qt reads the quality as compression effort, so 90
    // asks for little compression; the pixels stay lossless.
    image.save(&buffer, "PNG", 90);
    for (auto _ : state) {
        TCVVCLBitmap bitmap;
        if (DecodeClipboardImage(png, "png", bitmap) != TCVClipboardImageResult::Ok) {
            // SkipWithError only marks the benchmark as failed and does not leave the loop, so the
            // break is needed.
            state.SkipWithError("decoding failed");
            break;
        }
        TFGEBitmap engine;
        // The conversion, and the freeing of both bitmaps at the end of the run, are part of the
        // measured time.
        bitmap.ToEngineBitmap(&engine);
        benchmark::DoNotOptimize(engine.Width());
    }
}
BENCHMARK(BM_ImportClipboard4k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
