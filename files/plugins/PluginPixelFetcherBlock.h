#pragma once

// Block 4006: pixel fetchers, single-pixel access to a data-access handle's
// map with a choice of edge behaviour. A fetcher keeps the 64 x 64 tile it
// last used locked, so that neighbouring pixels cost no tile lookup; it is
// used and dropped within the plug-in call that made it.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

struct TTile;
struct TTileManager;

class TCVPluginPixelFetcher
{
public:
    // Takes a reference on the tile manager.
    TCVPluginPixelFetcher(TTileManager* tiles, int32_t width, int32_t height, int32_t bytesPerPixel, bool readOnly);
    virtual ~TCVPluginPixelFetcher();
    TCVPluginPixelFetcher(const TCVPluginPixelFetcher&) = delete;
    TCVPluginPixelFetcher& operator=(const TCVPluginPixelFetcher&) = delete;

    // Edge modes: 0 none, 1 wrap, 2 clamp, 3 zero, 4 background.
    void SetEdgeMode(uint8_t mode) { FEdgeMode = mode; }
    uint8_t EdgeMode() const { return FEdgeMode; }
    void SetBackground(uint32_t value) { FBackground = value; }
    bool ReadOnly() const { return FReadOnly; }

    TTileManager* Tiles() const { return FTiles; }

    void FetchPixel(int32_t x, int32_t y, uint8_t* buffer);
    void StorePixel(int32_t x, int32_t y, const uint8_t* buffer);
    // Lets go of the held tile (the next access takes it again).
    void ReleaseTile();

private:
    bool TakeTile(int32_t x, int32_t y);

    TTileManager* FTiles;
    int32_t FColumn = -1;
    int32_t FRow = -1;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FBytesPerPixel;
    uint32_t FBackground = 0;
    uint8_t FEdgeMode = 0;
    TTile* FTile = nullptr;
    bool FTileWritable = false;
    bool FReadOnly;
};

// A fetcher of a plug-in: before its first write the layer its map belongs
// to is recorded into the run's undo data.
class TCVPluginPixelFetcherEx : public TCVPluginPixelFetcher
{
public:
    TCVPluginPixelFetcherEx(TTileManager* tiles, int32_t width, int32_t height, int32_t bytesPerPixel, bool readOnly,
                            uint8_t mapFormat, int32_t documentId, int32_t layerId, const void* source);
    void SnapshotBeforeWrite();
    // The data-access handle the fetcher was made over: its map is looked
    // up again on every call, so a closed document or a deleted layer
    // leaves the fetcher without pixels.
    const void* Source() const { return FSource; }

private:
    const void* FSource;
    uint8_t FSnapshotPending = 1;
    uint8_t FMapFormat;
    int32_t FDocumentId;
    int32_t FLayerId;
};

CVPluginBlockHeader* BuildPixelFetcherBlock();
