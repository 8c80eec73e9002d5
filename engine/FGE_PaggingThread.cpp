/*
 * Hands a stop request to the loop through FStop, guarded by FMutex, while FWake cuts the period's
 * wait short, so the loop ends between steps and never in the middle of one.
 */
#include "engine/FGE_PaggingThread.h"

#include "foundation/ThreadTopLevel.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace {
thread_local TFGEPaggingThread* tCurrentThread = nullptr;
}

TFGEPaggingThread::TFGEPaggingThread(uint32_t period, TStep step) : FPeriod(period), FStep(step) {}

TFGEPaggingThread* TFGEPaggingThread::Current() { return tCurrentThread; }

TFGEPaggingThread::~TFGEPaggingThread() { StopAndWait(); }

void TFGEPaggingThread::Start()
{
    if (!FThread.joinable())
        FThread = std::thread([this] { RunThreadTopLevel("paging thread", [this] { Execute(); }); });
}

void TFGEPaggingThread::StopAndWait()
{
    {
        std::lock_guard guard(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    // A thread cannot join itself: called from inside the step, this only sets the flag, and the
    // loop ends at its next wait.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TFGEPaggingThread::Execute()
{
    // Idle priority: the thread only writes ahead of need. Failure to get it
    // (some sandboxes refuse) leaves the normal priority.
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    tCurrentThread = this;

    for (;;) {
        {
            std::unique_lock lock(FMutex);
            // True only for a stop; a timeout gives false and runs the step, so the first step
            // comes one full period after Start.
            if (FWake.wait_for(lock, std::chrono::milliseconds(FPeriod), [this] { return FStop; }))
                return;
        }
        bool more = false;
        try {
            more = FStep();
        } catch (...) {
            more = false;
        }
        if (!more)
            return;
    }
}
