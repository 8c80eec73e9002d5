#pragma once
// Tiles and tile managers: every pixel of a map lives in tiles of at most
// 64 x 64 pixels, shared copy-on-write between managers, made resident on
// lock and handed to the paging on the last unlock.

#include <atomic>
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

struct TTile {
    std::atomic<int32_t> LockCount{0};
    std::atomic<int32_t> WriteCount{0};
    std::atomic<int32_t> ShareCount{0};
    bool Dirty = false;
    // The tile holds defined content, resident or in the swap file.
    bool Valid = false;
    uint8_t BytesPerPixel = 0;
    uint16_t Width = kTileSize;
    uint16_t Height = kTileSize;
    uint32_t Size = 0;
    uint8_t* Data = nullptr;
    int64_t SwapOffset = -1;
    TTileOwner* Owners = nullptr;  // newest owner first
    // Paging list links (guarded by the paging lock).
    TTile* Newer = nullptr;
    TTile* Older = nullptr;
    TPagingList* PagingList = nullptr;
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
};

// Open tile locks in the process (diagnostic only).
extern std::atomic<int32_t> TileLockCount;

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
// Inclusive corners; the buffer's first byte is pixel (X1, Y1).
void TileManagerReadRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, void* buffer,
                         std::ptrdiff_t stride);
void TileManagerWriteRect(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                          const void* buffer, std::ptrdiff_t stride);
