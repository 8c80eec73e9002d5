#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "foundation/ThreadTopLevel.h"
#include "paintcore/PaintCore_PointsHolder.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace {

struct Delivery {
    char Event;  // 'd' down, 'w' dwell, 'm' move, 'u' up, 'a' abort
    TCVPaintCorePoint Point;
    bool OnMainThread;
};

// Processes events on this (the main) thread until done holds; gives up after
// a generous deadline so that a fault fails the test instead of hanging it.
template <typename Pred>
bool PumpUntil(Pred done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class PointsHolderTest : public ::testing::Test {
protected:
    void Hook(TCVPaintCorePointsHolder& holder)
    {
        const auto main = std::this_thread::get_id();
        auto record = [this, main](char event, const TCVPaintCorePoint& p) {
            log.push_back({event, p, std::this_thread::get_id() == main});
        };
        holder.OnDown = [record](TCVPaintCorePoint& p) { record('d', p); };
        holder.OnMove = [record](TCVPaintCorePoint& p) { record('m', p); };
        holder.OnUp = [record](TCVPaintCorePoint& p) { record('u', p); };
        holder.OnAbort = [record] { record('a', TCVPaintCorePoint{}); };
        holder.OnDwell = [this, record](TCVPaintCorePoint& p, uint8_t& done) {
            record('w', p);
            done = dwellAnswer(p) ? 1 : 0;
        };
    }
    bool HasUp() const
    {
        for (const Delivery& d : log)
            if (d.Event == 'u')
                return true;
        return false;
    }
    std::string Events() const
    {
        std::string s;
        for (const Delivery& d : log)
            s += d.Event;
        return s;
    }

    std::vector<Delivery> log;
    std::function<bool(const TCVPaintCorePoint&)> dwellAnswer = [](const TCVPaintCorePoint&) { return true; };
};

TEST_F(PointsHolderTest, PointsQueuedOnAnotherThreadReachTheMainThreadInOrder)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    std::thread producer([&] {
        holder.AddDown(1, 2, 0.25f);
        holder.AddFirstMove(1, 2, 0.25f);
        for (int i = 2; i <= 200; ++i)
            holder.AddMove(i, 2, 0.5f);
        holder.AddUp(200, 3, 1.0f);
    });
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    producer.join();

    // down, its dwell check (says yes at once), the first move, 199 moves, up.
    ASSERT_EQ(log.size(), 1u + 1u + 1u + 199u + 1u);
    EXPECT_EQ(log[0].Event, 'd');
    EXPECT_EQ(log[1].Event, 'w');
    EXPECT_EQ(log[2].Event, 'm');
    EXPECT_EQ(log[2].Point.Flag, pfFirstMove);
    for (int i = 2; i <= 200; ++i) {
        const Delivery& d = log[static_cast<size_t>(i + 1)];
        ASSERT_EQ(d.Event, 'm');
        ASSERT_EQ(d.Point.X, i << 16) << "move " << i;
        ASSERT_EQ(d.Point.Flag, pfOrdinary);
    }
    EXPECT_EQ(log.back().Event, 'u');
    EXPECT_EQ(log.back().Point.Y, 3 << 16);
    EXPECT_EQ(log.back().Point.Pressure, 65536);
    EXPECT_EQ(log[0].Point.Pressure, 16384);
    EXPECT_EQ(log[0].Point.Kind, pkDown);
    for (const Delivery& d : log)
        EXPECT_TRUE(d.OnMainThread) << d.Event;
    EXPECT_EQ(holder.Points->Count(), 0);
    // The drawing thread clears the stroke's flags once the up point's
    // handler has returned, so the main thread may see the handler first.
    EXPECT_TRUE(PumpUntil([&] { return holder.DwellDone.load() == 0; })) << "cleared by the up point";
}

TEST_F(PointsHolderTest, DownThenUpIsNotHeldBackWhenTheDwellCheckNeverAgrees)
{
    dwellAnswer = [](const TCVPaintCorePoint&) { return false; };
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    holder.AddDown(5, 5, 0.5f);
    holder.AddUp(5, 5, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    EXPECT_EQ(Events(), "dwu");
}

TEST_F(PointsHolderTest, MovesWaitForTheDwellCheckWhichSeesTheNewestPoint)
{
    int polls = 0;
    dwellAnswer = [&](const TCVPaintCorePoint&) {
        // The check after the down point and the first two polls say no.
        return ++polls > 3;
    };
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    holder.AddDown(0, 0, 1.0f);
    holder.AddMove(1, 0, 1.0f);
    holder.AddMove(2, 0, 1.0f);
    holder.AddMove(3, 0, 1.0f);
    holder.AddUp(3, 0, 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    EXPECT_EQ(Events(), "dwwwwmmmu");
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(log[static_cast<size_t>(i)].Point.Kind, pkUp) << "the newest queued point is the up point";
}

TEST_F(PointsHolderTest, AbortEndsTheStrokeAtTheOldestQueuedPoint)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    holder.OnDown = [&](TCVPaintCorePoint& p) {
        log.push_back({'d', p, true});
        // Samples keep coming while the first point paints, then the user aborts.
        holder.AddMove(7, 9, 0.5f);
        holder.AddMove(8, 9, 0.75f);
        holder.AddMove(9, 9, 0.75f);
        holder.Abort.store(1);
    };
    holder.AddDown(6, 9, 0.25f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    EXPECT_EQ(Events(), "dwau");
    EXPECT_EQ(log.back().Point.X, 7 << 16);
    EXPECT_EQ(log.back().Point.Y, 9 << 16);
    EXPECT_EQ(log.back().Point.Pressure, 32768);
    EXPECT_TRUE(PumpUntil([&] { return holder.Abort.load() == 0; }));
    EXPECT_EQ(holder.Points->Count(), 0);
}

// Moves queued while the main thread is busy go over in one hand-over: an
// event posted by the first move's handler runs after the up point.
TEST_F(PointsHolderTest, QueuedMovesGoToTheMainThreadInOneHandOver)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    auto move = holder.OnMove;
    holder.OnMove = [&](TCVPaintCorePoint& p) {
        move(p);
        if (p.X == 2 << 16)
            QMetaObject::invokeMethod(holder.Context(), [&] { log.push_back({'x', {}, true}); },
                                      Qt::QueuedConnection);
    };
    holder.OnDown = [&](TCVPaintCorePoint& p) {
        log.push_back({'d', p, true});
        for (int i = 2; i <= 40; ++i)
            holder.AddMove(i, 1, 0.5f);
        holder.AddUp(40, 1, 0.5f);
    };
    holder.AddDown(1, 1, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp() && log.back().Event == 'x'; }));
    EXPECT_EQ(Events(), "dw" + std::string(39, 'm') + "ux");
    EXPECT_EQ(holder.WaitingCount(), 0);
}

// Samples arriving one a millisecond reach the main thread at most once per
// view refresh interval, however fast the main thread is.
TEST_F(PointsHolderTest, MovesArrivingSteadilyGoOverAtMostOncePerRefreshInterval)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    int handOvers = 0;
    bool marked = false;
    std::chrono::steady_clock::time_point firstMove{}, lastMove{};
    auto move = holder.OnMove;
    holder.OnMove = [&](TCVPaintCorePoint& p) {
        move(p);
        lastMove = std::chrono::steady_clock::now();
        if (firstMove == std::chrono::steady_clock::time_point{})
            firstMove = lastMove;
        // One mark per visit of the main thread: it runs once the hand-over
        // that posted it has returned.
        if (!marked) {
            marked = true;
            ++handOvers;
            QMetaObject::invokeMethod(holder.Context(), [&] { marked = false; }, Qt::QueuedConnection);
        }
    };
    constexpr int kMoves = 80;
    std::thread producer([&] {
        holder.AddDown(0, 0, 1.0f);
        for (int i = 1; i <= kMoves; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            holder.AddMove(i, 0, 1.0f);
        }
        holder.AddUp(kMoves, 0, 1.0f);
    });
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    producer.join();
    EXPECT_EQ(Events(), "dw" + std::string(kMoves, 'm') + "u");
    const double span = std::chrono::duration<double, std::milli>(lastMove - firstMove).count();
    const double interval = kMoveHandOverInterval.count() / 1000.0;
    EXPECT_GE(handOvers, 1);
    EXPECT_LE(handOvers, span / interval + 3) << "over " << span << " ms";
}

// An abort raised by a move's handler ends the batch there: the stroke ends
// at the oldest point not handled, as when the points went one at a time.
TEST_F(PointsHolderTest, AnAbortRaisedWithinABatchEndsTheStrokeAtTheNextPoint)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    auto move = holder.OnMove;
    holder.OnMove = [&](TCVPaintCorePoint& p) {
        move(p);
        if (p.X == 5 << 16)
            holder.Abort.store(1);
    };
    holder.OnDown = [&](TCVPaintCorePoint& p) {
        log.push_back({'d', p, true});
        for (int i = 2; i <= 20; ++i)
            holder.AddMove(i, 3, i / 20.0f);
        holder.AddUp(20, 3, 1.0f);
    };
    holder.AddDown(1, 3, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    EXPECT_EQ(Events(), "dwmmmmau");
    EXPECT_EQ(log.back().Point.X, 6 << 16);
    EXPECT_EQ(log.back().Point.Pressure, std::lrint(6 / 20.0f * 65536.0));
    EXPECT_TRUE(PumpUntil([&] { return holder.Abort.load() == 0; }));
    EXPECT_EQ(holder.Points->Count(), 0);
}

// Points the drawing thread has taken off the queue but the main thread has
// not painted yet still count as waiting, and an abort set before their
// hand-over runs paints none of them.
TEST_F(PointsHolderTest, AnAbortBeforeABatchRunsPaintsNoneOfItsPoints)
{
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    holder.AddDown(1, 4, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return Events() == "dw" && holder.IsIdle(); }));
    {
        // Queued at once: the drawing thread takes them as one batch.
        std::lock_guard lock(holder.Points->LockObject());
        for (int i = 2; i <= 9; ++i)
            holder.AddMove(i, 4, 0.25f);
    }
    // This thread processes no events: the batch waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (holder.Points->Count() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(holder.Points->Count(), 0);
    EXPECT_EQ(holder.WaitingCount(), 8);
    holder.Abort.store(1);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    EXPECT_EQ(Events(), "dwau");
    EXPECT_EQ(log.back().Point.X, 2 << 16);
    EXPECT_EQ(log.back().Point.Pressure, 16384);
    EXPECT_TRUE(PumpUntil([&] { return holder.IsIdle(); }));
    EXPECT_EQ(holder.WaitingCount(), 0);
}

TEST_F(PointsHolderTest, StoppingWhileAHandOverWaitsForTheMainThreadNeitherBlocksNorRunsIt)
{
    auto holder = std::make_unique<TCVPaintCorePointsHolder>(false);
    Hook(*holder);
    holder->AddDown(1, 1, 1.0f);
    // The thread has taken the point and now waits for the main thread,
    // which does not process events.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (holder->Points->Count() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(holder->Points->Count(), 0);
    TCVPaintCoreDrawingThread* thread = holder->Thread.get();
    holder->StopThread();
    EXPECT_EQ(holder->Thread, nullptr);
    (void)thread;
    holder.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(log.empty()) << Events();
}

TEST_F(PointsHolderTest, AnIdleThreadStopsAndSetsFinished)
{
    TCVPaintCorePointsHolder holder(false);
    holder.Thread->Join();
    EXPECT_EQ(holder.Thread->Finished.load(), 1);
}

TEST(PointsHolder, LowPriorityOptionPutsTheThreadBelowNormal)
{
    for (bool low : {false, true}) {
        TCVPaintCorePointsHolder holder(low);
        int policy = -1;
        sched_param param{};
        ASSERT_EQ(pthread_getschedparam(holder.Thread->NativeHandle(), &policy, &param), 0);
        EXPECT_EQ(policy, low ? SCHED_BATCH : SCHED_OTHER) << low;
    }
}

TEST(PointsHolder, DownPointRestartsTheCounterAndLaterPointsCarryTheGap)
{
    TCVPaintCorePointsHolder holder(false);
    holder.Thread->Join();  // keep the points in the list
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    holder.AddDown(0, 0, 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holder.AddMove(1, 0, 0.0f);
    holder.Points->Lock();
    const TCVPaintCorePoint down = *holder.Points->GetFirst();
    const TCVPaintCorePoint move = *holder.Points->GetLast();
    holder.Points->Unlock();
    EXPECT_LT(down.Time, 50) << "tenths of a millisecond since the restart";
    EXPECT_GE(move.Time, 200) << "at least the 20 ms slept, in tenths of a millisecond";
}

TEST(PaintCorePoint, StoredRecordRoundTripsFieldByField)
{
    TCVPaintCorePoint p;
    p.Kind = pkUp;
    p.X = -0x12345;
    p.Y = 0x7FFF0000;
    p.Pressure = 0x8000;
    p.Direction = 90 << 16;
    p.Speed = 0x10000;
    p.Flag = pfTimerMove;
    p.Time = 66;
    uint8_t bytes[kPaintCorePointSize];
    WritePaintCorePoint(p, bytes);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 0xBB);  // -0x12345 = 0xFFFEDCBB, little-endian
    EXPECT_EQ(bytes[7], 0xFF);
    EXPECT_EQ(bytes[24], 2);
    EXPECT_EQ(bytes[28], 66);
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0);
    TCVPaintCorePoint q;
    ASSERT_TRUE(ReadPaintCorePoint(bytes, sizeof bytes, q));
    EXPECT_EQ(q.Kind, p.Kind);
    EXPECT_EQ(q.X, p.X);
    EXPECT_EQ(q.Y, p.Y);
    EXPECT_EQ(q.Pressure, p.Pressure);
    EXPECT_EQ(q.Direction, p.Direction);
    EXPECT_EQ(q.Speed, p.Speed);
    EXPECT_EQ(q.Flag, p.Flag);
    EXPECT_EQ(q.Time, p.Time);

    // Short records and unknown codes are refused and change nothing.
    TCVPaintCorePoint untouched;
    untouched.X = 5;
    EXPECT_FALSE(ReadPaintCorePoint(bytes, 39, untouched));
    bytes[0] = 3;
    EXPECT_FALSE(ReadPaintCorePoint(bytes, sizeof bytes, untouched));
    bytes[0] = 0;
    bytes[24] = 3;
    EXPECT_FALSE(ReadPaintCorePoint(bytes, sizeof bytes, untouched));
    EXPECT_EQ(untouched.X, 5);
}

}  // namespace

namespace {

TEST_F(PointsHolderTest, ADwellCheckThatNeverAgreesReleasesTheStrokeAfterTheLastPoll)
{
    dwellAnswer = [](const TCVPaintCorePoint&) { return false; };
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    holder.AddDown(0, 0, 1.0f);
    holder.AddMove(4, 0, 1.0f);
    holder.AddUp(4, 0, 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return HasUp(); }));
    // The check after the down point, then polls until the count exceeds the limit.
    const std::string expected = "dw" + std::string(kMaxDwellPolls + 1, 'w') + "mu";
    EXPECT_EQ(Events(), expected);
}

}  // namespace

// A handler that raises on the main thread is reported, and the stroke goes
// on: the drawing thread is not left waiting for the failed hand-over.
TEST_F(PointsHolderTest, AHandlerThatRaisesIsReportedAndTheStrokeGoesOn)
{
    std::vector<std::string> reports;
    SetThreadExceptionHandler([&](const QString& thread, const QString& message) {
        reports.push_back((thread + QStringLiteral(": ") + message).toStdString());
    });
    TCVPaintCorePointsHolder holder(false);
    Hook(holder);
    auto move = holder.OnMove;
    bool thrown = false;
    holder.OnMove = [&](TCVPaintCorePoint& p) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("move failed");
        }
        move(p);
    };
    holder.AddDown(1, 1, 0.5f);
    holder.AddFirstMove(2, 1, 0.5f);
    holder.AddMove(3, 1, 0.5f);
    holder.AddUp(4, 1, 0.5f);
    EXPECT_TRUE(PumpUntil([&] { return HasUp(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "paint core drawing thread: move failed");
    SetThreadExceptionHandler(nullptr);
}
