// Selection masks: megabytes per second of combining masks, the time of the
// outline extraction of a large smooth and a noisy mask, and the time of one
// marching-ants step (the drawing it asks the view for) on the noisy outline.
#include <benchmark/benchmark.h>

#include "engine/FGE_Selection.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

std::unique_ptr<TFGEBitmap> NewMask(int w, int h)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->OnInitTile = [](TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); };
    b->SetSize(w, h, pfGray);
    return b;
}

// A filled ellipse touching the mask's sides, with a soft one-pixel edge.
std::unique_ptr<TFGEBitmap> Ellipse(int w, int h)
{
    auto b = NewMask(w, h);
    std::vector<uint8_t> row(size_t(w), 0);
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
            const double d = (1.0 - (dx * dx + dy * dy)) * cx;
            row[size_t(x)] = d >= 1 ? 255 : (d <= 0 ? 0 : uint8_t(d * 255));
        }
        TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w);
    }
    return b;
}

// Every pixel selected or not at random, half of them.
std::unique_ptr<TFGEBitmap> Noise(int w, int h)
{
    auto b = NewMask(w, h);
    std::mt19937 random(1);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (auto& v : row)
            v = uint8_t(random());
        TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w);
    }
    return b;
}

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_CombineMask(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const int size = 2048;
    auto source = Noise(size, size);
    auto dest = Ellipse(size, size);
    for (auto _ : state) {
        TFGEFloatRect bounds;
        CombineMask(dest.get(), source.get(), {0, 0, float(size), float(size)}, bounds, mode, {0, 0, size, size});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size * size);
    state.SetLabel(mode == mcAdd ? "add" : mode == mcSubtract ? "subtract" : "intersect");
}
BENCHMARK(BM_CombineMask)->Arg(mcAdd)->Arg(mcSubtract)->Arg(mcIntersect)->Unit(benchmark::kMillisecond);

void BM_ExtractOutline(benchmark::State& state)
{
    const bool noisy = state.range(0) != 0;
    const int size = noisy ? 1000 : 4000;
    auto mask = noisy ? Noise(size, size) : Ellipse(size, size);
    size_t segments = 0;
    for (auto _ : state) {
        auto outline = ExtractMaskOutline(mask.get(), 128, mask->GetBoundsRect());
        segments = outline.size();
        benchmark::DoNotOptimize(outline.data());
    }
    state.counters["segments"] = double(segments);
    state.SetLabel(noisy ? "noise 1000 x 1000" : "ellipse 4000 x 4000");
}
BENCHMARK(BM_ExtractOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class BenchView : public TFGESelectionView {
public:
    float ViewScale() const override { return 1.0f; }
    float ViewOffsetX() const override { return 0.0f; }
    float ViewOffsetY() const override { return 0.0f; }
    TFGERect ViewImageRect() override { return {0, 0, 1000, 1000}; }
    bool ViewRotatePoint(int32_t&, int32_t&) override { return false; }
    void ViewRepaintRect(const TFGERect& rect) override { Requested = rect; }
    TFGERect Requested;
};

// One ants step on a 1000 x 1000 view full of noise: the tick, then the
// drawing of the ants over the area it asks to repaint.
void BM_AntsTick(benchmark::State& state)
{
    App();
    BenchView view;
    TFGESelection selection;
    selection.SetViewer(&view);
    auto mask = Noise(1000, 1000);
    selection.Combine(mask.get(), {0, 0, 1000, 1000}, mcReplace);
    std::vector<uint32_t> pixels(1000 * 1000);
    const TFGEPixelTarget target{pixels.data(), 1000, {0, 0, 1000, 1000}};
    selection.AntsTimerTick();  // builds the outline once
    for (auto _ : state) {
        selection.AntsTimerTick();
        selection.PaintAnts(view.Requested, target);
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = double(selection.OutlineCount());
}
BENCHMARK(BM_AntsTick)->Unit(benchmark::kMillisecond);

}  // namespace
