// Whole-document operations: duplicating every layer of a large document
// (tile sharing, no pixel copies), rendering a layered document into a bitmap
// against the cost of reading its layers once, and converting colour types.
#include <benchmark/benchmark.h>

#include "bench/BenchMemory.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct BenchDocument {
    BenchDocument(int32_t w, int32_t h) : Document(w, h, 72) { Form.Document = &Document; }
    TFGEDocument Document;
    TCVDocumentContext Form;
};

// A document of `layers` BGRA layers of its size; with `distinct` each has
// its own pixels, otherwise all share the first layer's tiles.
std::unique_ptr<BenchDocument> MakeDocument(int32_t w, int32_t h, int layers, bool distinct)
{
    EnsureMemory();
    auto doc = std::make_unique<BenchDocument>(w, h);
    for (int i = 0; i < layers; ++i) {
        AddBitmapLayer(&doc->Form, QString(), w, h, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        TFGEBitmap* bitmap = GetLayer(&doc->Form, i)->Bitmap();
        if (distinct || i == 0)
            FillPattern(bitmap, uint32_t(i * 37));
        else
            ShareAllTiles(GetLayer(&doc->Form, 0)->Bitmap(), bitmap);
    }
    return doc;
}

// Every layer of a 20-layer 5,000 x 5,000 document duplicated, then the copies
// deleted again (outside the timing).
void BM_DuplicateAllLayers(benchmark::State& state)
{
    const auto doc = MakeDocument(5000, 5000, 20, false);
    const int64_t tilesPerLayer = int64_t((5000 + 63) / 64) * ((5000 + 63) / 64);
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            DuplicateLayer(&doc->Form, 2 * i, false);  // each copy lands above its source
        state.PauseTiming();
        for (int i = 20; i > 0; --i)
            DeleteLayer(&doc->Form, 2 * i - 1, false);
        state.ResumeTiming();
    }
    state.counters["tiles/s"] =
        benchmark::Counter(double(tilesPerLayer * 20) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DuplicateAllLayers)->Unit(benchmark::kMillisecond);

constexpr int32_t kRenderWidth = 4000;
constexpr int32_t kRenderHeight = 3000;
constexpr int kRenderLayers = 10;

BenchDocument& RenderDocument()
{
    static std::unique_ptr<BenchDocument> doc = MakeDocument(kRenderWidth, kRenderHeight, kRenderLayers, true);
    return *doc;
}

// A 10-layer 4,000 x 3,000 document composited afresh into a BGRA bitmap.
void BM_RenderDocumentToBitmap(benchmark::State& state)
{
    BenchDocument& doc = RenderDocument();
    TFGEBitmap target;
    target.SetSize(kRenderWidth, kRenderHeight, pfRGBA);
    target.FillRGBA(0);
    // The context has no view projection, so every run composites all
    // layers anew.
    for (auto _ : state)
        RenderImageToBitmap(&doc.Form, &target, kRenderFreshComposite);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderWidth * kRenderHeight);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRenderWidth * kRenderHeight * 4 * kRenderLayers);
}
BENCHMARK(BM_RenderDocumentToBitmap)->Unit(benchmark::kMillisecond);

// The floor: reading every tile of every layer once.
void BM_ReadLayersOnce(benchmark::State& state)
{
    BenchDocument& doc = RenderDocument();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRenderLayers; ++i) {
            TTileManager* tiles = GetLayer(&doc.Form, i)->Bitmap()->TileManager();
            for (int32_t t = 0; t < tiles->Rows * tiles->Columns; ++t) {
                pTile tile = TileManagerGetTile(tiles, t, true, false);
                const auto* words = reinterpret_cast<const uint64_t*>(tile->Data);
                for (uint32_t k = 0; k < tile->Size / 8; ++k)
                    sum += words[k];
                TileUnlock(tile, false);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderWidth * kRenderHeight);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRenderWidth * kRenderHeight * 4 * kRenderLayers);
}
BENCHMARK(BM_ReadLayersOnce)->Unit(benchmark::kMillisecond);

// RGB to BGRA and BGRA to RGB of a 4,000 x 3,000 bitmap, in place.
void BM_ConvertBitmapColorType(benchmark::State& state)
{
    EnsureMemory();
    const uint8_t from = uint8_t(state.range(0)), to = uint8_t(state.range(1));
    TFGEBitmap source;
    source.SetSize(kRenderWidth, kRenderHeight, pfRGBA);
    FillPattern(&source, 5);
    if (from != pfRGBA)
        ConvertBitmapColorType(&source, from);
    for (auto _ : state) {
        state.PauseTiming();
        auto bitmap = std::make_unique<TFGEBitmap>();
        bitmap->SetSize(kRenderWidth, kRenderHeight, from);
        ShareAllTiles(&source, bitmap.get());
        state.ResumeTiming();
        ConvertBitmapColorType(bitmap.get(), to);
        state.PauseTiming();
        bitmap.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderWidth * kRenderHeight);
}
BENCHMARK(BM_ConvertBitmapColorType)->Args({pfRGB, pfRGBA})->Args({pfRGBA, pfRGB})->Args({pfRGBA, pfGray})
    ->Unit(benchmark::kMillisecond);

}  // namespace
