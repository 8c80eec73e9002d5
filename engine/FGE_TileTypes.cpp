#include "engine/FGE_TileTypes.h"

#include "engine/FGE_Pagging.h"
#include "engine/FGE_TilesCache.h"
#include "engine/FGE_Types.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <thread>

// Tile memory comes from slabs of our own except in sanitised builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVENNA_TILE_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVENNA_TILE_SLABS 0
#endif
#endif
#ifndef CORVENNA_TILE_SLABS
#define CORVENNA_TILE_SLABS 1
#endif

TTileLockCounter TileLockCount;

void TTileLockCounter::Add(int32_t delta)
{
    // Not synchronised: a thread owns its cell (past kCells threads, cells
    // are shared and a count may get lost, which a diagnostic can bear).
    static std::atomic<uint32_t> nextCell{0};
    static thread_local int cell = -1;
    if (cell < 0)
        cell = int(nextCell.fetch_add(1, std::memory_order_relaxed) % kCells);
    std::atomic<int32_t>& count = FCells[cell].Count;
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

int32_t TTileLockCounter::load(std::memory_order) const
{
    int32_t sum = 0;
    for (const TCell& c : FCells)
        sum += c.Count.load(std::memory_order_relaxed);
    return sum;
}

namespace {

// Tile records come from chunks of their own, so that the records of a map
// lie together instead of between the tiles' pixel blocks: walking a grid
// (sharing, releasing) then runs through a few pages instead of one a tile.
class TTileRecordPool {
public:
    void* Alloc()
    {
        TLocal& local = Local();
        if (local.Count > 0)
            return local.Items[--local.Count];
        std::lock_guard guard(FLock);
        if (FFree.empty()) {
            auto chunk = std::make_unique<Slot[]>(kChunk);
            for (size_t i = kChunk; i-- > 0;)
                FFree.push_back(&chunk[i]);
            FChunks.push_back(std::move(chunk));
        }
        // Half a front's worth at once, so that the next records need no lock.
        while (local.Count < local.Room / 2 - 1 && FFree.size() > 1) {
            local.Items[local.Count++] = FFree.back();
            FFree.pop_back();
        }
        void* record = FFree.back();
        FFree.pop_back();
        return record;
    }
    void Free(void* record)
    {
        TLocal& local = Local();
        if (local.Count >= local.Room) {
            std::lock_guard guard(FLock);
            for (; local.Count > local.Room / 2; --local.Count)
                FFree.push_back(local.Items[local.Count - 1]);
            if (local.Room == 0) {
                FFree.push_back(record);
                return;
            }
        }
        local.Items[local.Count++] = record;
    }

private:
    struct Slot {
        alignas(TTile) unsigned char bytes[sizeof(TTile)];
    };
    static constexpr size_t kChunk = 1024;
    // A few free records per thread, taken and given without the lock; a
    // thread that ends hands its records back.
    static constexpr int kLocal = 32;
    struct TLocal {
        void* Items[kLocal];
        int Count = 0;
        int Room = kLocal;  // 0 once the thread's objects are being destroyed
        ~TLocal();
    };
    static TLocal& Local()
    {
        static thread_local TLocal local;
        return local;
    }
    void GiveBack(TLocal& local)
    {
        std::lock_guard guard(FLock);
        for (; local.Count > 0; --local.Count)
            FFree.push_back(local.Items[local.Count - 1]);
    }
    std::mutex FLock;
    std::vector<void*> FFree;
    std::vector<std::unique_ptr<Slot[]>> FChunks;
};

TTileRecordPool& RecordPool()
{
    static TTileRecordPool* pool = new TTileRecordPool;  // outlives every static map
    return *pool;
}

TTileRecordPool::TLocal::~TLocal()
{
    Room = 0;  // records freed later on this thread go straight to the shared list
    RecordPool().GiveBack(*this);
}

void DeleteTileRecord(pTile tile)
{
    tile->~TTile();
    RecordPool().Free(tile);
}

TTileManager* NewestOwner(const TTile* tile)
{
    return tile->Owners ? tile->Owners->Manager : nullptr;
}

// Frees a tile that has neither owners nor locks; the caller holds it
// (kTileHeld), so only the paging's walk over its list can still reach it.
void FreeTileRecord(pTile& tile)
{
    if (tile->PagingList)
        PagingUntrackTile(tile);
    TileFreeData(tile);
    TileFreeSwapSlot(tile);
    TTileOwner* owner = tile->Owners;
    while (owner) {
        TTileOwner* next = owner->Next;
        if (owner != &tile->FirstOwner)
            delete owner;
        owner = next;
    }
    DeleteTileRecord(tile);
    tile = nullptr;
}

std::mutex& GridLock()
{
    static std::mutex* lock = new std::mutex;  // outlives every static map
    return *lock;
}

// The slots are made once; readers on other threads see them complete.
void BuildGrid(TTileManager* manager)
{
    if (manager->GridReady.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(GridLock());
    if (manager->Tiles.empty())
        manager->Tiles.assign(static_cast<size_t>(manager->Rows) * manager->Columns, nullptr);
    manager->GridReady.store(true, std::memory_order_release);
}

std::atomic_ref<pTile> SlotRef(TTileManager* manager, int32_t index)
{
    return std::atomic_ref<pTile>(manager->Tiles[static_cast<size_t>(index)]);
}

// The tile of a slot, made on first use with the slot's reduced size at the
// right and bottom edges. Threads reading one map may meet here: the first
// tile put into the slot wins and the others are dropped unused.
pTile SlotTile(TTileManager* manager, int32_t index)
{
    BuildGrid(manager);
    std::atomic_ref<pTile> slot = SlotRef(manager, index);
    if (pTile tile = slot.load(std::memory_order_acquire))
        return tile;
    pTile tile = TileNew(manager->BytesPerPixel);
    const int32_t column = index % manager->Columns;
    const int32_t row = index / manager->Columns;
    if (column == manager->Columns - 1)
        tile->Width = static_cast<uint16_t>(manager->Width - column * kTileSize);
    if (row == manager->Rows - 1)
        tile->Height = static_cast<uint16_t>(manager->Height - row * kTileSize);
    tile->Size = uint32_t(tile->Width) * tile->Height * tile->BytesPerPixel;
    TileAddOwner(tile, manager, index);
    pTile expected = nullptr;
    if (slot.compare_exchange_strong(expected, tile, std::memory_order_acq_rel))
        return tile;
    DeleteTileRecord(tile);  // its one owner entry is the record's own
    return expected;
}

// Writes the map's fill pixel into a tile's memory (`data`: the tile's own
// by default).
void FillWithPixel(const TTileManager* manager, const TTile* tile, uint8_t* data = nullptr)
{
    if (!data)
        data = tile->Data;
    const uint8_t* p = manager->FillPixel;
    switch (tile->BytesPerPixel) {
    case 1: std::memset(data, p[0], tile->Size); break;
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        EngineFill32(data, tile->Size / 4, v);
        break;
    }
    default:
        for (uint32_t i = 0; i + tile->BytesPerPixel <= tile->Size; i += tile->BytesPerPixel)
            std::memcpy(data + i, p, tile->BytesPerPixel);
        break;
    }
}

// A private copy of a shared tile for `manager`'s slot `index`, locked once.
pTile CloneIntoSlot(TTileManager* manager, int32_t index, pTile source)
{
    // The source is locked for the copy even when resident, so that no
    // eviction on another thread frees its data meanwhile.
    TileLock(source);
    pTile clone = TileNew(source->BytesPerPixel);
    clone->Width = source->Width;
    clone->Height = source->Height;
    clone->Size = source->Size;
    clone->Valid = source->Valid.load();
    try {
        TileAllocData(clone);
    } catch (...) {
        DeleteTileRecord(clone);
        TileUnlock(source, false);
        throw;
    }
    // The records change before the pixels are copied: the copy pushes them
    // out of the nearest cache. The source stays locked (and alive) until
    // the copy is done.
    TileAddOwner(clone, manager, index);
    // Nobody else knows the clone yet: it enters the slot already locked.
    clone->LockCount.store(1, std::memory_order_relaxed);
    TileLockCount.Add(1);
    SlotRef(manager, index).store(clone, std::memory_order_release);
    TileRemoveOwner(source, manager, index);
    EngineMove(source->Data, clone->Data, clone->Size);
    TileUnlock(source, false);
    return clone;
}

}  // namespace

pTile TileNew(int bytesPerPixel)
{
    auto* tile = new (RecordPool().Alloc()) TTile;
    tile->BytesPerPixel = static_cast<uint8_t>(bytesPerPixel);
    return tile;
}

namespace {

// Memory of whole tiles (64 x 64 at 1, 3 or 4 bytes per pixel: 4, 12 and
// 16 KiB, each a whole number of pages) comes from slabs of our own, one set
// per size. A freed block stays ready for the next tile up to a bound; past
// it, its pages go back to the system at once while the block waits in its
// list. The resident memory thus follows the tiles in memory (the paging
// limit) plus the bound: the general allocator, given tens of thousands of
// aligned tile blocks of mixed sizes, kept freed ones it never reused.
// Sanitised builds take every block from the general allocator, so that its
// checks see every tile.
class TTileMemoryCache {
public:
    static constexpr size_t kMaxCachedBytes = size_t(64) << 20;
    static constexpr size_t kSlabBytes = size_t(4) << 20;

    uint8_t* Take(size_t size)
    {
        const int c = ClassOf(size);
        if (c < 0)
            return static_cast<uint8_t*>(::operator new(size, std::align_val_t(kTileAlignment)));
        TLocal& local = Local();
        if (local.Count[c] > 0)
            return local.Blocks[c][--local.Count[c]];
        return TakeShared(size, c);
    }
    uint8_t* TakeShared(size_t size, int c)
    {
        std::lock_guard guard(FLock);
        TSizeClass& k = FClasses[c];
        if (!k.Warm.empty()) {
            uint8_t* block = k.Warm.back();
            k.Warm.pop_back();
            FCachedBytes -= size;
            return block;
        }
#if CORVENNA_TILE_SLABS
        if (k.Cold.empty())
            AddSlab(k, size);
        uint8_t* block = k.Cold.back();
        k.Cold.pop_back();
        return block;
#else
        return static_cast<uint8_t*>(::operator new(size, std::align_val_t(kTileAlignment)));
#endif
    }
    void Give(uint8_t* block, size_t size)
    {
        const int c = ClassOf(size);
        if (c < 0) {
            ::operator delete(block, std::align_val_t(kTileAlignment));
            return;
        }
        TLocal& local = Local();
        if (local.Count[c] < local.Room) {
            local.Blocks[c][local.Count[c]++] = block;
            return;
        }
        GiveShared(block, size, c);
    }

private:
    // A few warm blocks per thread and size, taken and given without the
    // lock (a tile cloned, written and dropped again and again reuses them);
    // a thread that ends hands them back.
    static constexpr int kLocal = 4;
    struct TLocal {
        uint8_t* Blocks[3][kLocal];
        int Count[3] = {0, 0, 0};
        int Room = kLocal;  // 0 once the thread's objects are being destroyed
        ~TLocal();
    };
    static TLocal& Local()
    {
        static thread_local TLocal local;
        return local;
    }
    static size_t SizeOfClass(int c) { return c == 0 ? 64 * 64 * 1 : c == 1 ? 64 * 64 * 3 : 64 * 64 * 4; }

    void GiveShared(uint8_t* block, size_t size, int c)
    {
        std::lock_guard guard(FLock);
        TSizeClass& k = FClasses[c];
        if (FCachedBytes + size <= kMaxCachedBytes) {
            k.Warm.push_back(block);
            FCachedBytes += size;
            return;
        }
#if CORVENNA_TILE_SLABS
        ::madvise(block, size, MADV_DONTNEED);
        k.Cold.push_back(block);
#else
        ::operator delete(block, std::align_val_t(kTileAlignment));
#endif
    }

    struct TSizeClass {
        std::vector<uint8_t*> Warm;  // pages resident, ready at once
        std::vector<uint8_t*> Cold;  // pages given back; a first touch maps them anew
    };

    static int ClassOf(size_t size)
    {
        switch (size) {
        case 64 * 64 * 1: return 0;
        case 64 * 64 * 3: return 1;
        case 64 * 64 * 4: return 2;
        default: return -1;
        }
    }
#if CORVENNA_TILE_SLABS
    static void AddSlab(TSizeClass& k, size_t size)
    {
        const size_t count = kSlabBytes / size;
        void* slab = ::mmap(nullptr, count * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (slab == MAP_FAILED)
            throw std::bad_alloc();
        k.Cold.reserve(k.Cold.size() + count);
        for (size_t i = count; i-- > 0;)
            k.Cold.push_back(static_cast<uint8_t*>(slab) + i * size);
    }
#endif
    std::mutex FLock;
    TSizeClass FClasses[3];
    size_t FCachedBytes = 0;
};

TTileMemoryCache& MemoryCache()
{
    static TTileMemoryCache* cache = new TTileMemoryCache;  // outlives every static map
    return *cache;
}

TTileMemoryCache::TLocal::~TLocal()
{
    Room = 0;  // tiles freed later on this thread go straight to the shared lists
    for (int c = 0; c < 3; ++c)
        for (; Count[c] > 0; --Count[c])
            MemoryCache().GiveShared(Blocks[c][Count[c] - 1], SizeOfClass(c), c);
}

size_t AllocationSize(const TTile* tile)
{
    return (static_cast<size_t>(tile->Size) + kTileAlignment - 1) & ~(kTileAlignment - 1);
}

}  // namespace

static uint8_t* TakeTileMemory(const TTile* tile) { return MemoryCache().Take(AllocationSize(tile)); }

void TileAllocData(pTile tile)
{
    if (!tile->Data)
        tile->Data = TakeTileMemory(tile);
}

void TileFreeData(pTile tile)
{
    if (tile->Data) {
        MemoryCache().Give(tile->Data, AllocationSize(tile));
        tile->Data = nullptr;
    }
}

namespace {

// Gives a held tile that has no data and no swap slot fresh memory, with the
// map's fill pixel when it has one and no fill routine.
void GiveFreshMemory(pTile tile)
{
    const TTileManager* owner = NewestOwner(tile);
    const bool fill = !tile->Valid && owner && owner->HasFillPixel && !owner->FillRoutine;
    uint8_t* data = TakeTileMemory(tile);
    if (fill)
        FillWithPixel(owner, tile, data);
    tile->Data = data;
    tile->Valid = fill;
}

// Waits while another thread holds the tile. The paging holds tiles only
// under its lock (while it writes or moves them): waiting for the lock once
// sees those holds end. The others (a first lock making the data resident
// and filling it, a look) end without it: give way until they have.
void WaitWhileHeld(const TTile* tile)
{
    {
        std::lock_guard guard(PagingLock());
    }
    while (tile->LockCount.load() < 0)
        std::this_thread::yield();
}

}  // namespace

void TileLock(pTile tile)
{
    // A tile with locks is resident, filled and stays on its paging list:
    // one more lock is one more count. The first lock holds the tile while
    // it makes the data resident (from fresh memory or the swap file) and
    // fills content that is not valid, so that no eviction runs meanwhile
    // and two lockers never both load or fill it; neither needs the paging
    // lock.
    int32_t held = tile->LockCount.load();
    for (;;) {
        if (held > 0) {
            if (tile->LockCount.compare_exchange_weak(held, held + 1))
                break;
        } else if (held == 0) {
            if (!tile->LockCount.compare_exchange_weak(held, kTileHeld))
                continue;
            try {
                if (!tile->Data) {
                    if (tile->SwapOffset < 0)
                        GiveFreshMemory(tile);
                    else
                        TileLoadData(tile);  // a failed read leaves the tile unlocked
                }
                // Filled while held: a second locker waits for the content
                // instead of reading it half made.
                if (!tile->Valid)
                    TileInitContent(NewestOwner(tile), tile);
            } catch (...) {
                tile->LockCount.store(0, std::memory_order_release);
                throw;
            }
            tile->LockCount.store(1, std::memory_order_release);
            break;
        } else {
            WaitWhileHeld(tile);
            held = tile->LockCount.load();
        }
    }
    TileLockCount.Add(1);
    // Use since the tile entered its list (which cannot change while it is locked).
    if (tile->PagingList && !tile->Referenced.load(std::memory_order_relaxed))
        tile->Referenced.store(true, std::memory_order_relaxed);
}

void TileUnlock(pTile& tile, bool wrote)
{
    TileLockCount.Add(-1);
    if (wrote)
        tile->WriteCount.fetch_sub(1);
    // Only a tile that enters the paging lists, or a clean one that was
    // written, needs the paging lock. Which list the tile is on can be read
    // while it is locked: the likely last unlock looks before it lets go.
    const bool last = tile->LockCount.load() == 1;
    const bool wants = last && PagingWantsTile(tile);
    if (tile->LockCount.fetch_sub(1) != 1)
        return;
    if (tile->ShareCount.load() == 0) {
        TileDisposeIfUnused(tile);
        return;
    }
    if (!last) {
        // Another holder let go in between: look while holding the tile; a
        // tile locked again meanwhile is left to its next unlock.
        int32_t unlocked = 0;
        if (!tile->LockCount.compare_exchange_strong(unlocked, kTileHeld))
            return;
        const bool touch = PagingWantsTile(tile);
        tile->LockCount.store(0, std::memory_order_release);
        if (touch)
            PagingTouchTile(tile);
        return;
    }
    if (wants)
        PagingTouchTile(tile);
}

bool TileHoldsData(const TTile* tile)
{
    // A locked tile is resident. Otherwise the tile is held for the look, so
    // that an eviction (which holds it while it moves the pixels to the swap
    // file) has either finished or not begun.
    auto* t = const_cast<TTile*>(tile);
    int32_t held = t->LockCount.load();
    for (;;) {
        if (held > 0)
            return true;
        if (held == 0) {
            if (!t->LockCount.compare_exchange_weak(held, kTileHeld))
                continue;
            const bool holds = t->Data != nullptr || t->SwapOffset >= 0;
            t->LockCount.store(0, std::memory_order_release);
            return holds;
        }
        WaitWhileHeld(t);
        held = t->LockCount.load();
    }
}

void TileDisposeIfUnused(pTile& tile)
{
    if (!tile || tile->ShareCount.load() != 0)
        return;
    // Held by us, the tile is out of every other thread's reach but the
    // paging's walk over its list, which runs under the paging lock.
    int32_t unlocked = 0;
    while (!tile->LockCount.compare_exchange_strong(unlocked, kTileHeld)) {
        if (unlocked > 0)
            return;  // its last unlock frees it
        WaitWhileHeld(tile);
        unlocked = 0;
    }
    FreeTileRecord(tile);
}

void TileInitContent(TTileManager* manager, pTile tile)
{
    if (!tile->Data) {
        // A swapped-out tile keeps its content; a tile without any data
        // stays undefined until its memory exists.
        tile->Valid = tile->SwapOffset >= 0;
        return;
    }
    tile->Valid = true;
    if (!manager)
        return;
    if (manager->HasFillPixel)
        FillWithPixel(manager, tile);
    if (manager->FillRoutine)
        manager->FillRoutine(manager, tile, manager->UserData);
}

void TileAddOwner(pTile tile, TTileManager* manager, int32_t index)
{
    if (tile->ShareCount.load() > 0 && !tile->Valid)
        TileInitContent(NewestOwner(tile), tile);
    // Owner lists change on one thread at a time; others only read the count.
    tile->ShareCount.store(tile->ShareCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    TTileOwner* entry = &tile->FirstOwner;
    if (tile->FirstOwnerUsed)
        entry = new TTileOwner;
    else
        tile->FirstOwnerUsed = true;
    *entry = TTileOwner{tile->Owners, index, manager};
    tile->Owners = entry;
}

void TileRemoveOwner(pTile& tile, TTileManager* manager, int32_t index)
{
    TTileOwner** link = &tile->Owners;
    while (*link && !((*link)->Manager == manager && (*link)->Index == index))
        link = &(*link)->Next;
    if (!*link)
        return;
    TTileOwner* entry = *link;
    *link = entry->Next;
    if (entry == &tile->FirstOwner)
        tile->FirstOwnerUsed = false;
    else
        delete entry;
    tile->ShareCount.store(tile->ShareCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    TileDisposeIfUnused(tile);
}

// --- tile managers ----------------------------------------------------------

TTileManager* TileManagerCreate(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return nullptr;
    // Grid indices are 32-bit and a tile records its bytes per pixel in one
    // byte: a map beyond either is refused rather than wrapped.
    const int64_t rows = (int64_t(height) + kTileSize - 1) / kTileSize;
    const int64_t columns = (int64_t(width) + kTileSize - 1) / kTileSize;
    if (rows * columns > INT32_MAX || bytesPerPixel > UINT8_MAX)
        return nullptr;
    auto* manager = new TTileManager;
    manager->Width = width;
    manager->Height = height;
    manager->BytesPerPixel = bytesPerPixel;
    manager->Rows = static_cast<int32_t>(rows);
    manager->Columns = static_cast<int32_t>(columns);
    return manager;
}

TTileManager* TileManagerAddRef(TTileManager* manager)
{
    if (manager)
        manager->RefCount.fetch_add(1);
    return manager;
}

void TileManagerRelease(TTileManager* manager)
{
    if (!manager || manager->RefCount.fetch_sub(1) != 1)
        return;
    for (size_t i = 0; i < manager->Tiles.size(); ++i) {
        pTile tile = manager->Tiles[i];
        if (tile)
            TileRemoveOwner(tile, manager, static_cast<int32_t>(i));
    }
    manager->Tiles.clear();
    delete manager;
}

void TileManagerSetFillRoutine(TTileManager* manager, TTileFillRoutine routine, void* userData)
{
    manager->FillRoutine = routine;
    manager->UserData = userData;
}

void TileManagerSetFillPixel(TTileManager* manager, const uint8_t* pixel)
{
    manager->HasFillPixel = pixel != nullptr;
    std::memset(manager->FillPixel, 0, sizeof manager->FillPixel);
    if (pixel)
        std::memcpy(manager->FillPixel, pixel, std::min<size_t>(size_t(manager->BytesPerPixel), 4));
}

pTile TileManagerExistingTile(TTileManager* manager, int32_t index)
{
    if (!manager || index < 0 || index >= manager->Rows * manager->Columns ||
        !manager->GridReady.load(std::memory_order_acquire))
        return nullptr;
    return SlotRef(manager, index).load(std::memory_order_acquire);
}

bool TileManagerReadsFillPixel(TTileManager* manager, int32_t index)
{
    if (!manager || !manager->HasFillPixel)
        return false;
    // A tile that is not valid holds no content anywhere: its first lock
    // would give it the fill pixel.
    const pTile tile = TileManagerExistingTile(manager, index);
    return !tile || !tile->Valid.load();
}

pTile TileManagerGetTile(TTileManager* manager, int32_t index, bool lock, bool write)
{
    if (!manager || index < 0 || index >= manager->Rows * manager->Columns)
        return nullptr;
    pTile tile = SlotTile(manager, index);
    if (!lock)
        return tile;
    if (write && tile->ShareCount.load() > 1)
        tile = CloneIntoSlot(manager, index, tile);
    else
        TileLock(tile);
    if (write) {
        // Only now, locked, may the tile be marked dirty: the paging writes
        // and cleans only tiles nobody has locked.
        tile->WriteCount.fetch_add(1);
        tile->Dirty.store(true, std::memory_order_relaxed);
    }
    return tile;
}

pTile TileManagerTileAtPixel(TTileManager* manager, int32_t x, int32_t y, bool lock, bool write)
{
    if (!manager || x < 0 || y < 0 || x >= manager->Width || y >= manager->Height)
        return nullptr;
    return TileManagerGetTile(manager, (y >> kTileShift) * manager->Columns + (x >> kTileShift), lock, write);
}

pTile TileManagerTileAtCell(TTileManager* manager, int32_t column, int32_t row, bool lock, bool write)
{
    if (!manager || column < 0 || row < 0 || column >= manager->Columns || row >= manager->Rows)
        return nullptr;
    return TileManagerGetTile(manager, row * manager->Columns + column, lock, write);
}

void TileManagerSetTile(TTileManager* manager, int32_t index, pTile tile)
{
    if (!manager || !tile || index < 0 || index >= manager->Rows * manager->Columns)
        return;
    BuildGrid(manager);
    // The new owner is added before the old one is removed, so putting a
    // tile into its own slot never frees it.
    TileAddOwner(tile, manager, index);
    pTile old = manager->Tiles[static_cast<size_t>(index)];
    if (old)
        TileRemoveOwner(old, manager, index);
    manager->Tiles[static_cast<size_t>(index)] = tile;
}

void TileManagerSetTileAtPixel(TTileManager* manager, int32_t x, int32_t y, pTile tile)
{
    if (!manager || x < 0 || y < 0 || x >= manager->Width || y >= manager->Height)
        return;
    TileManagerSetTile(manager, (y >> kTileShift) * manager->Columns + (x >> kTileShift), tile);
}

void TileManagerInvalidateTile(TTileManager* manager, int32_t index)
{
    if (!manager || index < 0 || index >= manager->Rows * manager->Columns || manager->Tiles.empty())
        return;
    pTile tile = manager->Tiles[static_cast<size_t>(index)];
    if (!tile || !tile->Valid)
        return;
    if (tile->ShareCount.load() > 1) {
        // The other owners keep the content; this slot gets a fresh tile.
        pTile fresh = TileNew(tile->BytesPerPixel);
        fresh->Width = tile->Width;
        fresh->Height = tile->Height;
        fresh->Size = tile->Size;
        TileAddOwner(fresh, manager, index);
        manager->Tiles[static_cast<size_t>(index)] = fresh;
        TileRemoveOwner(tile, manager, index);
        tile = fresh;
    }
    // Held, the tile is out of the paging's reach but for its list, which
    // is left under the paging lock only when the tile is on one. (A tile
    // nobody may invalidate, being locked, is dropped as before.)
    int32_t unlocked = 0;
    while (!tile->LockCount.compare_exchange_strong(unlocked, kTileHeld) && unlocked < 0) {
        WaitWhileHeld(tile);
        unlocked = 0;
    }
    const bool held = unlocked == 0;
    if (!held || tile->PagingList)
        PagingUntrackTile(tile);
    TileFreeData(tile);
    TileFreeSwapSlot(tile);
    tile->Valid = false;
    tile->Dirty = false;
    if (held)
        tile->LockCount.store(0, std::memory_order_release);
}

void TileManagerInvalidateTileAtPixel(TTileManager* manager, int32_t x, int32_t y)
{
    if (!manager || x < 0 || y < 0 || x >= manager->Width || y >= manager->Height)
        return;
    TileManagerInvalidateTile(manager, (y >> kTileShift) * manager->Columns + (x >> kTileShift));
}

void TileManagerInvalidateRect(TTileManager* manager, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!manager)
        return;
    const int32_t x2 = x + width - 1;
    const int32_t y2 = y + height - 1;
    for (int32_t ty = y; ty <= y2; ty += kTileSize - (ty & kTileMask))
        for (int32_t tx = x; tx <= x2; tx += kTileSize - (tx & kTileMask))
            TileManagerInvalidateTileAtPixel(manager, tx, ty);
}

int32_t TileManagerIndexOfTile(const TTileManager* manager, const TTile* tile)
{
    if (!manager || !tile)
        return 0;
    for (const TTileOwner* owner = tile->Owners; owner; owner = owner->Next)
        if (owner->Manager == manager)
            return owner->Index;
    return 0;
}

void TileManagerCellOfTile(const TTileManager* manager, const TTile* tile, int32_t& column, int32_t& row)
{
    const int32_t index = TileManagerIndexOfTile(manager, tile);
    const int32_t columns = manager && manager->Columns > 0 ? manager->Columns : 1;
    column = index % columns;
    row = index / columns;
}

void TileManagerGetOrigin(const TTileManager* manager, int32_t& x, int32_t& y)
{
    x = manager->OriginX;
    y = manager->OriginY;
}

void TileManagerSetOrigin(TTileManager* manager, int32_t x, int32_t y)
{
    manager->OriginX = x;
    manager->OriginY = y;
}

namespace {

// Writes a block of w x h pixels of the map's fill pixel into a buffer.
void FillBlockWithPixel(const TTileManager* manager, uint8_t* b, int32_t w, int32_t h, std::ptrdiff_t stride)
{
    const int bpp = manager->BytesPerPixel;
    const uint8_t* p = manager->FillPixel;
    const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(w) * bpp;
    uint8_t* first = b;
    switch (bpp) {
    case 1: std::memset(first, p[0], size_t(bytes)); break;
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        EngineFill32(first, w, v);
        break;
    }
    default:
        for (std::ptrdiff_t i = 0; i + bpp <= bytes; i += bpp)
            std::memcpy(first + i, p, size_t(bpp));
        break;
    }
    for (int32_t row = 1; row < h; ++row)
        std::memcpy(b + row * stride, first, size_t(bytes));
}

// Whether every pixel of the w x h block equals the manager's fill pixel.
bool BlockIsFillPixel(const TTileManager* manager, const uint8_t* b, int32_t w, int32_t h, std::ptrdiff_t stride)
{
    const int bpp = manager->BytesPerPixel;
    const uint8_t* p = manager->FillPixel;
    const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(w) * bpp;
    for (int32_t row = 0; row < h; ++row, b += stride) {
        // The first pixel equals the fill, and each pixel equals the one
        // before it: the whole row is the fill.
        if (std::memcmp(b, p, size_t(bpp)) != 0 ||
            (bytes > bpp && std::memcmp(b, b + bpp, size_t(bytes - bpp)) != 0))
            return false;
    }
    return true;
}

template <bool Write, typename Buffer>
void CopyRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, Buffer buffer,
              std::ptrdiff_t stride)
{
    if (X2 < X1 || Y2 < Y1)
        return;
    const int bpp = manager->BytesPerPixel;
    const auto move = EngineMove;
    for (int32_t y = Y1; y <= Y2; y += kTileSize - (y & kTileMask)) {
        for (int32_t x = X1; x <= X2; x += kTileSize - (x & kTileMask)) {
            auto* b = buffer + static_cast<std::ptrdiff_t>(x - X1) * bpp + static_cast<std::ptrdiff_t>(y - Y1) * stride;
            const int32_t index = (y >> kTileShift) * manager->Columns + (x >> kTileShift);
            // A tile never filled reads as the fill pixel and stays without
            // memory: reading it gives the fill, and writing nothing but the
            // fill into it leaves it as it is (a file's empty areas stay empty).
            if (TileManagerReadsFillPixel(manager, index)) {
                const int32_t tw = std::min(kTileSize, manager->Width - (x & ~kTileMask));
                const int32_t th = std::min(kTileSize, manager->Height - (y & ~kTileMask));
                const int32_t bw = std::min<int32_t>(tw - (x & kTileMask), X2 - x + 1);
                const int32_t bh = std::min<int32_t>(th - (y & kTileMask), Y2 - y + 1);
                if constexpr (!Write) {
                    FillBlockWithPixel(manager, b, bw, bh, stride);
                    continue;
                } else if (BlockIsFillPixel(manager, b, bw, bh, stride)) {
                    continue;
                }
            }
            pTile tile = TileManagerGetTile(manager, index, true, Write);
            const int32_t w = std::min<int32_t>(tile->Width - (x & kTileMask), X2 - x + 1);
            const int32_t h = std::min<int32_t>(tile->Height - (y & kTileMask), Y2 - y + 1);
            const std::ptrdiff_t tileStride = static_cast<std::ptrdiff_t>(tile->Width) * bpp;
            const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(w) * bpp;
            uint8_t* t = TilePixelAddress(tile, x, y);
            for (int32_t row = 0; row < h; ++row, t += tileStride, b += stride) {
                if constexpr (Write)
                    move(b, t, bytes);
                else
                    move(t, b, bytes);
            }
            TileUnlock(tile, Write);
        }
    }
}

}  // namespace

void TileManagerReadRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, void* buffer,
                         std::ptrdiff_t stride)
{
    CopyRect<false>(manager, X1, Y1, X2, Y2, static_cast<uint8_t*>(buffer), stride);
}

void TileManagerWriteRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          const void* buffer, std::ptrdiff_t stride)
{
    CopyRect<true>(manager, X1, Y1, X2, Y2, static_cast<const uint8_t*>(buffer), stride);
}
