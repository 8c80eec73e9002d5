// Rebuilding the rows of the layer selector for a 200-layer document (every
// tenth layer a group holding the nine below it), and the thumbnails with a
// plain fill as the owner's preview.

#include "bench/BenchApplication.h"
#include "CVControls/CVLayerSelector.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "operations/PaintFormHelper.h"

#include <benchmark/benchmark.h>

namespace {

// Fills a document with layers and connects a selector to it through callbacks that look layers up
// by index; the two benchmarks then time UpdateList with 2 and with 1 on that fixture.
struct Fixture {
    // Declared first so the application exists before the selector widget is constructed; members
    // are destroyed in reverse, so the selector goes before the context and document its callbacks
    // use.
    QApplication& app = BenchApplication();
    TFGEDocument document{256, 256, 72};
    TCVDocumentContext form;
    TCVLayerSelector selector;

    Fixture()
    {
        form.Document = &document;
        for (int i = 0; i < 200; ++i) {
            // True for i = 9, 19, up to 199, giving 20 groups and 180 bitmap layers.
            if (i % 10 == 9)
                AddGroupLayer(&form, QString(), -1, 0, false);
            else
                AddBitmapLayer(&form, QString(), 64, 64, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        }
        SetActiveLayerIndex(&form, 100);
        selector.resize(240, 400);
        // Capturing this ties the callbacks to this object's address, so a fixture must not be
        // copied or moved.
        selector.OnListViewMeasureItem = [this](QObject*, int32_t& count) { count = GetLayerCount(&form); };
        selector.OnListViewBuildItem = [this](int32_t i, bool& skip, QString& caption, void*& data, bool& active) {
            TCVLayer* layer = GetLayer(&form, i);
            skip = false;
            caption = layer->Name();
            data = layer;
            active = i == GetActiveLayerIndex(&form);
        };
        selector.OnListViewBuildPreview = [](QObject*, int32_t i, QImage& preview, bool& handled, bool&) {
            // The hue wraps to stay below 360: row 52 gives 364, hence 4.
            preview.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
            handled = true;
        };
    }
};

void BM_RebuildRows200(benchmark::State& state)
{
    // Built before the loop, so its setup is not timed.
    Fixture f;
    for (auto _ : state)
        f.selector.UpdateList(2);
    state.counters["rows"] = f.selector.GetCount();
}
BENCHMARK(BM_RebuildRows200)->Unit(benchmark::kMillisecond);

void BM_RebuildThumbnails200(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        f.selector.UpdateList(1);
}
BENCHMARK(BM_RebuildThumbnails200)->Unit(benchmark::kMillisecond);

} // namespace
