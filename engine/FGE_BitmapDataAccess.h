#pragma once
// Rows, columns and rectangles of a tiled map as linear buffers: what mask
// filters, mirroring, file blocks, flood fills and the plug-in host's pixel
// access use instead of tiles. The accessors are kept by callers and called
// in tight loops; every rectangle is clipped to the map, so a coordinate from
// a file or a plug-in can never reach a tile that does not exist.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Bit 1 of the access flags: leave the six accessors empty.
inline constexpr uint8_t kDataAccessNoAccessors = 1;

class TFGEBitmapDataAccess {
public:
    using TReadRectProc = void (*)(TTileManager* manager, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                   void* buffer, std::ptrdiff_t stride);
    using TReadLine = std::function<void(int32_t x, int32_t y, int32_t count, void* buffer)>;
    using TWriteLine = std::function<void(int32_t x, int32_t y, int32_t count, const void* buffer)>;
    // Inclusive corners; the buffer's rows are rowLength pixels apart.
    using TReadRect =
        std::function<void(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rowLength, void* buffer)>;
    using TWriteRect =
        std::function<void(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rowLength, const void* buffer)>;

    // Holds one reference of the manager until destroyed.
    TFGEBitmapDataAccess(TTileManager* tileManager, uint8_t flags, uint8_t pixelFormat);
    // The bitmap's tile manager and format.
    TFGEBitmapDataAccess(TFGEBitmap* bitmap, uint8_t flags);
    virtual ~TFGEBitmapDataAccess();

    TFGEBitmapDataAccess(const TFGEBitmapDataAccess&) = delete;
    TFGEBitmapDataAccess& operator=(const TFGEBitmapDataAccess&) = delete;

    static std::unique_ptr<TFGEBitmapDataAccess> CreateForTiles(TTileManager* tileManager, uint8_t flags,
                                                                uint8_t pixelFormat);
    static std::unique_ptr<TFGEBitmapDataAccess> CreateForLayer(TFGEBitmap* bitmap, uint8_t flags);

    TTileManager* TileManager() const { return FTileManager; }
    uint8_t AccessFlags() const { return FAccessFlags; }
    TReadRectProc ReadRectRoutine() const { return FReadRectRoutine; }
    // Kept for the users; the accessors work in the manager's bytes per pixel.
    uint8_t PixelFormat() const { return FPixelFormat; }

    // Pixels (x, y) .. (x + count - 1, y), one after another.
    TReadLine ReadRow;
    TWriteLine WriteRow;
    // Pixels (x, y) .. (x, y + count - 1), the column held contiguously.
    TReadLine ReadColumn;
    TWriteLine WriteColumn;
    TReadRect ReadRect;
    TWriteRect WriteRect;

protected:
    // The part of the inclusive rectangle inside the map goes to or from the
    // matching part of the buffer; the rest of the buffer is left alone.
    void AccessRect(bool write, int64_t x1, int64_t y1, int64_t x2, int64_t y2, std::ptrdiff_t stride,
                    uint8_t* buffer) const;

private:
    TTileManager* FTileManager = nullptr;
    uint8_t FAccessFlags = 0;
    TReadRectProc FReadRectRoutine = nullptr;
    uint8_t FPixelFormat = 0;
};
