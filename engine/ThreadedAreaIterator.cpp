/*
 * Runs a block routine over part of a bitmap on several threads and returns once the workers have
 * ended. Both public entry points lead to Run, which clips the rectangle, cuts it into blocks,
 * deals these out, starts the threads and waits. The workers share the bitmap, the routine,
 * userData and FTileLock, so the routine must allow simultaneous calls with the same userData. An
 * exception in a worker is held back until the threads are joined and the bitmap's update is
 * closed, then thrown again on the calling thread.
 */
#include "engine/ThreadedAreaIterator.h"

#include "foundation/AppEnvironment.h"
#include "foundation/PreferencesManager.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>

namespace {

TFGERect Clipped(const TFGERect& rect, const TFGERect& bounds)
{
    TFGERect r{std::max(rect.Left, bounds.Left), std::max(rect.Top, bounds.Top), std::min(rect.Right, bounds.Right),
               std::min(rect.Bottom, bounds.Bottom)};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return {};
    return r;
}

// A set hook replaces the Qt event processing entirely. Without one, events are processed only
// when the caller is on the application object's own thread; on another thread the wait goes on
// without it.
void ProcessPendingMessages()
{
    if (AreaIteratorProcessMessagesHook) {
        AreaIteratorProcessMessagesHook();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// One worker of a run: its blocks, its buffers and its end signal.
struct TWorker {
    std::vector<TFGERect> Blocks;
    TCVAreaBlockBuffers Buffers;
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Signal;
    // Guarded by Mutex, as the waiting thread reads it while the worker may be setting it.
    bool Done = false;
    // Written before Finish and read after the join, so it needs no lock.
    std::exception_ptr Failure;

    void Finish()
    {
        std::lock_guard<std::mutex> guard(Mutex);
        Done = true;
        Signal.notify_all();
    }
};

}  // namespace

int32_t AreaIteratorWorkerCount(bool multiThreaded, int32_t processorCount, int32_t maxNumberOfCores)
{
    if (!multiThreaded)
        return 1;
    return std::max(1, std::min(processorCount, maxNumberOfCores));
}

TCVMultiThreadedAreaIterator::TCVMultiThreadedAreaIterator(const TCVAreaIteratorForm& form, bool multiThreaded)
    : TCVCustomAreaIterator(form, multiThreaded)
{
    const int32_t processors = AppEnvironment.ProcessorCount > 0 ? AppEnvironment.ProcessorCount
                                                                 : static_cast<int32_t>(GetProcessorCount());
    const int32_t maxCores = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->MaxNumberOfCores
                                                           : TCVPreferences{}.MaxNumberOfCores;
    // Later changes to the preference do not reach an existing iterator. With 8 processors an
    // option of 4 gives 4 workers, and an option of 0 still gives 1.
    FWorkerCount = AreaIteratorWorkerCount(multiThreaded, processors, maxCores);
}

void TCVMultiThreadedAreaIterator::IterateRect(TFGEBitmap* map, const TFGERect& rect, TCVAreaBlockRoutine routine,
                                               void* userData)
{
    Run(map, rect, nullptr, routine, userData);
}

void TCVMultiThreadedAreaIterator::IterateRectInSelection(TFGEBitmap* map, TFGEBitmap* mask, const TFGERect& rect,
                                                          const TFGERect& placement, const TFGERect& selectionBounds,
                                                          TCVAreaBlockRoutine routine, void* userData)
{
    // May live on the stack although the workers use its address, because Run joins them before it
    // returns.
    const TCVAreaSelectionRun run{mask, placement, selectionBounds};
    Run(map, rect, &run, routine, userData);
}

void TCVMultiThreadedAreaIterator::Run(TFGEBitmap* map, const TFGERect& rect, const TCVAreaSelectionRun* selection,
                                       TCVAreaBlockRoutine routine, void* userData)
{
    FLastRunThreads = 0;
    if (map == nullptr || map->IsEmpty() || routine == nullptr)
        return;
    map->BeginUpdate();
    const std::vector<TFGERect> blocks = AreaBlocksOf(Clipped(rect, map->GetBoundsRect()));
    // No more workers than blocks, so each gets at least one. Without blocks the count is 0, and
    // the modulo below is never reached. Ten blocks on four workers: the first takes 0, 4 and 8,
    // the last 3 and 7.
    const size_t count = std::min<size_t>(static_cast<size_t>(FWorkerCount), blocks.size());
    std::vector<std::unique_ptr<TWorker>> workers;
    for (size_t i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<TWorker>());
        workers.back()->Buffers.Prepare(map->BytesPerPixel(), selection != nullptr);
    }
    // Round robin: block k to worker k mod the worker count.
    for (size_t k = 0; k < blocks.size(); ++k)
        workers[k % count]->Blocks.push_back(blocks[k]);

    auto work = [this, map, selection, routine, userData](TWorker* worker) {
        try {
            for (const TFGERect& block : worker->Blocks) {
                if (selection != nullptr)
                    ProcessSelectionBlock(map, *selection, block, routine, userData, worker->Buffers, &FTileLock);
                else
                    ProcessPlainBlock(map, block, routine, userData, worker->Buffers, &FTileLock);
            }
        } catch (...) {
            // The calling thread's wait must end all the same.
            worker->Failure = std::current_exception();
        }
        // Releases the memory as soon as this worker is through, not when the slowest one ends.
        worker->Blocks = {};
        worker->Buffers = {};
        worker->Finish();
    };

    for (auto& worker : workers) {
        try {
            worker->Thread = std::thread(work, worker.get());
            ++FLastRunThreads;
        } catch (const std::system_error&) {
            // No thread to be had: this worker's blocks run here.
            work(worker.get());
        }
    }
    // Wait for each worker in turn, in slices, processing messages between.
    for (auto& worker : workers) {
        std::unique_lock<std::mutex> lock(worker->Mutex);
        while (!worker->Done) {
            if (!worker->Signal.wait_for(lock, std::chrono::milliseconds(100), [&] { return worker->Done; })) {
                // The worker needs this mutex in Finish, so it must be free while messages are
                // handled.
                lock.unlock();
                ProcessPendingMessages();
                lock.lock();
            }
        }
    }
    std::exception_ptr failure;
    for (auto& worker : workers) {
        // A worker whose blocks ran on the calling thread has no thread to join.
        if (worker->Thread.joinable())
            worker->Thread.join();
        // The first failure in worker order wins; later ones are dropped.
        if (!failure && worker->Failure)
            failure = worker->Failure;
    }
    map->EndUpdate();
    if (failure)
        std::rethrow_exception(failure);
}
