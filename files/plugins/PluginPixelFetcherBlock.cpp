/*
 * Gives plug-ins single-pixel reads and writes on a tiled map through handles that carry their own
 * operation slots. CreateNew resolves a data-access handle to a map, builds a fetcher over its
 * tiles and returns a record pointing at the pixel and settings functions. A pixel call first
 * checks the handle and looks the map up again, then works through the one tile the fetcher keeps
 * locked. A write must go through SnapshotBeforeWrite first, because the undo snapshot shares
 * tiles with the layer. A handle that is not recognised is answered with a negative code.
 */
#include "files/plugins/PluginPixelFetcherBlock.h"

#include "engine/FGE_TileTypes.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDataAccessBlock.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"

#include <algorithm>
#include <cstring>

TCVPluginPixelFetcher::TCVPluginPixelFetcher(TTileManager* tiles, int32_t width, int32_t height,
                                             int32_t bytesPerPixel, bool readOnly)
    : FTiles(TileManagerAddRef(tiles)), FWidth(width), FHeight(height), FBytesPerPixel(bytesPerPixel),
      FReadOnly(readOnly)
{
}

TCVPluginPixelFetcher::~TCVPluginPixelFetcher()
{
    // The tile comes from the manager, so its lock is given back before the reference that keeps
    // the manager is dropped.
    ReleaseTile();
    TileManagerRelease(FTiles);
}

void TCVPluginPixelFetcher::ReleaseTile()
{
    if (FTile != nullptr) {
        // A tile taken for writing carries a write count whether or not a
        // pixel was stored.
        TileUnlock(FTile, FTileWritable);
        FTile = nullptr;
    }
    FColumn = -1;
    FRow = -1;
}

// Makes FTile the tile that covers (x, y), keeping the held one when the cell is the same. Both
// callers pass coordinates inside the map, so the divisions see no negative values. With tiles of
// 64, (130, 70) lies in column 2, row 1, and a step to (191, 127) needs no new lookup. When it
// returns false no tile is held.
bool TCVPluginPixelFetcher::TakeTile(int32_t x, int32_t y)
{
    const int32_t column = x / kTileSize;
    const int32_t row = y / kTileSize;
    if (FTile != nullptr && column == FColumn && row == FRow)
        return true;
    ReleaseTile();
    FTile = TileManagerTileAtCell(FTiles, column, row, true, !FReadOnly);
    // A tile with another pixel size would make the copies read or write the wrong bytes, so it is
    // refused. If a tile was handed out it is unlocked here with the write flag it was taken with,
    // because ReleaseTile will not see it any more.
    if (FTile == nullptr || FTile->Data == nullptr || FTile->BytesPerPixel != FBytesPerPixel) {
        if (FTile != nullptr)
            TileUnlock(FTile, !FReadOnly);
        FTile = nullptr;
        return false;
    }
    FTileWritable = !FReadOnly;
    FColumn = column;
    FRow = row;
    return true;
}

// Fills buffer with FBytesPerPixel bytes, so the caller must provide at least that many. In mode 0
// outside the map, or when no tile can be taken, the buffer keeps its old content and the caller
// is not told.
void TCVPluginPixelFetcher::FetchPixel(int32_t x, int32_t y, uint8_t* buffer)
{
    const bool inside = x >= 0 && y >= 0 && x < FWidth && y < FHeight;
    if (!inside) {
        switch (FEdgeMode) {
        case 1:
            // An empty map has no pixel to wrap to: the remainder would divide by zero.
            if (FWidth < 1 || FHeight < 1)
                return;
            // The remainder keeps the sign of x, hence the correction: with a width of 100, -1
            // stays -1 and becomes 99, while 250 gives 50 at once.
            x %= FWidth;
            if (x < 0)
                x += FWidth;
            y %= FHeight;
            if (y < 0)
                y += FHeight;
            break;
        case 2:
            // With a size of 0 the upper limit would be -1, below the lower one, which std::clamp
            // does not allow.
            if (FWidth < 1 || FHeight < 1)
                return;
            x = std::clamp(x, 0, FWidth - 1);
            y = std::clamp(y, 0, FHeight - 1);
            break;
        case 3:
            std::memset(buffer, 0, size_t(FBytesPerPixel));
            return;
        case 4:
            // The lowest byte goes first: 0x332211 with three bytes per pixel is stored as 0x11,
            // 0x22, 0x33.
            for (int32_t i = 0; i < FBytesPerPixel; ++i)
                buffer[i] = uint8_t(FBackground >> (8 * i));
            return;
        default:
            return;
        }
    }
    if (!TakeTile(x, y))
        return;
    std::memcpy(buffer, TilePixelAddress(FTile, x, y), size_t(FBytesPerPixel));
}

// Edge modes do not apply to writing: a pixel outside the map is dropped silently. The tile is
// taken last, so a refused write locks nothing.
void TCVPluginPixelFetcher::StorePixel(int32_t x, int32_t y, const uint8_t* buffer)
{
    if (FReadOnly || x < 0 || y < 0 || x >= FWidth || y >= FHeight || !TakeTile(x, y))
        return;
    std::memcpy(TilePixelAddress(FTile, x, y), buffer, size_t(FBytesPerPixel));
}

TCVPluginPixelFetcherEx::TCVPluginPixelFetcherEx(TTileManager* tiles, int32_t width, int32_t height,
                                                 int32_t bytesPerPixel, bool readOnly, uint8_t mapFormat,
                                                 int32_t documentId, int32_t layerId, const void* source)
    : TCVPluginPixelFetcher(tiles, width, height, bytesPerPixel, readOnly), FSource(source), FMapFormat(mapFormat),
      FDocumentId(documentId), FLayerId(layerId)
{
}

// Does its work once per fetcher, as the pending mark is cleared after the first recording.
// StorePixel does not call it, so whoever stores must call it first.
void TCVPluginPixelFetcherEx::SnapshotBeforeWrite()
{
    if (ReadOnly() || !FSnapshotPending)
        return;
    // The snapshot shares the layer's tiles; a tile still held from a read
    // would be written in place into the snapshot too. Taken again after the
    // snapshot, it is copied first.
    ReleaseTile();
    // The layer whose map this is, not whatever layer is active.
    PluginRecordLayerBeforeWrite(PluginFindLayer(FDocumentId, FLayerId), FMapFormat);
    FSnapshotPending = 0;
}

namespace {

// Erases the signature so that differing functions fit one slot type. The caller has to use the
// exact original signature, and the compiler no longer checks that; changing a parameter of an
// operation therefore changes what plug-ins must call.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// The collector confirms both the record and its tag before Object is read, so a handle of another
// kind gives null instead of a wrong cast.
TCVPluginPixelFetcherEx* FetcherOf(const void* handle)
{
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle),
                                                        kPixelFetcherHandleTag))
        return nullptr;
    return static_cast<TCVPluginPixelFetcherEx*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
}

// The fetcher when the map it was made over is still there.
TCVPluginPixelFetcherEx* LiveFetcherOf(const void* handle)
{
    TCVPluginPixelFetcherEx* fetcher = FetcherOf(handle);
    TCVPluginMapRef map;
    if (fetcher == nullptr || !PluginDataAccessMap(fetcher->Source(), map) || map.Tiles != fetcher->Tiles())
        return nullptr;
    return fetcher;
}

// A result of 0 means that the handle and buffer were accepted, not that the buffer was filled:
// outside the map in edge mode 0 it is also 0.
int32_t GetPixel(const void* handle, int32_t x, int32_t y, void* pixel)
{
    return GuardedPluginCall("Plugin_PixelFetcher_GetPixel", int32_t(-1), [&] {
        TCVPluginPixelFetcherEx* fetcher = LiveFetcherOf(handle);
        if (fetcher == nullptr || pixel == nullptr)
            return int32_t(-1);
        fetcher->FetchPixel(x, y, static_cast<uint8_t*>(pixel));
        return int32_t(0);
    });
}

int32_t SetPixel(const void* handle, int32_t x, int32_t y, void* pixel)
{
    return GuardedPluginCall("Plugin_PixelFetcher_SetPixel", int32_t(-1), [&] {
        TCVPluginPixelFetcherEx* fetcher = LiveFetcherOf(handle);
        if (fetcher == nullptr || pixel == nullptr)
            return int32_t(-1);
        fetcher->SnapshotBeforeWrite();
        fetcher->StorePixel(x, y, static_cast<const uint8_t*>(pixel));
        return int32_t(0);
    });
}

// Plug-ins count the modes from 1, the fetcher from 0: 2 arrives as 1, wrap. Values outside 1 to 5
// leave the mode alone and still return 0.
int32_t SetEdgeMode(const void* handle, int32_t mode)
{
    return GuardedPluginCall("Plugin_PixelFetcher_SetEdgeMode", int32_t(-1), [&] {
        TCVPluginPixelFetcherEx* fetcher = FetcherOf(handle);
        if (fetcher == nullptr)
            return int32_t(-2);
        if (mode >= 1 && mode <= 5)
            fetcher->SetEdgeMode(uint8_t(mode - 1));
        return int32_t(0);
    });
}

int32_t SetBGColor(const void* handle, int32_t value)
{
    return GuardedPluginCall("Plugin_PixelFetcher_SetBGColor", int32_t(-1), [&] {
        TCVPluginPixelFetcherEx* fetcher = FetcherOf(handle);
        if (fetcher == nullptr)
            return int32_t(-2);
        fetcher->SetBackground(uint32_t(value));
        return int32_t(0);
    });
}

void* CreateNew(const void* dataAccess, int32_t readOnly)
{
    return GuardedPluginCall("Plugin_PixelFetcher_CreateNew", static_cast<void*>(nullptr), [&]() -> void* {
        TCVPluginMapRef map;
        if (PluginManager == nullptr || !PluginDataAccessMap(dataAccess, map))
            return nullptr;
        TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
        // Either side can forbid writing: the plug-in by its argument or the map by its own state.
        // Asking for write access does not lift a map's read-only state.
        auto fetcher = std::make_unique<TCVPluginPixelFetcherEx>(map.Tiles, map.Width, map.Height, map.Bpp,
                                                                 readOnly != 0 || map.ReadOnly, map.Format,
                                                                 map.DocumentId, map.LayerId, dataAccess);
        CVPluginHandleHeader* record =
            collector.AddTaggedBlock(kPixelFetcherHandleTag, NewPluginHandleRecord(CV_FETCHER_HANDLE_OPERATIONS));
        record->Object = collector.AddObject(std::move(fetcher));
        // The slots lie directly behind the header, and operation numbers start at 1, so operation
        // n sits at index n - 1.
        auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
        operationSlots[CV_FETCHER_HANDLE_GET_PIXEL - 1] = Routine(&GetPixel);
        operationSlots[CV_FETCHER_HANDLE_SET_PIXEL - 1] = Routine(&SetPixel);
        operationSlots[CV_FETCHER_HANDLE_SET_EDGE_MODE - 1] = Routine(&SetEdgeMode);
        operationSlots[CV_FETCHER_HANDLE_SET_BG_COLOR - 1] = Routine(&SetBGColor);
        return record;
    });
}

} // namespace

CVPluginBlockHeader* BuildPixelFetcherBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(1);
    SetPluginBlockOperation(table, CV_FETCHER_CREATE_NEW, Routine(&CreateNew));
    return table;
}
