/*
 * Implements change notification, the sizing of pixel maps, and a bitmap whose pixels live in a
 * tile manager. SetSize is the central path: it hands the bitmap's own width and height to
 * ResizeStorage, which swaps the tile manager, and then sends Changed and Resized. Whole-bitmap
 * fills visit the tiles one by one and notify once at the end, while the rectangle fills write
 * through the tile manager and leave notification to their callers. Tile managers are reference
 * counted, so several bitmaps can stand on one.
 */
#include "engine/FGE_Bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// --- TThreadPersistent ------------------------------------------------------

void TThreadPersistent::Assign(TThreadPersistent* source) { AssignError(source); }

void TThreadPersistent::AssignError(const TThreadPersistent* source) const
{
    const std::string from = source ? source->ClassName() : "nil";
    throw EFGEConvertError("Cannot assign a " + from + " to a " + ClassName());
}

// Silent while an update is open. EndUpdate sends nothing itself, so code that brackets a change
// calls this after closing the bracket.
void TThreadPersistent::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

// --- TCustomMap -------------------------------------------------------------

void TCustomMap::AreaChanged(const TFGERect& rect)
{
    if (UpdateCount() == 0 && OnAreaChanged)
        OnAreaChanged(this, rect);
    // The qualified call matters: the virtual Changed of a map leads back into AreaChanged and
    // would recurse without end.
    TThreadPersistent::Changed();
}

void TCustomMap::Changed() { AreaChanged(GetBoundsRect()); }

// The references are FWidth and FHeight themselves, as passed by SetSize, so writing to them
// updates the map.
void TCustomMap::ResizeStorage(int32_t& width, int32_t& height, uint8_t, int32_t newWidth, int32_t newHeight,
                               uint8_t newFormat)
{
    width = newWidth;
    height = newHeight;
    FBytesPerPixel = static_cast<uint8_t>(FormatBytesPerPixel(newFormat));
    FFormat = newFormat;
}

void TCustomMap::MakeEmpty() { SetSize(0, 0, 0); }

bool TCustomMap::IsEmpty() const { return FWidth == 0 || FHeight == 0; }

void TCustomMap::Resized()
{
    if (OnResize)
        OnResize(this);
}

// Negative sizes count as zero. An unchanged size and format returns false, keeps the pixels and
// notifies nobody. Otherwise storage changes first, so that listeners already see the new size.
// OnResize does not look at the update count and fires even between BeginUpdate and EndUpdate.
bool TCustomMap::SetSize(int32_t newWidth, int32_t newHeight, uint8_t newFormat)
{
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == FWidth && newHeight == FHeight && newFormat == FFormat)
        return false;
    ResizeStorage(FWidth, FHeight, FFormat, newWidth, newHeight, newFormat);
    Changed();
    Resized();
    return true;
}

// --- TFGEBitmap -------------------------------------------------------------

TFGEBitmap::TFGEBitmap() = default;

// The new bitmap takes its own reference to the manager and belongs to the caller. It installs no
// fill routine, so the one already on the manager stays in force. A null manager gives an empty
// bitmap.
TFGEBitmap* TFGEBitmap::CreateOnTiles(TTileManager* manager)
{
    auto* bitmap = new TFGEBitmap;
    if (!manager)
        return bitmap;
    bitmap->FTileManager = TileManagerAddRef(manager);
    bitmap->FWidth = manager->Width;
    bitmap->FHeight = manager->Height;
    bitmap->FBytesPerPixel = static_cast<uint8_t>(manager->BytesPerPixel);
    switch (manager->BytesPerPixel) {
    case 1: bitmap->FFormat = pfGray; break;
    case 3: bitmap->FFormat = pfRGB; break;  // a relief manager is wrapped as colour
    case 4: bitmap->FFormat = pfRGBA; break;
    default: bitmap->FFormat = pfNone; break;
    }
    return bitmap;
}

TFGEBitmap::~TFGEBitmap()
{
    // The open update keeps OnChange and OnAreaChanged quiet while the tiles are let go. An
    // exception must not leave a destructor, as that would end the program, so it is swallowed
    // here.
    BeginUpdate();
    Lock();
    try {
        SetSize(0, 0, 0);
    } catch (...) {
    }
    Unlock();
}

// The tile manager calls this with the bitmap that was registered as user data in ResizeStorage.
void TFGEBitmap::InitTileForwarder(TTileManager*, TTile* tile, void* userData)
{
    auto* bitmap = static_cast<TFGEBitmap*>(userData);
    if (bitmap && bitmap->OnInitTile && tile->Data)
        bitmap->OnInitTile(tile, bitmap);
}

// Pixels are not carried over: the old manager is released and a new one starts fresh. The
// UserData test matters for shared managers, since a bitmap that did not install the routine must
// not remove another bitmap's.
void TFGEBitmap::ResizeStorage(int32_t& width, int32_t& height, uint8_t oldFormat, int32_t newWidth,
                               int32_t newHeight, uint8_t newFormat)
{
    (void)oldFormat;
    // Whoever still holds the manager (a bitmap over its tiles, a data
    // access) must not reach this bitmap through the fill routine once it
    // has let the manager go.
    if (FTileManager && FTileManager->UserData == this)
        TileManagerSetFillRoutine(FTileManager, nullptr, nullptr);
    TileManagerRelease(FTileManager);
    FTileManager = nullptr;
    // Everything reads as empty until the new manager exists, so an exception from creating it
    // leaves no size without tiles behind it.
    width = 0;
    height = 0;
    FBytesPerPixel = 0;
    FFormat = 0;
    if (newWidth > 0 && newHeight > 0 && newFormat != 0) {
        FTileManager = TileManagerCreate(newWidth, newHeight, FormatBytesPerPixel(newFormat));
        if (FTileManager)
            TileManagerSetFillRoutine(FTileManager, InitTileForwarder, this);
    }
    // The size is recorded even when no manager was made: 100 by 0 keeps the width 100, and
    // IsEmpty still reports true.
    width = newWidth;
    height = newHeight;
    FBytesPerPixel = static_cast<uint8_t>(FormatBytesPerPixel(newFormat));
    FFormat = newFormat;
}

void TFGEBitmap::MakeEmpty() { SetSize(0, 0, 0); }

bool TFGEBitmap::IsEmpty() const { return !FTileManager || TCustomMap::IsEmpty(); }

void TFGEBitmap::Assign(TThreadPersistent* source)
{
    BeginUpdate();
    // Runs on every way out, including the early returns and an exception. The update is closed
    // before Changed, which would otherwise stay silent, so listeners get one change notice after
    // the tiles are in place.
    struct Finally {
        TFGEBitmap* self;
        ~Finally()
        {
            self->EndUpdate();
            self->Changed();
        }
    } finally{this};

    if (!source) {
        SetSize(0, 0, 0);
        return;
    }
    auto* other = dynamic_cast<TFGEBitmap*>(source);
    if (!other) {
        // Ends in the conversion error, so the return after it is not reached.
        TThreadPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    // When size and format already match, this does nothing and the present manager stays; its
    // tiles are then replaced one at a time below.
    SetSize(other->Width(), other->Height(), other->Format());
    if (!IsEmpty() && other->FTileManager) {
        TTileManager* from = other->FTileManager;
        const int32_t count = from->Rows * from->Columns;
        for (int32_t i = 0; i < count; ++i) {
            pTile tile = TileManagerGetTile(from, i, false, false);
            // A tile with content (resident or swapped out) is shared as it
            // is; only one never filled is initialised by its own map first.
            const bool lock = !tile->Valid;
            if (lock)
                TileLock(tile);
            TileManagerSetTile(FTileManager, i, tile);
            if (lock)
                TileUnlock(tile, false);
        }
    }
    FBlendMode = other->FBlendMode;
    FMasterAlpha = other->FMasterAlpha;
}

// Does nothing on an empty bitmap or one of another format, so FillGray leaves an RGBA bitmap
// untouched. Each tile stays locked while its memory is written.
template <typename FillTile>
void TFGEBitmap::FillAllTiles(uint8_t format, FillTile fill)
{
    if (IsEmpty() || FFormat != format)
        return;
    const int32_t count = FTileManager->Rows * FTileManager->Columns;
    for (int32_t i = 0; i < count; ++i) {
        pTile tile = TileManagerGetTile(FTileManager, i, true, true);
        fill(tile);
        TileUnlock(tile, true);
    }
    Changed();
}

namespace {

// Fills `bytes` bytes with a repeated three-byte pattern.
void Fill24(uint8_t* data, size_t bytes, uint8_t b0, uint8_t b1, uint8_t b2)
{
    // Writes up to 192 bytes by hand, then doubles the filled part by copying: 192, 384, 768 and
    // so on. Because 192 is a multiple of three, each copy starts on a pattern boundary.
    const size_t first = std::min<size_t>(bytes, 3 * 64);
    for (size_t i = 0; i + 2 < first; i += 3) {
        data[i] = b0;
        data[i + 1] = b1;
        data[i + 2] = b2;
    }
    for (size_t done = first; done < bytes;) {
        // Never copies more than is already filled, so source and target do not overlap, as memcpy
        // requires.
        const size_t n = std::min(done, bytes - done);
        std::memcpy(data + done, data, n);
        done += n;
    }
}

}  // namespace

void TFGEBitmap::FillGray(uint8_t value)
{
    FillAllTiles(pfGray, [value](pTile tile) { std::memset(tile->Data, value, tile->Size); });
}

void TFGEBitmap::FillRGBA(TFGEColor colour)
{
    // The fill counts pixels, hence the division of the byte size by four.
    FillAllTiles(pfRGBA, [colour](pTile tile) { EngineFill32(tile->Data, tile->Size / 4, colour); });
}

void TFGEBitmap::FillRGB(TFGEColor colour)
{
    FillAllTiles(pfRGB, [colour](pTile tile) {
        Fill24(tile->Data, tile->Size, uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
    });
}

void TFGEBitmap::FillRelief(uint32_t value)
{
    FillAllTiles(pfRelief, [value](pTile tile) {
        Fill24(tile->Data, tile->Size, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16));
    });
}

// --- rectangle fills --------------------------------------------------------

void FillMapRect(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value)
{
    if (!map || !map->TileManager() || X2 <= X1 || Y2 <= Y1)
        return;
    const int bpp = map->BytesPerPixel();
    // One row of the value, written to every row of the rectangle.
    std::vector<uint8_t> row(static_cast<size_t>(X2 - X1) * bpp);
    // The format decides which bytes are used. For the value 0x102030 a grey map gets 0x10, an RGB
    // map gets 30 20 10 in memory order, and a relief map gets 10 20 30.
    switch (map->Format()) {
    case pfGray: std::memset(row.data(), uint8_t(value >> 16), row.size()); break;
    case pfRGB: Fill24(row.data(), row.size(), uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)); break;
    case pfRGBA: EngineFill32(row.data(), X2 - X1, value); break;
    case pfRelief:
        Fill24(row.data(), row.size(), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
        break;
    default: return;
    }
    // The row length of 0 makes every row read the same buffer again. The tile manager takes
    // inclusive corners, hence the minus one.
    TileManagerWriteRect(map->TileManager(), X1, Y1, X2 - 1, Y2 - 1, row.data(), 0);
}

void FillMapRectColor(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TFGEColor colour)
{
    FillMapRect(map, X1, Y1, X2, Y2, OpaqueColor(colour & 0xFFFFFF));
}

void FillMapRectGray(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t grey)
{
    // Grey in all three colour bytes gives the right result on grey and colour maps alike.
    FillMapRect(map, X1, Y1, X2, Y2, PackARGB(grey, grey, grey, 255));
}

void FillMapRectRGB(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColorRef colour)
{
    FillMapRect(map, X1, Y1, X2, Y2,
                PackARGB(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255));
}

void FillMapRectClipped(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value)
{
    // Rectangles wholly outside are dropped first, so the clamped one below is never empty. On a
    // map 8 wide, X from -5 to 10 becomes 0 to 8.
    if (!map || X1 >= X2 || Y1 >= Y2 || X1 >= map->Width() || Y1 >= map->Height() || X2 <= 0 || Y2 <= 0)
        return;
    FillMapRect(map, std::max(X1, 0), std::max(Y1, 0), std::min(X2, map->Width()), std::min(Y2, map->Height()),
                value);
}

void FillMapRectGrayClipped(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t grey)
{
    FillMapRectClipped(map, X1, Y1, X2, Y2, PackARGB(grey, grey, grey, 255));
}
