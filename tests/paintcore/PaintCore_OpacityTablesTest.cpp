/*
 * Checks the opacity lookup tables against exact integer arithmetic, and checks when dab
 * rectangles reach the view. The table tests share global tables that are filled once for the
 * suite and then only read. The view tests replace the clock with a counter moved by hand and
 * collect each refresh through ViewUpdateHook. Each of them installs the hook and timer, resets at
 * the down point, sends dabs, flushes at the up point, and finally shuts the updater down and
 * clears the hook.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <vector>

#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_UpdateImageView.h"

namespace {

// num / den rounded exactly, halves to even.
int64_t ExactRound(int64_t num, int64_t den)
{
    int64_t q = num / den, r = num % den;
    // A remainder of exactly half rounds up only when q is odd: 250 / 100 stays 2, while 350 / 100
    // becomes 4. This holds for num of 0 or more and den above 0, as used here.
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

class OpacityTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitOpacityTables(); }
};

}  // namespace

TEST_F(OpacityTables, ProductAndPercentRows)
{
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(j, ProductTable[255][j]);
        EXPECT_EQ(0, ProductTable[0][j]);
        EXPECT_EQ(j, PercentTable[100][j]);
        EXPECT_EQ(j, LightenCurves[0][j]);
        EXPECT_EQ(j, DarkenCurves[0][j]);
        // Above 100 percent the result no longer fits a byte and only its low eight bits remain:
        // 101 gives 257.55, rounded to 258, stored as 2.
        EXPECT_EQ(ExactRound(int64_t(j) * 255, 100) & 0xFF, PercentToByte[j]);
    }
    EXPECT_EQ(128, ProductTable[128][255]);
    EXPECT_EQ(128, PercentTable[50][255]);
    EXPECT_EQ(255, PercentToByte[100]);
    EXPECT_EQ(128, PercentToByte[50]);
    // The exact products are 10.5 and 17.5, and each goes to its even neighbour; 350 is capped at
    // 255.
    EXPECT_EQ(10, Times35Table[3]);
    EXPECT_EQ(18, Times35Table[5]);
    EXPECT_EQ(255, Times35Table[100]);
    EXPECT_FLOAT_EQ(100.0f, PercentFloatTable[255]);
    // This compares row addresses: a percentage above 100 gets the row for 100.
    EXPECT_EQ(GetPercentRow(100), GetPercentRow(200));
    EXPECT_EQ(GetProductRow(7), ProductTable[7]);
}

TEST_F(OpacityTables, ExtendedPrecisionDecidesTheHalfCells)
{
    // The exact values are 28.5, 31.5 and 117.5. Halves to even would give 28, 32 and 118, but
    // 0.15, 0.21 and 1.175 have no exact binary form, so the tables land on the other side.
    EXPECT_EQ(29, PercentTable[15][190]);
    EXPECT_EQ(31, PercentTable[21][150]);
    EXPECT_EQ(117, RatioTable[47][40]);

    int percentDiffs = 0, ratioDiffs = 0;
    for (int p = 0; p <= 100; ++p)
        for (int j = 0; j < 256; ++j)
            percentDiffs += PercentTable[p][j] != ExactRound(int64_t(j) * p, 100);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(0, RatioTable[i][0]);
        for (int j = 1; j < 256; ++j)
            ratioDiffs += RatioTable[i][j] != (ExactRound(int64_t(i) * 100, j) & 0xFF);
    }
    // The counts are pinned so that a change of precision in building the tables shows up, even
    // where the three cells above still match.
    EXPECT_EQ(9, percentDiffs);
    EXPECT_EQ(21, ratioDiffs);
}

TEST_F(OpacityTables, CurvesLightenAndDarken)
{
    for (int i = 1; i < 256; i += 37)
        for (int j = 1; j < 255; j += 13) {
            EXPECT_GE(LightenCurves[i][j], j);
            EXPECT_LE(DarkenCurves[i][j], j);
        }
    // The loop leaves out both ends: even the strongest curves keep 0 and 255 in place.
    EXPECT_EQ(0, LightenCurves[255][0]);
    EXPECT_EQ(255, DarkenCurves[255][255]);
}

namespace {

// A counter the test moves by hand.
class ManualTimer : public TCVPaintCoreCustomTimer {
public:
    explicit ManualTimer(int32_t* now) : now_(now) {}
    void Restart(int32_t value) override { Start = value < 0 ? *now_ : value; }
    int32_t Elapsed() override
    {
        Mark = *now_;
        return Mark - Start;
    }
    // Start moves to the time Elapsed last read, not to the present counter, so Elapsed has to be
    // called first.
    void Commit() override { Start = Mark; }

private:
    int32_t* now_;
};

}  // namespace

TEST(ViewUpdate, ThrottlesRefreshesWithinAStroke)
{
    int32_t now = 100000;
    std::vector<TFGERect> refreshed;
    ViewUpdateHook = [&](const TFGERect& r) { refreshed.push_back(r); };
    InitViewUpdate(std::make_unique<ManualTimer>(&now));

    ResetViewUpdate();  // down point
    UpdateViewForDab({10, 10, 20, 20});
    ASSERT_EQ(1u, refreshed.size());  // the first dab shows at once
    EXPECT_EQ((TFGERect{10, 10, 20, 20}), refreshed[0]);

    now += 30;
    UpdateViewForDab({15, 5, 25, 12});
    EXPECT_EQ(1u, refreshed.size());
    EXPECT_EQ((TFGERect{15, 5, 25, 12}), PendingViewRect());

    now += 40;  // 70 units after the last refresh
    UpdateViewForDab({0, 30, 4, 40});
    ASSERT_EQ(2u, refreshed.size());
    // The held rectangle and the new one are joined: left 0 and bottom 40 come from the new dab,
    // top 5 and right 25 from the held one.
    EXPECT_EQ((TFGERect{0, 5, 25, 40}), refreshed[1]);

    now += 10;
    UpdateViewForDab({50, 50, 60, 60});
    EXPECT_EQ(2u, refreshed.size());
    FlushDirtyRect();  // up point
    ASSERT_EQ(3u, refreshed.size());
    EXPECT_EQ((TFGERect{50, 50, 60, 60}), refreshed[2]);
    FlushDirtyRect();
    EXPECT_EQ(3u, refreshed.size());

    DoneViewUpdate();
    // The hook refers to this test's local vector, so it must not outlive the test.
    ViewUpdateHook = nullptr;
}

// A dab held back by the throttle reaches the view once the interval has
// passed, with no later dab and no up point; not before.
TEST(ViewUpdate, AHeldBackDabIsShownWhenTheIntervalHasPassed)
{
    int32_t now = 5000;
    std::vector<TFGERect> refreshed;
    ViewUpdateHook = [&](const TFGERect& r) { refreshed.push_back(r); };
    InitViewUpdate(std::make_unique<ManualTimer>(&now));
    // Runs the event loop until enough refreshes have arrived or 200 ms of real time have passed.
    // The manual counter stands still meanwhile, so asking for one refresh too many proves that
    // none comes.
    auto pump = [&](std::size_t want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (refreshed.size() < want && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    };

    ResetViewUpdate();
    UpdateViewForDab({10, 10, 20, 20});
    ASSERT_EQ(1u, refreshed.size());
    now += 20;
    UpdateViewForDab({12, 10, 22, 20});
    now += 20;
    UpdateViewForDab({14, 10, 24, 20});
    pump(2);
    EXPECT_EQ(1u, refreshed.size());  // the counter has not reached the interval

    // Brings the counter to exactly one interval after the first refresh, which already counts as
    // passed.
    now += kViewUpdateInterval - 40;
    pump(2);
    ASSERT_EQ(2u, refreshed.size());
    EXPECT_EQ((TFGERect{12, 10, 24, 20}), refreshed[1]);
    EXPECT_TRUE(PendingViewRect().Right <= PendingViewRect().Left);
    // The flush restarted the interval: the next dab is held back again.
    UpdateViewForDab({30, 30, 40, 40});
    EXPECT_EQ(2u, refreshed.size());
    now += kViewUpdateInterval;
    pump(3);
    ASSERT_EQ(3u, refreshed.size());
    EXPECT_EQ((TFGERect{30, 30, 40, 40}), refreshed[2]);
    FlushDirtyRect();
    EXPECT_EQ(3u, refreshed.size());

    // The up point empties what is pending: no refresh comes after it.
    UpdateViewForDab({50, 50, 60, 60});
    FlushDirtyRect();
    ASSERT_EQ(4u, refreshed.size());
    now += kViewUpdateInterval;
    pump(5);
    EXPECT_EQ(4u, refreshed.size());

    DoneViewUpdate();
    ViewUpdateHook = nullptr;
}
