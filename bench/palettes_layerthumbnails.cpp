// The layer palette's thumbnails: one layer's thumbnail at the three preview
// sizes for square documents of 2k, 8k and 16k pixels (the layer painted over
// a 2k square, the rest of it empty tiles), and a full thumbnail rebuild of
// the palette for a 20-layer 4k document.

#include "bench/BenchApplication.h"
#include "CVControls/CVLayerSelector.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "palettes/LayerPaletteFrameUnit.h"

#include <benchmark/benchmark.h>

namespace {

// Just enough of a document window for the palette to read the stack.
class TBenchWindow : public TCVDocumentWindowAccess
{
public:
    // The answers are null, zero or default, and the setters drop what they get: a document id
    // written through SetDocumentId still reads back as 0. The layer stack reaches the palette
    // through the context handed over beside this window.
    TCVDocumentViewAccess* DocumentViewer() override { return nullptr; }
    TCVUndoRedoManager* UndoManager() override { return nullptr; }
    TCVSelectionHolder* SelectionHolder() override { return nullptr; }
    int32_t GetGuideCount() override { return 0; }
    uint8_t GetGuideKind(int32_t) override { return 0; }
    int32_t GetGuidePosition(int32_t) override { return 0; }
    void SetGuideKind(int32_t, uint8_t) override {}
    void SetGuidePosition(int32_t, int32_t) override {}
    void AddGuide(int32_t, uint8_t) override {}
    void ClearGuides() override {}
    void DeleteLastGuide() override {}
    uint8_t ChangeFlags() override { return 0; }
    void SetChangeFlags(uint8_t) override {}
    TCVPaperColor PaperColor() override { return {}; }
    void SetPaperColor(const TCVPaperColor&) override {}
    int32_t DocumentId() override { return 0; }
    void SetDocumentId(int32_t) override {}
    int32_t LayerNameCounter() override { return 0; }
    void SetLayerNameCounter(int32_t) override {}
    int32_t GroupNameCounter() override { return 0; }
    void SetGroupNameCounter(int32_t) override {}
};

// Context points at the Document member of the same object, so a copied or moved TDocument would
// still refer to the old one.
struct TDocument {
    TFGEDocument Document;
    TCVDocumentContext Context;

    TDocument(int32_t side, int32_t layers) : Document(side, side, 72)
    {
        InitBlendRoutines();
        Context.Document = &Document;
        // Limits the painted part to 2048 pixels a side: a 16384 document has 1/64 of its area
        // painted, a 2048 one is filled whole.
        const int32_t painted = std::min(side, 2048);
        for (int32_t i = 0; i < layers; ++i) {
            AddBitmapLayer(&Context, QString(), side, side, pfRGBA, 0, -1, 255, 0, bmBlend, false);
            // Paints the layer just added, which has to be the active one here. Each layer gets
            // its own colour under the fixed top byte 0x80: layer 19 adds 0xBED1E4, which stays
            // within the lower three bytes. From layer 26 on the product would spill into the top
            // byte.
            FillMapRect(GetActiveLayer(&Context)->Bitmap(), 0, 0, painted - 1, painted - 1,
                        0x80000000u | uint32_t(i * 0x0A0B0C));
        }
    }
};

void BM_LayerThumbnail(benchmark::State& state)
{
    BenchApplication();
    TDocument doc(int32_t(state.range(0)), 1);
    const int32_t size = SelectorThumbnailSize(int32_t(state.range(1)));
    QImage target(size, size, QImage::Format_ARGB32);
    TCVLayer* layer = GetLayer(&doc.Context, 0);
    for (auto _ : state) {
        BuildLayerThumbnail(doc.Document.Width(), doc.Document.Height(), layer, target, TCVCheckerboard{});
        benchmark::DoNotOptimize(target.constBits());
    }
    // A plain value, not a rate: the thumbnail side in pixels that the preview step 0, 1 or 2
    // stands for.
    state.counters["thumb"] = size;
}
BENCHMARK(BM_LayerThumbnail)
    ->ArgsProduct({{2048, 8192, 16384}, {0, 1, 2}})
    ->ArgNames({"side", "preview"})
    ->Unit(benchmark::kMicrosecond);

void BM_PaletteRebuild20Layers4k(benchmark::State& state)
{
    BenchApplication();
    TDocument doc(4096, 20);
    TBenchWindow window;
    // The callback holds references to the local window and document, so it must not outlive this
    // function; the reset at the end takes it out of the global services again.
    LayerPaletteServices.ActiveDocument = [&] { return TLayerPaletteDocument{&window, &doc.Context}; };
    TLayerPaletteFrame frame;
    // Attached ahead of the loop, so the work of attaching is not timed, only the answer to
    // DocumentChanged.
    frame.AttachActiveDocument();
    for (auto _ : state)
        frame.DocumentChanged(1);
    // Shows in the report how many thumbnails the selector holds after the rebuilds, to be
    // compared with the 20 layers.
    state.counters["thumbnails"] = double(frame.LayerSelector()->Thumbnails().size());
    frame.DetachDocument();
    LayerPaletteServices = {};
}
BENCHMARK(BM_PaletteRebuild20Layers4k)->Unit(benchmark::kMillisecond);

} // namespace
