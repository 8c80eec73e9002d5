#pragma once
// The multi-threaded area iterator: for every run a pool of worker threads
// gets the blocks round robin (block k to worker k mod the worker count).
// Every tile read and write of the workers holds the iterator's one lock;
// copying, the routine and the selection mixing run on per-worker buffers
// without it. The calling thread waits in slices of 100 ms and processes the
// application's pending messages in between.

#include "engine/AreaIteratorLib.h"

#include <mutex>

// Workers of a run: 1 without the multi-threaded flag, else the smaller of
// the processor count and the option MaxNumberOfCores (at least 1).
int32_t AreaIteratorWorkerCount(bool multiThreaded, int32_t processorCount, int32_t maxNumberOfCores);

class TCVMultiThreadedAreaIterator : public TCVCustomAreaIterator {
public:
    TCVMultiThreadedAreaIterator(const TCVAreaIteratorForm& form, bool multiThreaded);

    void IterateRect(TFGEBitmap* map, const TFGERect& rect, TCVAreaBlockRoutine routine, void* userData) override;
    void IterateRectInSelection(TFGEBitmap* map, TFGEBitmap* mask, const TFGERect& rect, const TFGERect& placement,
                                const TFGERect& selectionBounds, TCVAreaBlockRoutine routine,
                                void* userData) override;

    // The workers a run may use (fixed at creation).
    int32_t WorkerCount() const { return FWorkerCount; }
    // Threads the last run started (never more than its blocks).
    int32_t LastRunThreads() const { return FLastRunThreads; }

private:
    void Run(TFGEBitmap* map, const TFGERect& rect, const TCVAreaSelectionRun* selection,
             TCVAreaBlockRoutine routine, void* userData);

    int32_t FWorkerCount = 1;
    int32_t FLastRunThreads = 0;
    std::mutex FTileLock;
};
