#pragma once
// Tiles and tile managers: every pixel of a map lives in tiles of at most
// 64 x 64 pixels, shared copy-on-write between managers, made resident on
// lock and handed to the paging on the last unlock.

#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

inline constexpr int kTileSize = 64;
inline constexpr int kTileShift = 6;
inline constexpr int kTileMask = kTileSize - 1;
// Tile memory is aligned for fast block copies.
inline constexpr size_t kTileAlignment = 64;

struct TTileManager;

// One owner of a tile: the manager and the index of the tile in its grid.
struct TTileOwner {
    TTileOwner* Next;
    int32_t Index;
    TTileManager* Manager;
};

struct TPagingList;

// A lock count below zero: one thread holds the tile for a moment to change
// its memory or its place on the paging lists; lockers wait for it.
inline constexpr int32_t kTileHeld = INT32_MIN;

struct TTile {
    // Open locks, or kTileHeld. A tile with locks is resident and filled;
    // one more lock then needs no paging lock.
    std::atomic<int32_t> LockCount{0};
    std::atomic<int32_t> WriteCount{0};
    std::atomic<int32_t> ShareCount{0};
    std::atomic<bool> Dirty{false};
    // The tile holds defined content, resident or in the swap file.
    std::atomic<bool> Valid{false};
    // Locked again since it entered its paging list: the eviction passes it
    // over once and moves it to the newest end instead.
    std::atomic<bool> Referenced{false};
    uint8_t BytesPerPixel = 0;
    uint16_t Width = kTileSize;
    uint16_t Height = kTileSize;
    uint32_t Size = 0;
    uint8_t* Data = nullptr;
    int64_t SwapOffset = -1;
    TTileOwner* Owners = nullptr;  // newest owner first
    // Paging list links (guarded by the paging lock). A tile stays on its
    // list while it is locked; the list it is on changes only while the tile
    // is held (kTileHeld), so a lock holder may read PagingList.
    TTile* Newer = nullptr;
    TTile* Older = nullptr;
    TPagingList* PagingList = nullptr;
    // Most tiles have one owner: its entry lives here instead of on the heap.
    TTileOwner FirstOwner{};
    bool FirstOwnerUsed = false;
};
using pTile = TTile*;

using TTileFillRoutine = void (*)(TTileManager* manager, TTile* tile, void* userData);

struct TTileManager {
    std::atomic<int32_t> RefCount{1};
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
    int32_t Rows = 0;
    int32_t Columns = 0;
    // rows * columns slots once first used; a slot gets its tile on first use.
    std::vector<pTile> Tiles;
    TTileFillRoutine FillRoutine = nullptr;
    void* UserData = nullptr;
    // Set when every fresh tile of the map holds one pixel value (the first
    // BytesPerPixel bytes). Reading a tile that was never filled then gives
    // that pixel without making the tile resident.
    bool HasFillPixel = false;
    uint8_t FillPixel[4] = {};
    // Set once the slots exist; slots may then be read from any thread.
    std::atomic<bool> GridReady{false};
};

// Open tile locks in the process (diagnostic only). Threads count in cells
// of their own, so that lockers on different processors do not fight over
// one cache line; reading adds the cells up.
class TTileLockCounter {
public:
    void Add(int32_t delta);
    int32_t load(std::memory_order = std::memory_order_seq_cst) const;

private:
    static constexpr int kCells = 32;
    struct alignas(64) TCell {
        std::atomic<int32_t> Count{0};
    };
    TCell FCells[kCells];
};
extern TTileLockCounter TileLockCount;

// --- tiles ------------------------------------------------------------------

pTile TileNew(int bytesPerPixel);
void TileLock(pTile tile);
void TileUnlock(pTile& tile, bool wrote);
void TileAllocData(pTile tile);
void TileFreeData(pTile tile);
void TileDisposeIfUnused(pTile& tile);
inline int TileWidth(const TTile* tile) { return tile->Width; }
inline int TileHeight(const TTile* tile) { return tile->Height; }
inline int TileBytesPerPixel(const TTile* tile) { return tile->BytesPerPixel; }
// True when the tile holds pixels, resident or swapped out. Code that skips
// tiles "without data" must ask this, not look at the resident pointer.
// Safe while another thread's unlock evicts the tile.
bool TileHoldsData(const TTile* tile);
void TileAddOwner(pTile tile, TTileManager* manager, int32_t index);
void TileRemoveOwner(pTile& tile, TTileManager* manager, int32_t index);
inline uint8_t* TilePixelAddress(const TTile* tile, int32_t x, int32_t y)
{
    return tile->Data +
           (static_cast<size_t>(y & kTileMask) * tile->Width + static_cast<size_t>(x & kTileMask)) *
               tile->BytesPerPixel;
}
void TileInitContent(TTileManager* manager, pTile tile);

// --- tile managers ----------------------------------------------------------

TTileManager* TileManagerCreate(int32_t width, int32_t height, int32_t bytesPerPixel);
TTileManager* TileManagerAddRef(TTileManager* manager);
void TileManagerRelease(TTileManager* manager);
void TileManagerSetFillRoutine(TTileManager* manager, TTileFillRoutine routine, void* userData);
// The pixel every fresh tile holds (BytesPerPixel bytes); null: none.
void TileManagerSetFillPixel(TTileManager* manager, const uint8_t* pixel);
// True when reading the tile at the index gives the fill pixel without
// touching a tile: the map has a fill pixel and the slot holds no tile or one
// that was never filled. Safe on any thread.
bool TileManagerReadsFillPixel(TTileManager* manager, int32_t index);
// The tile in a slot, or null when the slot has none yet; makes nothing.
// Safe on any thread.
pTile TileManagerExistingTile(TTileManager* manager, int32_t index);
pTile TileManagerGetTile(TTileManager* manager, int32_t index, bool lock, bool write);
pTile TileManagerTileAtPixel(TTileManager* manager, int32_t x, int32_t y, bool lock, bool write);
pTile TileManagerTileAtCell(TTileManager* manager, int32_t column, int32_t row, bool lock, bool write);
void TileManagerSetTile(TTileManager* manager, int32_t index, pTile tile);
void TileManagerSetTileAtPixel(TTileManager* manager, int32_t x, int32_t y, pTile tile);
void TileManagerInvalidateTile(TTileManager* manager, int32_t index);
void TileManagerInvalidateTileAtPixel(TTileManager* manager, int32_t x, int32_t y);
void TileManagerInvalidateRect(TTileManager* manager, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t TileManagerIndexOfTile(const TTileManager* manager, const TTile* tile);
void TileManagerCellOfTile(const TTileManager* manager, const TTile* tile, int32_t& column, int32_t& row);
void TileManagerGetOrigin(const TTileManager* manager, int32_t& x, int32_t& y);
void TileManagerSetOrigin(TTileManager* manager, int32_t x, int32_t y);
// Inclusive corners; the buffer's first byte is pixel (X1, Y1). Reading a
// tile that TileManagerReadsFillPixel reports copies the fill pixel and
// leaves the tile as it is.
void TileManagerReadRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, void* buffer,
                         std::ptrdiff_t stride);
void TileManagerWriteRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          const void* buffer, std::ptrdiff_t stride);
