// The dab walk alone (dabs laid per path length) and the points queue with
// its hand-over to the main thread (points delivered per second).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "../tests/paintcore/PaintCoreFakeCore.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_PointsHolder.h"

namespace {

// Measures two stages of painting apart from each other. The dab walk runs on a category whose
// PaintDab only counts, so no pixel work enters its time, and the count becomes the dab rate. The
// hand-over benchmark feeds a holder from a second thread and turns this thread's event loop until
// the up callback has run. The input controllers are shared by the whole walk: they are created
// before the first stroke configures them and destroyed after the last.
class CountingCategory : public TCVPaintCoreGenericCategoryEx {
public:
    using TCVPaintCoreGenericCategoryEx::TCVPaintCoreGenericCategoryEx;
    void PaintDab() override { ++Dabs; }
    void AfterDab() override {}
    int64_t Dabs = 0;
};

// A 1000-pixel diagonal path in 10-pixel samples, at the given size.
void BM_DabWalk(benchmark::State& state)
{
    CreateInputControllers();
    FakePaintCore core;
    core.Base.Size = static_cast<uint16_t>(state.range(0));
    // The second argument switches anti-aliasing and the sub-pixel walk together, so {20, 0}
    // against {20, 1} compares both at once.
    core.Base.AntiAlias = static_cast<uint8_t>(state.range(1));
    CountingCategory category(&core);
    category.Register();
    category.WalkFlags = state.range(1) ? kWalkSubPixel : 0;
    int64_t dabs = 0;
    for (auto _ : state) {
        CopyBrushSettings(core.Base, core.Working);
        ConfigureInputControllers(core.Working);
        category.CurrentPoint = TCVPaintCorePoint{};
        category.CurrentPoint.Pressure = 0x10000;
        category.BeginStroke();
        // Cleared after BeginStroke, so a dab laid by BeginStroke itself would stay out of the
        // count.
        category.Dabs = 0;
        for (int i = 1; i <= 100; ++i) {
            CopyBrushSettings(core.Base, core.Working);
            // Coordinates carry 16 fractional bits. A step of 8 across and 6 down is 10 pixels
            // long, so sample 100 lies at (800, 600), 1000 pixels from the origin.
            category.CurrentPoint.X = (i * 8) << 16;
            category.CurrentPoint.Y = (i * 6) << 16;
            category.CurrentPoint.Time = 10;
            category.AddPoint();
        }
        dabs += category.Dabs;
    }
    state.counters["dabs"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    state.counters["path_px"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    DestroyInputControllers();
}
BENCHMARK(BM_DabWalk)->Args({20, 0})->Args({20, 1})->Args({100, 0})->Args({100, 1});

// Points queued from another thread and handed to this one, one at a time.
void BM_PointsHandOver(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    TCVPaintCorePointsHolder holder(false);
    int64_t delivered = 0;
    bool up = false;
    holder.OnDwell = [](TCVPaintCorePoint&, uint8_t& done) { done = 1; };
    // Counts moves alone; the down and up of each pass are not in the points rate.
    holder.OnMove = [&](TCVPaintCorePoint&) { ++delivered; };
    holder.OnUp = [&](TCVPaintCorePoint&) { up = true; };
    constexpr int kPoints = 2000;
    for (auto _ : state) {
        up = false;
        std::thread producer([&] {
            holder.AddDown(0, 0, 1.0f);
            for (int i = 0; i < kPoints; ++i)
                holder.AddMove(i, 0, 1.0f);
            holder.AddUp(0, 0, 1.0f);
        });
        while (!up)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Joined in every pass, since destroying a std::thread that is still joinable ends the
        // program.
        producer.join();
    }
    state.counters["points"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PointsHandOver)->Unit(benchmark::kMillisecond);

}  // namespace
