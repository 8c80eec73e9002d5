// Whole strokes through the paint core into a real layer: one stroke per
// brush category, the circular cover dab at several sizes beside
// libmypaint's dab of the same radius, and a long stroke queued through the
// drawing thread.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/paintcore/PaintCoreStrokeFakes.h"
#include "engine/FGE_TileWorkers.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"

#ifdef CORVENNA_BENCH_LIBMYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}
#endif

namespace {

struct Rig {
    Rig(int32_t width, int32_t height)
    {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
        // A 64 x 64 captured tip and stamp sheet.
        presets.Captured.resize(64 * 64);
        for (size_t i = 0; i < presets.Captured.size(); ++i)
            presets.Captured[i] = static_cast<uint8_t>((i * 7) & 255);
        presets.CapturedWidth = presets.CapturedHeight = 64;
        presets.Sheet = {nullptr, 64, 64, 64, 64, 1};
        presets.SheetPixels.assign(64 * 64 * 4, 180);
        SetPaintCorePresets(&presets);
        SetPaintCoreColorSources(&colors);
        core = std::make_unique<TCVPaintCore>();
        window.Layer = layers.Add<TCVLayer>();
        window.Layer->Bitmap()->SetSize(width, height, pfRGBA);
        window.Layer->Bitmap()->FillRGBA(PackARGB(240, 230, 220, 255));
        window.Layer->SetLocation({0.0f, 0.0f, float(width), float(height)});
        window.Width = width;
        window.Height = height;
        InitBrushSettings(settings);
        settings.SizeController = csNone;
        settings.OpacityController = csNone;
    }
    ~Rig()
    {
        core.reset();
        SetPaintCoreColorSources(nullptr);
        SetPaintCorePresets(nullptr);
    }
    static TCVPaintCorePoint Point(uint8_t kind, uint8_t flag, float x, float y)
    {
        TCVPaintCorePoint p;
        p.Kind = kind;
        p.Flag = flag;
        p.X = static_cast<TFixed>(x * 65536.0f);
        p.Y = static_cast<TFixed>(y * 65536.0f);
        p.Pressure = 0x10000;
        p.Time = 5;
        return p;
    }
    void Begin(float x, float y)
    {
        core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
        TCVPaintCorePoint down = Point(pkDown, pfOrdinary, x, y);
        core->PointDown(down);
        TCVPaintCorePoint first = Point(pkMove, pfFirstMove, x, y);
        uint8_t done = 0;
        core->PointDwell(first, done);
        core->PointMove(first);
    }
    void End(float x, float y)
    {
        TCVPaintCorePoint up = Point(pkUp, pfOrdinary, x, y);
        core->PointUp(up);
    }

    FakeStrokePresets presets;
    FakeStrokeColors colors;
    std::unique_ptr<TCVPaintCore> core;
    TFGELayerCollection layers;
    FakeStrokeWindow window;
    TCVBrushSettings settings;
};

const char* const kCategoryNames[] = {"circular", "imagestamp", "captured", "airbrush", "pixel airbrush", "pixel"};

// A 1000-pixel stroke of 101 points at size 50 with the undo backup, per
// category (cover method, soft submethod).
void BM_CategoryStroke(benchmark::State& state)
{
    Rig rig(1200, 200);
    rig.settings.BrushType = static_cast<int32_t>(state.range(0));
    rig.settings.Submethod = 1;
    rig.settings.Size = 50;
    rig.settings.Spacing = 10;
    int64_t dabs = 0;
    for (auto _ : state) {
        rig.Begin(100.0f, 100.0f);
        for (int i = 1; i <= 100; ++i) {
            TCVPaintCorePoint move = Rig::Point(pkMove, pfOrdinary, 100.0f + 10.0f * i, 100.0f + (i % 7));
            rig.core->PointMove(move);
        }
        dabs += rig.core->Category->DabCount;
        rig.End(1100.0f, 100.0f);
    }
    state.SetLabel(kCategoryNames[state.range(0)]);
    state.counters["px/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CategoryStroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Circular cover dabs, anti-aliased, into a 32-bit layer inside one stroke
// (the undo backup and the view refresh included), at the positions the
// libmypaint reference uses. Args: size, submethod (0 flat, 1 soft).
void CircularDabs(benchmark::State& state, int32_t method, int32_t submethod, bool locked, TFGEPixelFormat format)
{
    Rig rig(1024, 1024);
    if (format != pfRGBA) {
        rig.window.Layer->Bitmap()->SetSize(1024, 1024, format);
        rig.window.Layer->Bitmap()->FillRGBA(PackARGB(240, 230, 220, 255));
    }
    if (locked)
        rig.window.Layer->SetLocks(kLayerLockTransparency);
    rig.settings.BrushType = 0;
    rig.settings.Size = static_cast<uint16_t>(state.range(0));
    rig.settings.Method = method;
    rig.settings.Submethod = submethod;
    rig.settings.AntiAlias = 1;
    rig.Begin(300.0f, 512.0f);
    TCVPaintCoreGenericCategory* category = rig.core->Category;
    int64_t dabs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            category->CurrentPoint = Rig::Point(pkMove, pfOrdinary, 300.3f + float((i * 37) % 400), 512.6f);
            if (category->PrepareDab())
                category->PaintDab();
        }
        dabs += 16;
    }
    rig.End(300.0f, 512.0f);
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
}
void CircularCoverDabs(benchmark::State& state)
{
    CircularDabs(state, 0, static_cast<int32_t>(state.range(1)), false, pfRGBA);
    state.SetLabel(state.range(1) ? "soft" : "flat");
}
// On one thread: the paint core's own work only.
void BM_CircularCoverDab(benchmark::State& state)
{
    SetTileWorkerCount(1);
    CircularCoverDabs(state);
    SetTileWorkerCount(0);
}
// Sizes 5, 10, 100, 400 and 500 are the radii 2.5, 5, 50, 200 and 250.
BENCHMARK(BM_CircularCoverDab)
    ->ArgsProduct({{5, 10, 20, 100, 400, 500}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Large dabs with the engine's worker pool on every processor.
void BM_CircularCoverDabAllCores(benchmark::State& state)
{
    SetTileWorkerCount(0);
    CircularCoverDabs(state);
}
BENCHMARK(BM_CircularCoverDabAllCores)->ArgsProduct({{400, 500}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The other methods and layer kinds, one thread. Args: size, case.
struct MethodCase {
    const char* Label;
    int32_t Method;
    int32_t Submethod;
    bool Locked;
    TFGEPixelFormat Format;
};
const MethodCase kMethodCases[] = {
    {"eraser paper", 3, 0, false, pfRGBA},      {"eraser remove", 3, 1, false, pfRGBA},
    {"build-up soft", 2, 1, false, pfRGBA},     {"mild cover soft", 1, 1, false, pfRGBA},
    {"cover grainy soft", 0, 3, false, pfRGBA}, {"cover grainy hard", 0, 5, false, pfRGBA},
    {"cover soft locked", 0, 1, true, pfRGBA},  {"cover soft 3 bytes", 0, 1, false, pfRGB},
    {"smear soft", 4, 1, false, pfRGBA},
};
void BM_CircularMethodDab(benchmark::State& state)
{
    const MethodCase& c = kMethodCases[state.range(1)];
    SetTileWorkerCount(1);
    CircularDabs(state, c.Method, c.Submethod, c.Locked, c.Format);
    SetTileWorkerCount(0);
    state.SetLabel(c.Label);
}
BENCHMARK(BM_CircularMethodDab)
    ->ArgsProduct({{5, 10, 100, 400, 500}, benchmark::CreateDenseRange(0, std::size(kMethodCases) - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

#ifdef CORVENNA_BENCH_LIBMYPAINT
// libmypaint's dabs of radius size / 2 at the positions the paint core's
// benchmarks use, in rounds of 16 inside one atomic update.
void LibMyPaintDabs(benchmark::State& state, float hardness, float alphaEraser, float lockAlpha)
{
    const float radius = static_cast<float>(state.range(0)) / 2.0f;
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(1024, 1024);
    MyPaintSurface* surface = reinterpret_cast<MyPaintSurface*>(fixed);
    int64_t dabs = 0;
    for (auto _ : state) {
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < 16; ++i) {
            const float x = 300.3f + static_cast<float>((i * 37) % 400);
            mypaint_surface_draw_dab(surface, x, 512.6f, radius, 0.2f, 0.4f, 0.8f, 1.0f, hardness, alphaEraser,
                                     1.0f, 0.0f, lockAlpha, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        dabs += 16;
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    mypaint_surface_unref(surface);
}

// Hardness 1 for a flat dab, 0.5 for a soft one. Args: size, soft.
void BM_LibMyPaintCoverDab(benchmark::State& state)
{
    LibMyPaintDabs(state, state.range(1) ? 0.5f : 1.0f, 1.0f, 0.0f);
    state.SetLabel(state.range(1) ? "soft" : "flat");
}
BENCHMARK(BM_LibMyPaintCoverDab)->ArgsProduct({{5, 10, 20, 100, 400, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A soft dab erasing (alpha eraser 0) and with the alpha locked, the
// references of the eraser and of a transparency-locked layer. Args: size,
// 0 eraser / 1 alpha locked.
void BM_LibMyPaintEraseOrLockDab(benchmark::State& state)
{
    const bool lock = state.range(1) != 0;
    LibMyPaintDabs(state, 0.5f, lock ? 1.0f : 0.0f, lock ? 1.0f : 0.0f);
    state.SetLabel(lock ? "alpha locked" : "eraser");
}
BENCHMARK(BM_LibMyPaintEraseOrLockDab)->ArgsProduct({{5, 10, 100, 400, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);
#endif

// A 2000-point stroke, samples 1 pixel apart, queued to the points holder
// and painted as the drawing thread hands the points over. Arg: size.
void BM_QueuedStroke(benchmark::State& state)
{
    Rig rig(2200, 400);
    rig.settings.BrushType = 0;
    rig.settings.Submethod = 1;
    rig.settings.Size = static_cast<uint16_t>(state.range(0));
    constexpr int kPoints = 2000;
    for (auto _ : state) {
        rig.core->BeginStroke(&rig.window, QStringLiteral("Pinselstrich"), 3, rig.settings);
        const int before = rig.window.PaletteUpdates;
        TCVPaintCorePointsHolder& holder = *rig.core->PointsHolder;
        std::thread producer([&] {
            holder.AddDown(100, 200, 1.0f);
            holder.AddFirstMove(100, 200, 1.0f);
            for (int i = 1; i < kPoints; ++i)
                holder.AddMove(100 + i, 200 + (i / 50) % 5, 1.0f);
            holder.AddUp(100 + kPoints - 1, 200, 1.0f);
        });
        while (rig.window.PaletteUpdates == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        producer.join();
    }
    state.counters["points/s"] =
        benchmark::Counter(static_cast<double>(kPoints) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueuedStroke)->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
