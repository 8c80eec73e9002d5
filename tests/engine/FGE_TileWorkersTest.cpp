#include "engine/FGE_TileWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct WorkerCount {
    explicit WorkerCount(int32_t n) { SetTileWorkerCount(n); }
    ~WorkerCount() { SetTileWorkerCount(0); }
};

}  // namespace

// Every job runs exactly once, spread over several threads; a run started
// inside a job stays on that thread; a failing job is reported to the caller
// after the others have run.
TEST(TileWorkers, JobsRunOnceAcrossThreadsAndFailuresReachTheCaller)
{
    WorkerCount workers(4);
    ASSERT_EQ(TileWorkerCount(), 4);
    for (int round = 0; round < 20; ++round) {
        const int32_t count = 200 + round;
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::mutex lock;
        std::set<std::thread::id> threads;
        bool nestedStayed = true;
        RunTileJobs(count, [&](int32_t i) {
            runs[size_t(i)].fetch_add(1);
            {
                std::lock_guard guard(lock);
                threads.insert(std::this_thread::get_id());
            }
            if (i % 50 == 0) {
                const auto self = std::this_thread::get_id();
                RunTileJobs(3, [&](int32_t) {
                    if (std::this_thread::get_id() != self)
                        nestedStayed = false;
                });
            }
            if (i % 7 == 0)
                std::this_thread::yield();
        });
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(runs[size_t(i)].load(), 1) << i;
        EXPECT_TRUE(nestedStayed);
        EXPECT_LE(threads.size(), 4u);
    }

    std::atomic<int> ran{0};
    EXPECT_THROW(RunTileJobs(64,
                             [&](int32_t i) {
                                 ran.fetch_add(1);
                                 if (i == 10)
                                     throw std::runtime_error("job failed");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
    SetTileWorkerCount(1);
    EXPECT_EQ(TileWorkerCount(), 1);
}

// A run wakes one helper for each job beyond the caller's own: with as many
// jobs as threads, every job runs at the same time on a thread of its own,
// the caller's among them, again and again.
TEST(TileWorkers, EachJobOfASmallRunGetsAThreadOfItsOwnWithTheCaller)
{
    WorkerCount workers(6);
    for (int32_t count : {2, 4, 6}) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 50; ++round) {
            std::atomic<int32_t> started{0};
            std::atomic<bool> allMet{true};
            std::mutex lock;
            std::set<std::thread::id> threads;
            RunTileJobs(count, [&](int32_t) {
                {
                    std::lock_guard guard(lock);
                    threads.insert(std::this_thread::get_id());
                }
                started.fetch_add(1);
                // Every job waits here until all have started: only threads
                // of their own let them meet.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (started.load() < count) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        allMet.store(false);
                        break;
                    }
                    std::this_thread::yield();
                }
            });
            ASSERT_TRUE(allMet.load()) << "round " << round;
            EXPECT_EQ(threads.size(), size_t(count));
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
        }
    }
}
