#include "engine/FGE_TileWorkers.h"

#include "foundation/ThreadTopLevel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

thread_local bool tInJob = false;

// How long a helper that finished a run waits awake for the next one.
constexpr int64_t kStayAwakeMicroseconds = 200;

// One call of RunTileJobs. Helpers share it, so a helper that wakes after
// the caller has returned finds every job taken and touches nothing else.
struct TTileRun {
    const std::function<void(int32_t)>* Job = nullptr;
    int32_t Count = 0;
    std::atomic<int32_t> Next{0};
    std::atomic<int32_t> Finished{0};
    std::mutex ErrorLock;
    std::exception_ptr Error;
};

// Takes jobs until none is left; records the first failure. Every job taken
// counts as finished once it has returned or thrown.
void Work(TTileRun& run)
{
    const bool outer = tInJob;
    tInJob = true;
    for (;;) {
        const int32_t i = run.Next.fetch_add(1, std::memory_order_relaxed);
        if (i >= run.Count)
            break;
        try {
            (*run.Job)(i);
        } catch (...) {
            std::lock_guard guard(run.ErrorLock);
            if (!run.Error)
                run.Error = std::current_exception();
        }
        if (run.Finished.fetch_add(1, std::memory_order_acq_rel) + 1 == run.Count)
            run.Finished.notify_all();
    }
    tInJob = outer;
}

// A helper thread with a wake-up of its own: a run wakes only the helpers it
// hands a share to, never the whole pool. A helper still finishing an
// earlier run takes the new one as soon as it is done; a wake-up that finds
// no run (the run was taken with an earlier one) does nothing.
struct TTileHelper {
    std::counting_semaphore<> Wake{0};
    std::mutex Lock;
    std::shared_ptr<TTileRun> Run;  // handed over under Lock
    std::thread Thread;
};

class TTileWorkerPool {
public:
    ~TTileWorkerPool()
    {
        FStop.store(true);
        for (auto& helper : FHelpers)
            helper->Wake.release();
        for (auto& helper : FHelpers)
            helper->Thread.join();
    }

    void SetCount(int32_t count) { FWanted.store(std::max(count, 0)); }
    int32_t Count() const
    {
        const int32_t wanted = FWanted.load();
        if (wanted > 0)
            return wanted;
        return std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency()));
    }

    void Run(int32_t count, const std::function<void(int32_t)>& job)
    {
        if (count <= 0)
            return;
        const int32_t threads = std::min(Count(), count);
        std::unique_lock run(FRunLock, std::defer_lock);
        if (threads <= 1 || tInJob || !run.try_lock()) {
            RunAlone(count, job);
            return;
        }
        auto shared = std::make_shared<TTileRun>();
        shared->Job = &job;
        shared->Count = count;
        // The caller takes a share itself: as many helpers as the jobs need
        // besides it.
        const size_t wanted = size_t(threads - 1);
        for (size_t i = 0; i < wanted; ++i) {
            // Without a new thread the jobs still run: the caller takes them.
            if (i == FHelpers.size() && !AddHelper())
                break;
            TTileHelper& helper = *FHelpers[i];
            {
                std::lock_guard guard(helper.Lock);
                helper.Run = shared;
            }
            helper.Wake.release();
        }
        Work(*shared);
        for (int32_t done = shared->Finished.load(std::memory_order_acquire); done < count;
             done = shared->Finished.load(std::memory_order_acquire))
            shared->Finished.wait(done, std::memory_order_acquire);
        std::exception_ptr error;
        {
            std::lock_guard guard(shared->ErrorLock);
            error = shared->Error;
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    static void RunAlone(int32_t count, const std::function<void(int32_t)>& job)
    {
        const bool outer = tInJob;
        tInJob = true;
        try {
            for (int32_t i = 0; i < count; ++i)
                job(i);
        } catch (...) {
            tInJob = outer;
            throw;
        }
        tInJob = outer;
    }

    // Under FRunLock. False when no thread could be started.
    bool AddHelper()
    {
        try {
            auto helper = std::make_unique<TTileHelper>();
            TTileHelper* self = helper.get();
            FHelpers.reserve(FHelpers.size() + 1);
            helper->Thread =
                std::thread([this, self] { RunThreadTopLevel("tile worker", [this, self] { HelperLoop(*self); }); });
            FHelpers.push_back(std::move(helper));
            return true;
        } catch (...) {
            return false;
        }
    }

    // A helper that has just finished a run stays awake a little while for
    // the next one: runs often come in quick succession (the bands of one
    // dab after another, the levels of a view), and a helper put to sleep
    // and woken again costs the caller a system call and the helper a
    // context switch each time, about as much as a band's work.
    static bool WakeSoon(TTileHelper& helper)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kStayAwakeMicroseconds);
        for (int32_t spin = 0;; ++spin) {
            if (helper.Wake.try_acquire())
                return true;
            if ((spin & 63) == 63 && std::chrono::steady_clock::now() >= until)
                return false;
            CpuRelax();
        }
    }

    static void CpuRelax()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    void HelperLoop(TTileHelper& helper)
    {
        bool worked = false;
        for (;;) {
            if (!worked || !WakeSoon(helper))
                helper.Wake.acquire();
            worked = false;
            if (FStop.load())
                return;
            std::shared_ptr<TTileRun> run;
            {
                std::lock_guard guard(helper.Lock);
                run = std::move(helper.Run);
            }
            if (run) {
                Work(*run);
                worked = true;
            }
        }
    }

    std::atomic<int32_t> FWanted{0};
    std::mutex FRunLock;  // one run at a time; guards FHelpers
    std::vector<std::unique_ptr<TTileHelper>> FHelpers;
    std::atomic<bool> FStop{false};
};

TTileWorkerPool& Pool()
{
    static TTileWorkerPool pool;
    return pool;
}

}  // namespace

void RunTileJobs(int32_t count, const std::function<void(int32_t)>& job) { Pool().Run(count, job); }

void SetTileWorkerCount(int32_t count) { Pool().SetCount(count); }

int32_t TileWorkerCount() { return Pool().Count(); }

bool InTileJob() { return tInJob; }
