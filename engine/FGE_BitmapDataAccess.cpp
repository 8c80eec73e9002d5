/*
 * Gives callers row, column and rectangle access to the pixels of a tile manager through plain
 * buffers. The constructor builds the accessors as closures, which turn their arguments into
 * inclusive corners and a byte stride and pass them to AccessRect. That method clips to the map
 * and calls the tile manager. The object holds a reference to the manager from construction to
 * destruction, and the closures capture the object itself, so they must not be called after it is
 * gone.
 */
#include "engine/FGE_BitmapDataAccess.h"

#include <algorithm>

TFGEBitmapDataAccess::TFGEBitmapDataAccess(TTileManager* tileManager, uint8_t flags, uint8_t pixelFormat)
    : FTileManager(TileManagerAddRef(tileManager)), FAccessFlags(flags), FReadRectRoutine(&TileManagerReadRect),
      FPixelFormat(pixelFormat)
{
    // With this flag the accessors are left unset, so callers must not call them.
    if (flags & kDataAccessNoAccessors)
        return;
    // Adding in 64 bits keeps x + count - 1 from overflowing; x 10 and count 5 cover 10 to 14. A
    // single row needs no stride.
    ReadRow = [this](int32_t x, int32_t y, int32_t count, void* buffer) {
        if (count > 0 && FTileManager)
            AccessRect(false, x, y, int64_t(x) + count - 1, y, 0, static_cast<uint8_t*>(buffer));
    };
    WriteRow = [this](int32_t x, int32_t y, int32_t count, const void* buffer) {
        if (count > 0 && FTileManager)
            AccessRect(true, x, y, int64_t(x) + count - 1, y, 0,
                       const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)));
    };
    // The stride is one pixel, so the column lies tightly packed in the buffer.
    ReadColumn = [this](int32_t x, int32_t y, int32_t count, void* buffer) {
        if (count > 0 && FTileManager)
            AccessRect(false, x, y, x, int64_t(y) + count - 1, FTileManager->BytesPerPixel,
                       static_cast<uint8_t*>(buffer));
    };
    WriteColumn = [this](int32_t x, int32_t y, int32_t count, const void* buffer) {
        if (count > 0 && FTileManager)
            AccessRect(true, x, y, x, int64_t(y) + count - 1, FTileManager->BytesPerPixel,
                       const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)));
    };
    // A row length shorter than the rectangle would make rows overlap and run
    // past the caller's buffer: such a call copies nothing.
    ReadRect = [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rowLength, void* buffer) {
        // Row length is in pixels: x 2 to 5 needs at least 4, which makes a stride of 16 bytes at
        // four bytes per pixel.
        if (FTileManager && x2 >= x1 && int64_t(rowLength) >= int64_t(x2) - x1 + 1)
            AccessRect(false, x1, y1, x2, y2, std::ptrdiff_t(rowLength) * FTileManager->BytesPerPixel,
                       static_cast<uint8_t*>(buffer));
    };
    WriteRect = [this](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rowLength, const void* buffer) {
        if (FTileManager && x2 >= x1 && int64_t(rowLength) >= int64_t(x2) - x1 + 1)
            AccessRect(true, x1, y1, x2, y2, std::ptrdiff_t(rowLength) * FTileManager->BytesPerPixel,
                       const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)));
    };
}

// Takes the manager the bitmap has now; if the bitmap is resized later, this object stays on the
// old tiles.
TFGEBitmapDataAccess::TFGEBitmapDataAccess(TFGEBitmap* bitmap, uint8_t flags)
    : TFGEBitmapDataAccess(bitmap ? bitmap->TileManager() : nullptr, flags, bitmap ? bitmap->Format() : 0)
{
}

TFGEBitmapDataAccess::~TFGEBitmapDataAccess() { TileManagerRelease(FTileManager); }

std::unique_ptr<TFGEBitmapDataAccess> TFGEBitmapDataAccess::CreateForTiles(TTileManager* tileManager, uint8_t flags,
                                                                           uint8_t pixelFormat)
{
    return std::make_unique<TFGEBitmapDataAccess>(tileManager, flags, pixelFormat);
}

std::unique_ptr<TFGEBitmapDataAccess> TFGEBitmapDataAccess::CreateForLayer(TFGEBitmap* bitmap, uint8_t flags)
{
    return std::make_unique<TFGEBitmapDataAccess>(bitmap, flags);
}

// Pixels outside the map are skipped: a read leaves their places in the buffer as they were, and a
// write ignores them.
void TFGEBitmapDataAccess::AccessRect(bool write, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                      std::ptrdiff_t stride, uint8_t* buffer) const
{
    if (!buffer || !FTileManager)
        return;
    const int64_t cx1 = std::max<int64_t>(x1, 0);
    const int64_t cy1 = std::max<int64_t>(y1, 0);
    const int64_t cx2 = std::min<int64_t>(x2, FTileManager->Width - 1);
    const int64_t cy2 = std::min<int64_t>(y2, FTileManager->Height - 1);
    if (cx2 < cx1 || cy2 < cy1)
        return;
    const int bpp = FTileManager->BytesPerPixel;
    // Moves past the clipped part so that the rest keeps its place. With x1 at -2 and four bytes
    // per pixel, copying starts 8 bytes into the row.
    uint8_t* first = buffer + (cx1 - x1) * bpp + (cy1 - y1) * stride;
    if (write)
        TileManagerWriteRect(FTileManager, int32_t(cx1), int32_t(cy1), int32_t(cx2), int32_t(cy2), first, stride);
    else
        FReadRectRoutine(FTileManager, int32_t(cx1), int32_t(cy1), int32_t(cx2), int32_t(cy2), first, stride);
}
