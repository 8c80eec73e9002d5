/*
 * Paints checkerboards and centred greyscale tips into 24-bit images, and moves tile data between
 * tiled maps. The painters may replace the caller's image with a Format_BGR888 conversion before
 * writing rows directly. The tile routines place an existing tile in another map's slot when its
 * size fits exactly, and copy pixels only when GrowBitmapByTiles meets a partial edge tile. Pixel
 * data is touched only between a tile's lock and its unlock.
 */
#include "engine/FGE_Utils.h"

#include <algorithm>
#include <cstring>

namespace {

struct TCheckerGreys {
    uint8_t First;
    uint8_t Second;
};

// Any style other than 1 and 2 gets the light pair.
TCheckerGreys CheckerGreys(int32_t style)
{
    switch (style) {
    case 1: return {0x66, 0x99};
    case 2: return {0x00, 0x66};
    default: return {0xCC, 0xFF};
    }
}

// The multiplication repeats the byte in all three channels: 0x66 becomes 0x666666.
constexpr TColorRef GreyRef(uint8_t g) { return TColorRef(g) * 0x010101u; }

// Exact multiples stay as they are and 1 becomes kTileSize. The 64-bit type keeps the addition
// from overflowing near INT32_MAX.
int64_t RoundUpToTile(int64_t v) { return (v + kTileMask) & ~int64_t(kTileMask); }

// Size a slot of the manager's grid has (edge slots are smaller).
void SlotSize(const TTileManager* manager, int32_t column, int32_t row, int32_t& width, int32_t& height)
{
    width = column == manager->Columns - 1 ? manager->Width - column * kTileSize : kTileSize;
    height = row == manager->Rows - 1 ? manager->Height - row * kTileSize : kTileSize;
}

// The existing tile of a slot, without making one.
pTile ExistingTile(const TTileManager* manager, int32_t column, int32_t row)
{
    // An empty grid has no slots to index. Column and row are not checked, so callers must keep
    // them within the map.
    if (manager->Tiles.empty())
        return nullptr;
    return manager->Tiles[static_cast<size_t>(row) * manager->Columns + column];
}

// Puts the source's tiles in the same positions of dest for the rectangle, x2 and y2 exclusive.
// Sharing works by whole tiles: a rectangle touching one pixel of a tile shares all of it.
void ShareTiles(TTileManager* source, TTileManager* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                bool filledOnly)
{
    if (!source || !dest || source == dest || source->BytesPerPixel != dest->BytesPerPixel)
        return;
    // Pixels outside the source have no tile to share.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, source->Width);
    y2 = std::min(y2, source->Height);
    // Each step ends at the next tile border, so a start inside a tile is followed by a short
    // step: from kTileSize - 1 it advances by 1. Every touched tile is visited once.
    for (int32_t y = y1; y < y2; y += kTileSize - (y & kTileMask)) {
        for (int32_t x = x1; x < x2; x += kTileSize - (x & kTileMask)) {
            if (x >= dest->Width || y >= dest->Height)
                continue;
            const int32_t column = x >> kTileShift, row = y >> kTileShift;
            pTile tile = ExistingTile(source, column, row);
            // The slot in dest keeps what it had.
            if (filledOnly && (!tile || !TileHoldsData(tile)))
                continue;
            if (!tile)
                tile = TileManagerTileAtCell(source, column, row, false, false);
            int32_t w, h;
            // Slot sizes differ where one map ends and the other goes on. A tile is shared only if
            // it has exactly the size dest expects there; otherwise the slot is passed over
            // silently.
            SlotSize(dest, column, row, w, h);
            if (tile->Width != w || tile->Height != h)
                continue;
            // A tile with content is shared as it is, resident or swapped
            // out; one never filled is initialised by its own map first.
            const bool lock = !tile->Valid;
            // The answer is kept in a variable because locking may change Valid, and the unlock
            // has to pair with the lock.
            if (lock)
                TileLock(tile);
            TileManagerSetTileAtPixel(dest, x, y, tile);
            if (lock)
                TileUnlock(tile, false);
        }
    }
}

}  // namespace

void GetCheckerColors(int32_t style, TColorRef& first, TColorRef& second)
{
    const TCheckerGreys g = CheckerGreys(style);
    first = GreyRef(g.First);
    second = GreyRef(g.Second);
}

// A grey reads the same in either channel order, so alpha can be added without swapping red and
// blue.
TFGEColor GetCheckerColor1(int32_t style) { return 0xFF000000u | GreyRef(CheckerGreys(style).First); }

TFGEColor GetCheckerColor2(int32_t style) { return 0xFF000000u | GreyRef(CheckerGreys(style).Second); }

void FillCheckerboard(QImage& bitmap, int32_t size, int32_t style)
{
    if (bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    const TCheckerGreys g = CheckerGreys(style);
    // The size is a power of two, not a pixel count: 3 gives squares of 8 pixels. At (8,0) the
    // shifted coordinates are 1 and 0, giving Second; at (8,8) both are 1, giving First. The clamp
    // keeps the shift valid for 32-bit values.
    const int32_t s = std::clamp(size, 0, 30);
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        uint8_t* row = bitmap.scanLine(y);
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            // Each checker colour is a grey: one byte serves all three.
            const uint8_t grey = (((x >> s) ^ (y >> s)) & 1) != 0 ? g.Second : g.First;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = grey;
        }
    }
}

// Paints in three layers: white ground, inverted tip, then frame. An unusable tip leaves the image
// wholly untouched, without ground or frame.
void PaintImageCentred(QImage& bitmap, const TFGERect& rect, const TFGETipImage& tip)
{
    if (!tip.Valid || !tip.Pixels || tip.Width <= 0 || tip.Height <= 0 || bitmap.isNull())
        return;
    // 24 bits per pixel as the program lays them out everywhere: blue, green, red.
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    const int32_t imageW = bitmap.width(), imageH = bitmap.height();
    // Only the part of a rectangle that lies on the image is drawn.
    const int32_t clipL = std::max(rect.Left, 0), clipT = std::max(rect.Top, 0);
    const int32_t clipR = std::min(rect.Right, imageW), clipB = std::min(rect.Bottom, imageH);
    if (clipR <= clipL || clipB <= clipT)
        return;
    // memset can fill all three channels because they are equal.
    const auto setGrey = [&bitmap](int32_t x, int32_t y, int32_t count, uint8_t grey) {
        std::memset(bitmap.scanLine(y) + std::ptrdiff_t(x) * 3, grey, std::size_t(count) * 3);
    };
    for (int32_t y = clipT; y < clipB; ++y)
        setGrey(clipL, y, clipR - clipL, 255);

    // A small tip is centred and a large one is cropped evenly. In a rectangle 100 wide, a tip 40
    // wide starts 30 pixels in from source column 0; one 160 wide starts at the left edge from
    // source column 30.
    const int32_t rectW = rect.Right - rect.Left, rectH = rect.Bottom - rect.Top;
    const int32_t visW = std::min(rectW, tip.Width), visH = std::min(rectH, tip.Height);
    const int32_t destX = rect.Left + (rectW - visW) / 2, destY = rect.Top + (rectH - visH) / 2;
    const int32_t srcX = std::max(0, (tip.Width - rectW) / 2), srcY = std::max(0, (tip.Height - rectH) / 2);
    for (int32_t j = 0; j < visH; ++j) {
        const int32_t y = destY + j;
        if (y < clipT || y >= clipB)
            continue;
        const int32_t from = std::max(destX, clipL), to = std::min(destX + visW, clipR);
        // Columns clipped off at the left are skipped in the source too; otherwise the picture
        // would slide right. Tip rows are tip.Width bytes apart, one byte per pixel.
        const uint8_t* src = tip.Pixels + std::ptrdiff_t(srcY + j) * tip.Width + srcX + (from - destX);
        uint8_t* dst = bitmap.scanLine(y) + std::ptrdiff_t(from) * 3;
        for (int32_t x = from; x < to; ++x, ++src, dst += 3) {
            // Tip value 0 stays white and 255 turns black.
            const uint8_t grey = uint8_t(255 - *src);
            dst[0] = dst[1] = dst[2] = grey;
        }
    }

    // The one-pixel frame on the rectangle's outer pixels.
    constexpr uint8_t kFrame = 129;
    // Drawn last so that it lies over the tip. Each side is tested by itself, so a side beyond the
    // image is omitted rather than drawn along the clipped border.
    if (rect.Top >= clipT && rect.Top < clipB)
        setGrey(clipL, rect.Top, clipR - clipL, kFrame);
    if (rect.Bottom - 1 >= clipT && rect.Bottom - 1 < clipB)
        setGrey(clipL, rect.Bottom - 1, clipR - clipL, kFrame);
    for (int32_t y = clipT; y < clipB; ++y) {
        if (rect.Left >= clipL && rect.Left < clipR)
            setGrey(rect.Left, y, 1, kFrame);
        if (rect.Right - 1 >= clipL && rect.Right - 1 < clipR)
            setGrey(rect.Right - 1, y, 1, kFrame);
    }
}

void PaintImageCentredInBitmap(QImage& bitmap, const TFGETipImage& tip)
{
    PaintImageCentred(bitmap, TFGERect{0, 0, bitmap.width(), bitmap.height()}, tip);
}

void ShareFilledTilesInRect(TTileManager* source, TTileManager* dest, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2)
{
    ShareTiles(source, dest, x1, y1, x2, y2, true);
}

void ShareTilesInRect(TTileManager* source, TTileManager* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Slots the source never filled are shared too, so they replace what dest held there, unlike
    // in ShareFilledTilesInRect.
    ShareTiles(source, dest, x1, y1, x2, y2, false);
}

void ShareAllTiles(TFGEBitmap* source, TFGEBitmap* dest)
{
    if (!source || !dest || source->IsEmpty() || dest->IsEmpty())
        return;
    // Equal sizes make every slot match. Format is compared as well because pfRGB and pfRelief
    // both take 3 bytes and would pass the byte count test in ShareTiles.
    if (source->Width() != dest->Width() || source->Height() != dest->Height() ||
        source->Format() != dest->Format())
        return;
    ShareTilesInRect(source->TileManager(), dest->TileManager(), 0, 0, source->Width(), source->Height());
}

// Returns where the old top-left pixel now lies. The result is also (0, 0) when nothing grew, when
// the request was refused, or when only the right or bottom grew. Negative amounts count as 0.
QPoint GrowBitmapByTiles(TFGEBitmap* bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!bitmap || FormatBytesPerPixel(bitmap->Format()) == 0)
        return {0, 0};
    // Left and top grow by whole tiles so that old tiles land exactly on new slots; left = 1 moves
    // the content by kTileSize. On the right and bottom it is the total size that is rounded.
    const int64_t l = left > 0 ? RoundUpToTile(left) : 0;
    const int64_t t = top > 0 ? RoundUpToTile(top) : 0;
    int64_t newW = l + bitmap->Width() + std::max(right, 0);
    int64_t newH = t + bitmap->Height() + std::max(bottom, 0);
    if (right > 0)
        newW = RoundUpToTile(newW);
    if (bottom > 0)
        newH = RoundUpToTile(newH);
    if (newW == bitmap->Width() && newH == bitmap->Height())
        return {0, 0};
    // A size beyond what a map can address is refused.
    if (newW > INT32_MAX - kTileSize || newH > INT32_MAX - kTileSize)
        return {0, 0};

    // The extra reference keeps the old tiles readable after SetSize changes the bitmap's map; it
    // is given back at the end.
    TTileManager* old = TileManagerAddRef(bitmap->TileManager());
    bitmap->SetSize(int32_t(newW), int32_t(newH), bitmap->Format());
    TTileManager* grown = bitmap->TileManager();
    if (old && grown && !old->Tiles.empty()) {
        const int bpp = old->BytesPerPixel;
        for (int32_t row = 0; row < old->Rows; ++row) {
            for (int32_t column = 0; column < old->Columns; ++column) {
                pTile tile = ExistingTile(old, column, row);
                if (!tile || !TileHoldsData(tile))
                    continue;
                const int32_t x = int32_t(l) + column * kTileSize, y = int32_t(t) + row * kTileSize;
                if (tile->Width == kTileSize && tile->Height == kTileSize) {
                    TileManagerSetTileAtPixel(grown, x, y, tile);
                    continue;
                }
                // An edge tile is no longer at the edge: its rows go into the
                // top-left corner of the full tile now there.
                pTile target = TileManagerTileAtPixel(grown, x, y, true, true);
                TileLock(tile);
                const int32_t w = std::min<int32_t>(tile->Width, target->Width);
                const int32_t h = std::min<int32_t>(tile->Height, target->Height);
                // Rows are copied one by one because the two tiles can have different widths, and
                // so different row lengths.
                for (int32_t r = 0; r < h; ++r)
                    EngineMove(tile->Data + std::ptrdiff_t(r) * tile->Width * bpp,
                               target->Data + std::ptrdiff_t(r) * target->Width * bpp, std::ptrdiff_t(w) * bpp);
                // The unlocks pass false for the tile that was read and true for the one that was
                // written.
                TileUnlock(tile, false);
                TileUnlock(target, true);
            }
        }
    }
    TileManagerRelease(old);
    return {int32_t(l), int32_t(t)};
}

// The buffer must hold BytesPerPixel bytes, up to 4. On false it is left unchanged.
bool ReadBitmapPixel(int32_t x, int32_t y, TFGEBitmap* bitmap, void* buffer)
{
    if (!bitmap || !buffer)
        return false;
    TTileManager* manager = bitmap->TileManager();
    if (!manager || x < 0 || y < 0 || x >= manager->Width || y >= manager->Height)
        return false;
    pTile tile = TileManagerTileAtPixel(manager, x, y, true, false);
    // The pixel is copied out before the unlock, since the tile's data is used only while locked.
    std::memcpy(buffer, TilePixelAddress(tile, x, y), std::size_t(manager->BytesPerPixel));
    TileUnlock(tile, false);
    return true;
}
