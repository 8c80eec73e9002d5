// Document thumbnails: putting a buffer over the transparency checkerboard
// (all transparent against all opaque), and whole thumbnails of large
// documents as the navigator rebuilds them and the writers ask for them.
#include <benchmark/benchmark.h>

#include "bench/BenchMemory.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Document.h"
#include "operations/PaintFormHelper.h"
#include "palettes/PreviewPaletteFrameUnit.h"

#include <memory>

namespace {

// Times the two halves of showing a document in small: laying a buffer over the checkerboard, and
// producing a whole thumbnail from a layered document. The first refills its buffer before every
// pass, because the blend works in place. The second builds one patterned document per size and
// keeps it across calls, so the navigator and writer variants read the same pixels. Both set up
// the blend lookup tables first.
void BM_BlendOverCheckerboard(benchmark::State& state)
{
    InitBlendLookupTables();
    const bool opaque = state.range(0) != 0;
    TFGEBackBuffer buffer(true);
    buffer.SetSize(2048, 2048, pfRGBA);
    for (auto _ : state) {
        // Without the refill a second pass would blend over its own result instead of transparent
        // pixels. The pause keeps the fill out of the time.
        state.PauseTiming();
        buffer.Clear(opaque ? 0xFF336699u : 0x00336699u);
        state.ResumeTiming();
        BlendOverCheckerboard(&buffer, 2, 0);
        benchmark::DoNotOptimize(buffer.Pixels());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(2048.0 * 2048.0 * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendOverCheckerboard)->Arg(0)->Arg(1)->ArgNames({"opaque"})->Unit(benchmark::kMillisecond);

struct BenchDocument
{
    BenchDocument(int32_t w, int32_t h) : Document(w, h, 72)
    {
        // Points into this same object, so a BenchDocument must stay where it was built; the
        // unique_ptr below moves only the pointer.
        Form.Document = &Document;
        AddBitmapLayer(&Form, QString(), w, h, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        FillPattern(GetLayer(&Form, 0)->Bitmap(), 7);
    }
    TFGEDocument Document;
    TCVDocumentContext Form;
};

// The navigator's rebuild (a 200 x 150 preview) and the 128-pixel preview of
// the document writers, of a 4,000 x 3,000 and a 16,000 x 16,000 document.
void BM_DocumentThumbnail(benchmark::State& state)
{
    EnsureMemory();
    InitBlendLookupTables();
    const int32_t w = int32_t(state.range(0));
    const int32_t h = int32_t(state.range(1));
    const bool writer = state.range(2) != 0;
    // Static, because the benchmark library may call this function several times for one set of
    // arguments; the document is rebuilt only when the size changes.
    static std::unique_ptr<BenchDocument> doc;
    if (!doc || doc->Document.Width() != w || doc->Document.Height() != h) {
        // Frees the old document first; otherwise make_unique would build the new one while the
        // old still held its memory.
        doc.reset();
        doc = std::make_unique<BenchDocument>(w, h);
    }
    int32_t tw = 0, th = 0;
    if (writer) {
        // Scales the longer side to 128, multiplying before the integer division: 4000 x 3000
        // gives 128 x 96, while 128 / 4000 on its own would be 0.
        const int32_t longer = std::max(w, h);
        tw = w * 128 / longer;
        th = h * 128 / longer;
    } else {
        const float r = PreviewThumbnailFactor(200, 150, w, h, false);
        // A factor of 0.05 would turn 4000 x 3000 into 200 x 150. The lower limit of 2 keeps a
        // very narrow document from rounding to an empty thumbnail.
        tw = std::max(2, int32_t(std::nearbyint(float(w) * r)));
        th = std::max(2, int32_t(std::nearbyint(float(h) * r)));
    }
    for (auto _ : state) {
        auto thumbnail = CreateDocumentThumbnail(&doc->Form, tw, th, writer ? 0xFFFFFFFFu : 0u, false);
        benchmark::DoNotOptimize(thumbnail.get());
    }
    state.SetLabel(std::to_string(tw) + " x " + std::to_string(th));
}
BENCHMARK(BM_DocumentThumbnail)
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Args({16000, 16000, 0})
    ->Args({16000, 16000, 1})
    ->ArgNames({"w", "h", "writer"})
    ->Unit(benchmark::kMillisecond);

} // namespace
