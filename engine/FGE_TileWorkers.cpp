#include "engine/FGE_TileWorkers.h"

#include "foundation/ThreadTopLevel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

thread_local bool tInJob = false;

class TTileWorkerPool {
public:
    ~TTileWorkerPool()
    {
        {
            std::lock_guard guard(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        for (std::thread& t : FThreads)
            t.join();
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
        const int32_t helpers = threads - 1;
        {
            std::lock_guard guard(FMutex);
            while (int32_t(FThreads.size()) < helpers)
                FThreads.emplace_back([this, index = int32_t(FThreads.size()) + 1] {
                    RunThreadTopLevel("tile worker", [this, index] { WorkerLoop(index); });
                });
            FJob = &job;
            FCount = count;
            FNext.store(0);
            FError = nullptr;
            FHelpers = helpers;
            FActive = helpers;
            ++FGeneration;
        }
        FWake.notify_all();
        Work();
        std::unique_lock guard(FMutex);
        FDone.wait(guard, [this] { return FActive == 0; });
        FJob = nullptr;
        std::exception_ptr error = FError;
        FError = nullptr;
        guard.unlock();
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

    // Takes jobs until none is left; records the first failure.
    void Work()
    {
        tInJob = true;
        for (;;) {
            const int32_t i = FNext.fetch_add(1);
            if (i >= FCount)
                break;
            try {
                (*FJob)(i);
            } catch (...) {
                std::lock_guard guard(FMutex);
                if (!FError)
                    FError = std::current_exception();
            }
        }
        tInJob = false;
    }

    // `index`: the thread's place among the helpers, from 1; a run with
    // fewer helpers leaves the later ones asleep.
    void WorkerLoop(int32_t index)
    {
        uint64_t seen = 0;
        std::unique_lock guard(FMutex);
        for (;;) {
            FWake.wait(guard, [&] { return FStop || (FGeneration != seen && index <= FHelpers); });
            if (FStop)
                return;
            seen = FGeneration;
            guard.unlock();
            Work();
            guard.lock();
            if (--FActive == 0)
                FDone.notify_all();
        }
    }

    std::atomic<int32_t> FWanted{0};
    std::mutex FRunLock;  // one run at a time
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::vector<std::thread> FThreads;
    const std::function<void(int32_t)>* FJob = nullptr;
    int32_t FCount = 0;
    std::atomic<int32_t> FNext{0};
    std::exception_ptr FError;
    int32_t FHelpers = 0;
    int32_t FActive = 0;
    uint64_t FGeneration = 0;
    bool FStop = false;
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
