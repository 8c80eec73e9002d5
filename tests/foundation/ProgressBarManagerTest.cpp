/*
 * Runs a progress manager against a clock set by hand and checks when the bar appears, how often
 * events are processed and which percentages are sent. Window lookup, display, cursor and event
 * processing go through hooks that add a line to Log, so a test compares the calls and their
 * order. A run goes from BeginProgress, which finds the window, through SetPosition or Step to
 * EndProgress. In the log, mode 0 shows the bar, mode 2 sets a position and mode 1 ends the
 * display.
 */
#include "foundation/ProgressBarManager.h"

#include <QCoreApplication>
#include <QThread>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// A manager on a hand-driven clock whose display calls are logged.
class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time moves only when a test changes m_Now, so limits can be hit to the millisecond
        // without waiting.
        m_Manager.Hooks.TickCount = [this] { return m_Now; };
        // The id -1 gives the active window and 7 the other one. Any other id finds none, as does
        // -1 while m_Active is null.
        m_Manager.Hooks.FindTarget = [this](int32_t id) -> QObject* {
            Log << QStringLiteral("find %1").arg(id);
            return id == -1 ? m_Active : (id == 7 ? &m_Other : nullptr);
        };
        m_Manager.Hooks.ShowProgress = [this](QObject* window, int32_t mode, int32_t value) {
            Log << QStringLiteral("%1 mode %2 %3").arg(window->objectName()).arg(mode).arg(value);
        };
        m_Manager.Hooks.ProcessMessages = [this] { Log << QStringLiteral("process"); };
        m_Manager.Hooks.IsWaitCursorActive = [] { return true; };
        m_Manager.Hooks.SetScreenCursor = [this](int16_t cursor) { Log << QStringLiteral("cursor %1").arg(cursor); };
        m_Window.setObjectName(QStringLiteral("active"));
        m_Other.setObjectName(QStringLiteral("other"));
        // A manager does nothing until it is enabled, as the disabled one in a later test shows.
        m_Manager.Enable();
    }

    uint32_t m_Now = 50000;
    QObject m_Window;
    QObject m_Other;
    QObject* m_Active = &m_Window;
    TCVProgressBarManager m_Manager;
    QStringList Log;
};

} // namespace

TEST_F(ProgressTest, TheBarShowsAfterOneSecondAndEventsAreProcessedAtMostEveryFiveSeconds)
{
    m_Manager.BeginProgress(-1);
    EXPECT_EQ(Log, QStringList({"find -1", "cursor -11"}));
    Log.clear();
    m_Now += 999;
    m_Manager.SetPosition(10); // under a second: positions only, the bar stays hidden
    m_Manager.SetPosition(10); // the same position costs nothing
    EXPECT_EQ(Log, QStringList({"active mode 2 10"}));
    Log.clear();
    // Exactly 1000 ms after the begin the bar appears, and mode 0 carries the position. As 10 has
    // been sent before, no mode 2 follows it.
    m_Now += 1;
    m_Manager.SetPosition(10);
    m_Manager.SetPosition(20);
    EXPECT_EQ(Log, QStringList({"active mode 0 10", "active mode 2 20"}));
    Log.clear();
    // The count runs from the begin: 999 + 1 + 3999 = 4999 ms. One more millisecond triggers
    // processing and restarts the count, so the next one needs another 4999 + 1.
    m_Now += 3999; // 4999 ms since the begin: not yet
    m_Manager.SetPosition(30);
    m_Now += 1;
    m_Manager.SetPosition(40);
    m_Now += 4999;
    m_Manager.SetPosition(50);
    m_Now += 1;
    m_Manager.SetPosition(60);
    EXPECT_EQ(Log, QStringList({"active mode 2 30", "active mode 2 40", "process", "active mode 2 50", "active mode 2 60",
                                "process"}));
    Log.clear();
    m_Manager.EndProgress();
    // The run is already over, so mode 1 appears in the log only once.
    m_Manager.EndProgress();
    m_Manager.SetPosition(70); // no run: nothing is sent
    EXPECT_EQ(Log, QStringList({"active mode 1 0"}));
}

TEST_F(ProgressTest, RunsWithoutTargetADisabledManagerAndASecondBegin)
{
    m_Active = nullptr;
    m_Manager.BeginProgress(-1);
    m_Now += 2000;
    m_Manager.SetPosition(50);
    m_Manager.EndProgress();
    EXPECT_EQ(Log, QStringList({"find -1"})); // no window: nothing shown, no hourglass

    Log.clear();
    m_Active = &m_Window;
    m_Manager.BeginProgress(-1);
    m_Now += 1000;
    m_Manager.SetPosition(5);
    m_Manager.BeginProgress(7); // ends the old run first
    EXPECT_EQ(Log, QStringList({"find -1", "cursor -11", "active mode 0 5", "active mode 2 5", "active mode 1 0",
                                "find 7", "cursor -11"}));
    m_Manager.EndProgress();

    Log.clear();
    TCVProgressBarManager disabled;
    // Shares the logging hooks, so any call this manager made would show up in Log.
    disabled.Hooks = m_Manager.Hooks;
    disabled.BeginProgress(-1);
    disabled.HandleProgressMessage({WM_CVPROGRESS, pmPosition, 40});
    disabled.EndProgress();
    // Other messages and command words are ignored.
    m_Manager.HandleProgressMessage({WM_CVPROGRESS + 1, pmBegin, -1});
    m_Manager.HandleProgressMessage({WM_CVPROGRESS, 150, -1});
    EXPECT_TRUE(Log.isEmpty());
    EXPECT_FALSE(m_Manager.Active());
}

// The interval is 8 percent of the step count, rounded, but at least one step. For 1000 steps it
// is 80, which sends 8, 16 and so on up to 96; step 1000 is no multiple of 80, so 100 is not sent.
// With a count of 0 the first step sends 100.
TEST_F(ProgressTest, StepsSendAboutEveryEighthPercent)
{
    struct Case {
        int32_t count;
        int32_t steps;
        std::vector<int32_t> sent;
    };
    const Case cases[] = {
        {1000, 1000, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},
        {0, 1, {100}},
        {10, 3, {10, 20, 30}},       // interval round(0.8) = 1
        {50, 50, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},      // round(4) = 4 steps of 2 %
        {250, 250, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},    // round(20) = 20 steps of 0.4 %
        {125, 125, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},    // round(10) = 10 steps of 0.8 %
    };
    for (const Case& c : cases) {
        std::vector<int32_t> sent;
        // The hook takes the place of delivery, so it must pass the message on to the manager
        // after noting the position. It refers to the list of this pass and is therefore set anew
        // each time.
        m_Manager.Hooks.DeliverMessage = [&](const TCVProgressMessage& message) {
            if (message.WParam == pmPosition)
                sent.push_back(message.LParam);
            m_Manager.HandleProgressMessage(message);
        };
        m_Manager.BeginProgress(-1);
        m_Manager.SetStepCount(c.count);
        for (int32_t i = 0; i < c.steps; ++i)
            m_Manager.Step();
        m_Manager.EndProgress();
        EXPECT_EQ(sent, c.sent) << c.count;
    }
}

// Four threads with 250 steps each make the 1000 steps of the single-threaded case, so the same
// twelve positions must come out. A step lost or counted twice could shift them.
TEST_F(ProgressTest, StepsFromSeveralThreadsAreCountedOnceEachAndReachTheMainThread)
{
    std::vector<int32_t> sent;
    m_Manager.Hooks.DeliverMessage = [&](const TCVProgressMessage& message) {
        // The hook writes to a plain vector without a lock, which works only because it runs on
        // the main thread.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        if (message.WParam == pmPosition)
            sent.push_back(message.LParam);
        m_Manager.HandleProgressMessage(message);
    };
    m_Manager.BeginProgress(-1);
    m_Manager.SetStepCount(1000);
    std::vector<std::thread> workers;
    for (int32_t t = 0; t < 4; ++t)
        workers.emplace_back([this] {
            for (int32_t i = 0; i < 250; ++i)
                m_Manager.Step();
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_TRUE(sent.empty()); // queued for the main thread
    QCoreApplication::processEvents();
    // Threads may queue their messages in another order than the steps were counted, so the values
    // are sorted first.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<int32_t> {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}));
    m_Manager.EndProgress();
}
