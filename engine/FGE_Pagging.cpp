#include "engine/FGE_Pagging.h"

#include "engine/FGE_PaggingThread.h"
#include "engine/FGE_TilesCache.h"

#include <memory>

std::atomic<bool> UsePaggingThread{true};

namespace {

struct TPaging {
    TPaging() { Dirty.HoldsDirty = true; }
    TPaging(const TPaging&) = delete;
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
}

void LinkNewest(TPagingList& list, pTile tile)
{
    tile->Older = list.Newest;
    tile->Newer = nullptr;
    if (list.Newest)
        list.Newest->Newer = tile;
    else
        list.Oldest = tile;
    list.Newest = tile;
}

// The tile is held (or unreachable by others) while it changes lists.
void PushNewest(TPagingList& list, pTile tile)
{
    LinkNewest(list, tile);
    ++list.Count;
    tile->PagingList = &list;
}

// Moves a listed tile to the newest end of its own list. Its lock holders
// may be reading which list it is on: that stays as it is.
void MoveToNewest(TPagingList& list, pTile tile)
{
    if (list.Newest == tile)
        return;
    Unlink(list, tile);
    LinkNewest(list, tile);
}

// The counters change under the paging lock only; others read them without it.
void Add(std::atomic<uint64_t>& counter, uint64_t bytes)
{
    counter.store(counter.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}
void Subtract(std::atomic<uint64_t>& counter, uint64_t bytes)
{
    counter.store(counter.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
}

// Takes a listed tile off its list; the counters follow.
void TakeOff(TPaging& p, pTile tile, bool countMemory)
{
    TPagingList* list = tile->PagingList;
    if (!list)
        return;
    if (list == &p.Dirty)
        Subtract(p.DirtyBytes, tile->Size);
    if (countMemory)
        Subtract(p.BytesInMemory, tile->Size);
    Unlink(*list, tile);
    --list->Count;
    tile->PagingList = nullptr;
}

// Holds an unlocked tile so that nobody locks it meanwhile; false when it is
// locked or held elsewhere.
bool Hold(pTile tile)
{
    int32_t unlocked = 0;
    return tile->LockCount.compare_exchange_strong(unlocked, kTileHeld);
}

void Release(pTile tile) { tile->LockCount.store(0, std::memory_order_release); }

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

bool PagingWantsTile(const TTile* tile)
{
    if (!tile->Data)
        return false;
    const TPagingList* list = tile->PagingList;
    if (list)
        return !list->HoldsDirty && (tile->Dirty.load() || tile->SwapOffset < 0);
    // Without room and without a swap file to make room in, the tile could
    // only stay off the lists.
    TPaging& p = Paging();
    return p.BytesInMemory.load() + kPagingReserve <= p.Limit.load() || SwapFilePresent();
}

void PagingTouchTile(pTile tile)
{
    TPaging& p = Paging();
    std::lock_guard guard(p.Lock);
    // A tile locked again meanwhile is left to its next unlock.
    if (!Hold(tile))
        return;
    struct Held {
        pTile Tile;
        ~Held() { Release(Tile); }
    } held{tile};
    if (!tile->Data)
        return;
    TPagingList& target = (tile->Dirty.load() || tile->SwapOffset < 0) ? p.Dirty : p.Clean;
    if (tile->PagingList == &target)
        return;  // already listed where it belongs; its locks recorded the use
    if (tile->PagingList) {
        TakeOff(p, tile, false);
    } else {
        while (p.BytesInMemory.load() + kPagingReserve > p.Limit.load()) {
            if (!PagingEvictOne())
                return;  // nothing to evict: the tile stays resident and uncounted
        }
        Add(p.BytesInMemory, tile->Size);
        tile->Referenced.store(false, std::memory_order_relaxed);  // the newest end is use enough
    }
    PushNewest(target, tile);
    if (&target == &p.Dirty) {
        Add(p.DirtyBytes, tile->Size);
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
    // The oldest clean tile goes first, else the oldest dirty one. A tile
    // that is locked, or was locked since it entered the list, moves to the
    // newest end instead; every tile is looked at at most twice a call.
    for (TPagingList* list : {&p.Clean, &p.Dirty}) {
        for (size_t budget = 2 * list->Count; budget > 0 && list->Oldest; --budget) {
            pTile victim = list->Oldest;
            if (victim->Referenced.exchange(false, std::memory_order_relaxed) || !Hold(victim)) {
                MoveToNewest(*list, victim);
                continue;
            }
            TakeOff(p, victim, true);
            if (victim->Dirty.load() || victim->SwapOffset < 0)
                TileWriteToSwap(victim);
            const bool written = !victim->Dirty.load() && victim->SwapOffset >= 0;
            if (written)
                TileFreeData(victim);  // else the data stay, off the lists until the next unlock
            Release(victim);
            return written;
        }
    }
    return false;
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
    // The oldest dirty tile nobody holds is written and becomes clean.
    for (size_t budget = p.Dirty.Count; budget > 0 && p.Dirty.Oldest; --budget) {
        pTile tile = p.Dirty.Oldest;
        if (!Hold(tile)) {
            MoveToNewest(p.Dirty, tile);
            continue;
        }
        TileWriteToSwap(tile);
        if (!tile->Dirty.load() && tile->SwapOffset >= 0) {
            TakeOff(p, tile, false);
            PushNewest(p.Clean, tile);
        }
        Release(tile);
        break;
    }
    return true;
}

void PagingShutdown()
{
    PagingStopThread();
    PagingSetLimit(0);
}
