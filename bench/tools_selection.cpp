// The selection tools on 4000 x 4000: a feathered rectangle's mask (inset,
// drawn, BlurMask at radius 20) combined into a full-size selection, and a
// magic-wand click with AllLayers, which composes 20 layers on white before
// the flood fill. Memory stays modest: each layer holds one 1500 x 1500
// square, the rest of its tiles empty.
#include <benchmark/benchmark.h>

#include "BenchApplication.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "tools/MagicWandSelectionTool.h"
#include "tools/ShapeSelectionTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolShellLink.h"

#include <QWidget>

#include <memory>

namespace {

constexpr int32_t kSide = 4000;

void BM_ShapeMaskBlurCombine(benchmark::State& state)
{
    BenchApplication();
    TFGESelection selection;
    TCVShapeSelectionToolEvent options;
    options.Feather = 10; // inset 15, BlurMask radius 20
    options.Mode = 1;
    for (auto _ : state) {
        state.PauseTiming();
        selection.Clear();
        selection.SetMaskSize(kSide, kSide, 0, 0);
        state.ResumeTiming();
        std::unique_ptr<TFGEBitmap> mask = MakeShapeSelectionMask(kSide, kSide, options);
        selection.Combine(mask.get(), {0, 0, kSide, kSide}, options.Mode);
        benchmark::DoNotOptimize(selection.Mask());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_ShapeMaskBlurCombine)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document window with a view on a 20-layer document.
struct TWandWindow : TCVDocumentWindow
{
    TFGEDocument Doc {kSide, kSide, 72};
    TCVDocumentContext Context;
    QWidget Form;
    TFGERotableImageViewer* View = nullptr;

    TWandWindow()
    {
        Context.Document = &Doc;
        for (int32_t i = 0; i < 20; ++i) {
            AddBitmapLayer(&Context, QString(), kSide, kSide, pfRGBA, 0, -1, 255, 0, bmBlend, false);
            TCVLayer* layer = GetActiveLayer(&Context);
            const int32_t x = (i * 123) % (kSide - 1500), y = (i * 257) % (kSide - 1500);
            FillMapRectColor(layer->Bitmap(), x, y, x + 1500, y + 1500, 0xFF000000u | uint32_t(i * 0x0A0B0C));
        }
        View = new TFGERotableImageViewer(&Form);
        ToolShellLink.DocumentContext = [this](TCVDocumentWindow*) { return &Context; };
    }
    ~TWandWindow() override { ToolShellLink.DocumentContext = nullptr; }
    TFGERotableImageViewer* Viewer() override { return View; }
    TFGEDocument* Document() override { return &Doc; }
    bool Closing() const override { return false; }
    void ViewerMouseDown(const TCVToolInput&) override {}
    void ViewerMouseMove(const TCVToolInput&) override {}
    void ViewerMouseUp(const TCVToolInput&) override {}
    void RefreshStatus() override {}
};

void BM_MagicWandAllLayers(benchmark::State& state)
{
    BenchApplication();
    TWandWindow window;
    TCVMagicWandSelectionToolEvent options;
    options.AllLayers = 1;
    options.Continuous = uint8_t(state.range(0));
    options.Tolerance = 10;
    for (auto _ : state) {
        TFGERect rect;
        // A click on the white between the squares.
        std::unique_ptr<TFGEBitmap> mask = MagicWandAreaMask(&window, kSide - 10, 10, options, rect);
        benchmark::DoNotOptimize(mask.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_MagicWandAllLayers)->Arg(1)->Arg(0)->ArgNames({"continuous"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
