#include "engine/FGE_Pagging.h"

#include "engine/FGE_PaggingThread.h"
#include "engine/FGE_TilesCache.h"

#include <memory>

std::atomic<bool> UsePaggingThread{true};

namespace {

struct TPaging {
    std::recursive_mutex Lock;
    bool Initialised = false;
    std::atomic<uint64_t> Limit{0};
    std::atomic<uint64_t> BytesInMemory{0};
    std::atomic<uint64_t> DirtyBytes{0};
    TPagingList Clean;
    TPagingList Dirty;
    TFGEPaggingThread* Thread = nullptr;
    // A thread whose step ended it; joined before the next one starts.
    TFGEPaggingThread* Retired = nullptr;
    // Set when the thread was stopped for shut-down: no new one starts
    // until the paging is initialised again.
    bool ThreadStopped = false;
};

TPaging& Paging()
{
    static TPaging paging;
    return paging;
}

void Unlink(TPagingList& list, pTile tile)
{
    if (tile->Newer)
        tile->Newer->Older = tile->Older;
    else
        list.Newest = tile->Older;
    if (tile->Older)
        tile->Older->Newer = tile->Newer;
    else
        list.Oldest = tile->Newer;
    tile->Newer = tile->Older = nullptr;
    tile->PagingList = nullptr;
}

void PushNewest(TPagingList& list, pTile tile)
{
    tile->Older = list.Newest;
    tile->Newer = nullptr;
    if (list.Newest)
        list.Newest->Newer = tile;
    else
        list.Oldest = tile;
    list.Newest = tile;
    tile->PagingList = &list;
}

// Takes a listed tile off its list; the counters follow.
void TakeOff(TPaging& p, pTile tile, bool countMemory)
{
    TPagingList* list = tile->PagingList;
    if (!list)
        return;
    if (list == &p.Dirty)
        p.DirtyBytes.fetch_sub(tile->Size);
    if (countMemory)
        p.BytesInMemory.fetch_sub(tile->Size);
    Unlink(*list, tile);
}

void JoinRetired(TPaging& p)
{
    if (p.Retired) {
        delete p.Retired;  // its step has ended it; this only waits for it to leave
        p.Retired = nullptr;
    }
}

}  // namespace

std::recursive_mutex& PagingLock() { return Paging().Lock; }

void PagingInit(uint64_t limit)
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    if (p.Initialised)
        return;
    p.Initialised = true;
    p.ThreadStopped = false;
    p.Limit = limit;
}

void PagingFinish()
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    p.Initialised = false;
}

void PagingTouchTile(pTile tile)
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    // A tile locked again meanwhile (or without data) stays off the lists.
    if (!tile->Data || tile->LockCount.load() != 0)
        return;
    TPagingList& target = (tile->Dirty || tile->SwapOffset < 0) ? p.Dirty : p.Clean;
    if (tile->PagingList) {
        TakeOff(p, tile, false);
    } else {
        while (p.BytesInMemory.load() + kPagingReserve > p.Limit.load()) {
            if (!PagingEvictOne())
                return;  // nothing to evict: the tile stays resident and uncounted
        }
        p.BytesInMemory.fetch_add(tile->Size);
    }
    PushNewest(target, tile);
    if (&target == &p.Dirty) {
        p.DirtyBytes.fetch_add(tile->Size);
        if (!p.Thread && !p.ThreadStopped && 2 * p.DirtyBytes.load() > p.Limit.load()) {
            JoinRetired(p);
            p.Thread = PagingThreadStart(kPagingThreadPeriod, PagingThreadTick);
        }
    }
}

void PagingUntrackTile(pTile tile)
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    TakeOff(p, tile, true);
}

void PagingSetLimit(uint64_t limit)
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    p.Limit = limit;
    while (p.Limit.load() < p.BytesInMemory.load() && PagingEvictOne()) {
    }
}

bool PagingEvictOne()
{
    TPaging& p = Paging();
    // Without a swap file nothing can be dropped safely: a clean tile's copy
    // would be gone with the file.
    TFGESwapFile* file = SwapFileInstance();
    if (!file)
        return false;
    pTile victim = p.Clean.Oldest ? p.Clean.Oldest : p.Dirty.Oldest;
    if (!victim)
        return false;
    TakeOff(p, victim, true);
    if (victim->Dirty || victim->SwapOffset < 0)
        TileWriteToSwap(victim);
    if (victim->Dirty || victim->SwapOffset < 0)
        return false;  // the write failed: the data stay, off the lists until the next unlock
    TileFreeData(victim);
    return true;
}

uint64_t PagingGetLimit() { return Paging().Limit.load(); }
uint64_t PagingGetBytesInMemory() { return Paging().BytesInMemory.load(); }
uint64_t PagingGetDirtyBytes() { return Paging().DirtyBytes.load(); }
pTile PagingOldestClean() { return Paging().Clean.Oldest; }
pTile PagingOldestDirty() { return Paging().Dirty.Oldest; }

TFGEPaggingThread* PagingThreadStart(uint32_t period, TPagingStep step)
{
    if (!UsePaggingThread.load())
        return nullptr;
    auto* thread = new TFGEPaggingThread(period, step);
    thread->Start();
    return thread;
}

void PagingThreadStop(TFGEPaggingThread* thread)
{
    if (thread) {
        thread->StopAndWait();
        delete thread;
    }
}

bool PagingThreadRunning()
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    return p.Thread != nullptr;
}

void PagingStopThread()
{
    TPaging& p = Paging();
    TFGEPaggingThread* thread = nullptr;
    TFGEPaggingThread* retired = nullptr;
    {
        std::lock_guard guard(p.Lock);
        // Other threads may still unlock tiles: none of them may start a
        // thread that nobody would stop.
        p.ThreadStopped = true;
        thread = p.Thread;
        retired = p.Retired;
        p.Thread = nullptr;
        p.Retired = nullptr;
    }
    // Waited for outside the paging lock, which the thread's step takes.
    PagingThreadStop(thread);
    PagingThreadStop(retired);
}

bool PagingThreadTick()
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    // Only the registered paging thread steps: one that was stopped (or any
    // other caller) ends without touching the thread references.
    TFGEPaggingThread* self = TFGEPaggingThread::Current();
    if (!self || p.Thread != self)
        return false;
    if (2 * p.DirtyBytes.load() < p.Limit.load()) {
        JoinRetired(p);
        p.Retired = self;
        p.Thread = nullptr;
        return false;
    }
    if (pTile tile = p.Dirty.Oldest) {
        TileWriteToSwap(tile);
        if (!tile->Dirty && tile->SwapOffset >= 0) {
            TakeOff(p, tile, false);
            PushNewest(p.Clean, tile);
        }
    }
    return true;
}

void PagingShutdown()
{
    PagingStopThread();
    PagingSetLimit(0);
}
