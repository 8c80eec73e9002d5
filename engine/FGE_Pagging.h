#pragma once
// Paging of unlocked tiles under a memory limit: two least-recently-used
// lists (clean: an identical copy is in the swap file; dirty: not), eviction
// of the oldest tiles and an idle thread that writes dirty tiles ahead of
// need. Lock order: the paging lock before the swap lock, never the reverse.

#include "engine/FGE_TileTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class TFGEPaggingThread;

struct TPagingList {
    TTile* Oldest = nullptr;
    TTile* Newest = nullptr;
    size_t Count = 0;
    bool HoldsDirty = false;
};

// Room kept free below the limit when a tile enters the lists.
inline constexpr uint64_t kPagingReserve = 28672;
inline constexpr uint32_t kPagingThreadPeriod = 250;

// The paging lock guards the lists, the counters and the thread reference.
std::recursive_mutex& PagingLock();

// Whether a paging thread may be started; set before the memory manager is activated.
extern std::atomic<bool> UsePaggingThread;

void PagingInit(uint64_t limit);
// Clears the initialised state so that a later PagingInit sets the limit again.
void PagingFinish();
// Called at the last unlock of a tile that still has owners. Resident
// tiles already on the right list are left where they are (their use is
// recorded by the lock), so that only a tile entering the lists, or a clean
// one that was written, takes the paging lock.
void PagingTouchTile(pTile tile);
// Whether PagingTouchTile has anything to do for the tile; the caller holds
// the tile (kTileHeld).
bool PagingWantsTile(const TTile* tile);
void PagingUntrackTile(pTile tile);
void PagingSetLimit(uint64_t limit);
// The caller holds the paging lock. Tiles locked or used since they were
// listed are passed over (moved to the newest end).
bool PagingEvictOne();
uint64_t PagingGetLimit();
uint64_t PagingGetBytesInMemory();
uint64_t PagingGetDirtyBytes();
// The oldest tile of the clean or dirty list (for diagnostics and tests);
// the caller holds the paging lock.
pTile PagingOldestClean();
pTile PagingOldestDirty();

using TPagingStep = bool (*)();
TFGEPaggingThread* PagingThreadStart(uint32_t period, TPagingStep step);
void PagingThreadStop(TFGEPaggingThread* thread);
// True while the paging thread runs.
bool PagingThreadRunning();
// Stops the running paging thread, if any, and waits for it (shut-down): no
// new thread starts until the next PagingInit.
void PagingStopThread();
// The paging thread's step; false on any thread but the registered one.
bool PagingThreadTick();
void PagingShutdown();
