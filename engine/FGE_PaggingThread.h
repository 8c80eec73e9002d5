#pragma once
// The paging thread: runs a step every period at idle priority until the
// step returns false, throws, or the thread is told to stop.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TFGEPaggingThread {
public:
    using TStep = bool (*)();

    TFGEPaggingThread(uint32_t period, TStep step);
    ~TFGEPaggingThread();  // stops and waits

    TFGEPaggingThread(const TFGEPaggingThread&) = delete;
    TFGEPaggingThread& operator=(const TFGEPaggingThread&) = delete;

    // The paging thread the caller runs on, or null on any other thread.
    static TFGEPaggingThread* Current();

    void Start();
    // Tells the thread to stop and waits until it has ended.
    void StopAndWait();
    uint32_t Period() const { return FPeriod; }

private:
    void Execute();

    uint32_t FPeriod;
    TStep FStep;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};
