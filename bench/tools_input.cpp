// Pointer input and the brush outline on a 1280 x 800 view.
//
// Dispatch: what one pointer sample costs on its way from the device to the
// window's handler (filter, screen-to-view-to-image transform, calibration
// lookup, stroke notification and the hand-over for recording); the window's
// handlers do nothing, so the tool's own work is left out. items_per_second
// is the sustained sample rate.
//
// Outline: building the outline of a round tip of 20, 100 and 500 pixels at
// view scales 0.25, 1, 4 and 16, and moving it once (hide at the old point,
// show at the new one, paint the covered area clipped to the view).

#include "bench/BenchApplication.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A document window whose handlers do nothing: the tool's work is not timed.
struct BenchWindow : TCVDocumentWindow
{
    QApplication& app = BenchApplication();
    TFGEDocument Doc {3000, 2000, 72};
    QWidget Form;
    TFGERotableImageViewer* View;

    BenchWindow(float scale, int32_t rotation)
    {
        View = new TFGERotableImageViewer(&Form);
        Form.resize(1280, 800);
        View->setGeometry(0, 0, 1280, 800);
        View->SetBarSize(-1);
        View->SetDocument(&Doc);
        View->SetScale(scale);
        View->SetRotation(rotation);
        ViewerCenterImage(View);
        Form.show();
        QApplication::processEvents();
        View->Repaint();
    }
    TFGERotableImageViewer* Viewer() override { return View; }
    TFGEDocument* Document() override { return &Doc; }
    bool Closing() const override { return false; }
    void ViewerMouseDown(const TCVToolInput&) override {}
    void ViewerMouseMove(const TCVToolInput& input) override { benchmark::DoNotOptimize(input.ImageX); }
    void ViewerMouseUp(const TCVToolInput&) override {}
    void RefreshStatus() override {}
};

struct Dispatch
{
    BenchWindow Window;
    TCVToolManager Tools;
    TCVInputControllerManager Input;
    TCVPointerEventSample Captured;

    Dispatch(float scale, int32_t rotation) : Window(scale, rotation)
    {
        ToolManager = &Tools;
        Tools.CreateTools();
        InputControllerManager = &Input;
        Input.CreateDevices();
        Input.CapturePointerEvent = [this](const TCVPointerEventSample& sample) { Captured = sample; };
        Input.SetActiveForm(&Window);
    }
    ~Dispatch()
    {
        Input.ClearActiveForm();
        InputControllerManager = nullptr;
        ToolManager = nullptr;
    }
    // Every timed sample must have gone the whole way.
    void Check(benchmark::State& state) const
    {
        if (Captured.Tool != tiBrush)
            state.SkipWithError("no sample reached the recording hand-over");
    }
    TCVInputSample Sample(uint8_t action, int32_t i) const
    {
        const QPoint origin = Window.View->mapToGlobal(QPoint(0, 0));
        TCVInputSample s;
        s.DeviceIndex = 0;
        s.Action = action;
        s.ScreenX = origin.x() + 40 + (i * 7) % 1200;
        s.ScreenY = origin.y() + 40 + (i * 3) % 720;
        s.RawPressure = 100;
        s.Target = Window.View;
        return s;
    }
};

// Scale in 1/100 and rotation in degrees.
float ScaleArg(const benchmark::State& state) { return float(state.range(0)) / 100.0f; }

// Moves with the button held: the path of a stroke.
void BM_DispatchDrag(benchmark::State& state)
{
    Dispatch d(ScaleArg(state), int32_t(state.range(1)));
    d.Input.FromMouse(d.Sample(saPress, 0));
    int32_t i = 1;
    for (auto _ : state)
        d.Input.FromMouse(d.Sample(saMove, i++));
    d.Input.FromMouse(d.Sample(saRelease, i));
    d.Check(state);
    state.SetItemsProcessed(state.iterations());
}

// Moves without a button: each sample is first checked to be over the view.
void BM_DispatchHover(benchmark::State& state)
{
    Dispatch d(ScaleArg(state), int32_t(state.range(1)));
    int32_t i = 0;
    for (auto _ : state)
        d.Input.FromMouse(d.Sample(saMove, i++));
    d.Check(state);
    state.SetItemsProcessed(state.iterations());
}

// Whole strokes of a press, 1000 moves and a release.
void BM_DispatchStroke(benchmark::State& state)
{
    Dispatch d(ScaleArg(state), int32_t(state.range(1)));
    for (auto _ : state) {
        d.Input.FromMouse(d.Sample(saPress, 0));
        for (int32_t i = 1; i <= 1000; ++i)
            d.Input.FromMouse(d.Sample(saMove, i));
        d.Input.FromMouse(d.Sample(saRelease, 1001));
    }
    d.Check(state);
    state.SetItemsProcessed(state.iterations() * 1002);
}

// A round tip with a soft rim one pixel wide.
TCVBrushTip RoundTip(int32_t size)
{
    TCVBrushTip tip;
    tip.Width = tip.Height = size;
    tip.BytesPerPixel = 1;
    tip.Pixels.resize(size_t(size) * size_t(size));
    const double r = size / 2.0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            tip.Pixels[size_t(y) * size_t(size) + size_t(x)] = uint8_t(std::clamp((r - d) * 255.0, 0.0, 255.0));
        }
    tip.Ready = 1;
    return tip;
}

struct Outline
{
    BenchWindow Window;
    TCVBrushTip Tip;
    TCVBrushToolCursorManager Manager;
    QImage Target {1280, 800, QImage::Format_ARGB32_Premultiplied};

    Outline(int32_t size, float scale, int32_t rotation) : Window(scale, rotation), Tip(RoundTip(size))
    {
        TCVBrushToolCursorManager::CurrentTip = [this] { return &Tip; };
        TCVBrushToolCursorManager::CurrentBrushSize = [size] { return size; };
        // The first show takes the view's scale and builds the outline.
        Manager.Show(&Window, 640, 400);
        Manager.Hide(&Window);
    }
    ~Outline()
    {
        TCVBrushToolCursorManager::CurrentTip = nullptr;
        TCVBrushToolCursorManager::CurrentBrushSize = nullptr;
    }
    // Paints the view's pixels the outline covers, clipped to the view.
    void Paint()
    {
        const std::vector<QPoint>& pixels = Manager.DrawnPixels();
        if (pixels.empty())
            return;
        QRect area(pixels.front(), QSize(1, 1));
        for (const QPoint& p : pixels)
            area |= QRect(p, QSize(1, 1));
        area &= Window.View->rect();
        if (!area.isEmpty())
            Window.View->render(&Target, area.topLeft(), QRegion(area), QWidget::DrawChildren);
    }
};

void BM_OutlineBuild(benchmark::State& state)
{
    Outline o(int32_t(state.range(0)), float(state.range(1)) / 100.0f, 0);
    for (auto _ : state) {
        o.Manager.BuildOutline(&o.Tip);
        benchmark::DoNotOptimize(o.Manager.OutlinePoints().data());
    }
    if (o.Manager.OutlinePoints().empty())
        state.SkipWithError("the tip gave no outline");
    state.counters["points"] = double(o.Manager.OutlinePoints().size());
}

void OutlineMove(benchmark::State& state, int32_t rotation)
{
    Outline o(int32_t(state.range(0)), float(state.range(1)) / 100.0f, rotation);
    int32_t i = 0;
    for (auto _ : state) {
        o.Manager.Show(&o.Window, 600 + (i & 63), 380 + (i & 31));
        o.Paint();
        o.Manager.Hide(&o.Window);
        ++i;
    }
    if (o.Manager.OutlinePoints().empty())
        state.SkipWithError("the tip gave no outline");
    state.counters["points"] = double(o.Manager.OutlinePoints().size());
}

void BM_OutlineMove(benchmark::State& state) { OutlineMove(state, 0); }
void BM_OutlineMoveRotated30(benchmark::State& state) { OutlineMove(state, 30); }

// Tip sizes by view scales in 1/100.
void TipsAndScales(benchmark::internal::Benchmark* b)
{
    for (int64_t size : {20, 100, 500})
        for (int64_t scale : {25, 100, 400, 1600})
            b->Args({size, scale});
}

// Scale in 1/100, rotation in degrees.
#define VIEWS Args({100, 0})->Args({50, 33})

} // namespace

BENCHMARK(BM_DispatchDrag)->VIEWS;
BENCHMARK(BM_DispatchHover)->VIEWS;
BENCHMARK(BM_DispatchStroke)->VIEWS->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineBuild)->Apply(TipsAndScales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineMove)->Apply(TipsAndScales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineMoveRotated30)->Apply(TipsAndScales)->Unit(benchmark::kMicrosecond);
