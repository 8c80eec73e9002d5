#pragma once
// The engine's base object (change notification and a lock), pixel maps with
// a size and a format, and the tiled bitmap that every layer, mask, brush
// buffer and undo snapshot is.

#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>

// Raised when an object is assigned from one of a class it cannot take.
class EFGEConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TThreadPersistent {
public:
    TThreadPersistent() = default;
    virtual ~TThreadPersistent() = default;

    TThreadPersistent(const TThreadPersistent&) = delete;
    TThreadPersistent& operator=(const TThreadPersistent&) = delete;

    virtual const char* ClassName() const { return "TThreadPersistent"; }
    // The base takes nothing: it raises the conversion error.
    virtual void Assign(TThreadPersistent* source);

    void BeginUpdate() { ++FUpdateCount; }
    // Sends nothing: callers that bracket a change call Changed afterwards.
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    int32_t UpdateCount() const { return FUpdateCount; }
    virtual void Changed();

    void Lock()
    {
        FLockCount.fetch_add(1);
        FLock.lock();
    }
    void Unlock()
    {
        FLock.unlock();
        FLockCount.fetch_sub(1);
    }
    // Threads holding or waiting for the lock.
    int32_t LockCount() const { return FLockCount.load(); }

    std::function<void(TThreadPersistent* sender)> OnChange;

protected:
    [[noreturn]] void AssignError(const TThreadPersistent* source) const;

private:
    std::recursive_mutex FLock;
    std::atomic<int32_t> FLockCount{0};
    int32_t FUpdateCount = 0;
};

class TCustomMap : public TThreadPersistent {
public:
    const char* ClassName() const override { return "TCustomMap"; }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint8_t BytesPerPixel() const { return FBytesPerPixel; }
    uint8_t Format() const { return FFormat; }

    TFGERect GetBoundsRect() const { return {0, 0, FWidth, FHeight}; }
    void AreaChanged(const TFGERect& rect);
    void Changed() override;

    virtual void ResizeStorage(int32_t& width, int32_t& height, uint8_t oldFormat, int32_t newWidth,
                               int32_t newHeight, uint8_t newFormat);
    virtual void MakeEmpty();
    virtual bool IsEmpty() const;
    virtual void Resized();
    virtual bool SetSize(int32_t newWidth, int32_t newHeight, uint8_t newFormat);

    std::function<void(TThreadPersistent* sender)> OnResize;
    std::function<void(TThreadPersistent* sender, const TFGERect& rect)> OnAreaChanged;

protected:
    int32_t FHeight = 0;
    int32_t FWidth = 0;
    uint8_t FBytesPerPixel = 0;
    uint8_t FFormat = 0;
};

class TFGEBitmap : public TCustomMap {
public:
    TFGEBitmap();
    // A bitmap over an existing tile manager, sharing it.
    static TFGEBitmap* CreateOnTiles(TTileManager* manager);
    ~TFGEBitmap() override;

    const char* ClassName() const override { return "TFGEBitmap"; }

    TTileManager* TileManager() const { return FTileManager; }
    TFGEBlendMode BlendMode() const { return FBlendMode; }
    void SetBlendMode(TFGEBlendMode value) { FBlendMode = value; }
    uint32_t MasterAlpha() const { return FMasterAlpha; }
    void SetMasterAlpha(uint32_t value) { FMasterAlpha = value; }

    // Shares the source's tiles; no pixel is copied.
    void Assign(TThreadPersistent* source) override;
    void ResizeStorage(int32_t& width, int32_t& height, uint8_t oldFormat, int32_t newWidth, int32_t newHeight,
                       uint8_t newFormat) override;
    void MakeEmpty() override;
    bool IsEmpty() const override;

    void FillGray(uint8_t value);
    void FillRGBA(TFGEColor colour);
    void FillRGB(TFGEColor colour);
    void FillRelief(uint32_t value);

    // Fills a tile's fresh memory.
    std::function<void(TTile* tile, TFGEBitmap* bitmap)> OnInitTile;
    // Gives every fresh tile one pixel value instead (its bytes in memory
    // order, bits 0-7 first); OnInitTile is then not called. Reading a part
    // of the bitmap that was never written gives this pixel without making
    // tiles resident. Kept across size changes.
    void SetFillPixel(uint32_t value);
    bool HasFillPixel() const { return FHasFillPixel; }
    uint32_t FillPixel() const { return FFillPixel; }

private:
    static void InitTileForwarder(TTileManager* manager, TTile* tile, void* userData);
    template <typename FillTile>
    void FillAllTiles(uint8_t format, FillTile fill);

    void BindFill();

    TTileManager* FTileManager = nullptr;
    bool FHasFillPixel = false;
    uint32_t FFillPixel = 0;
    TFGEBlendMode FBlendMode = bmBlend;
    uint32_t FMasterAlpha = 255;
};

// Rectangle fills over a tiled map, right and bottom exclusive; the value is
// written in the map's own format. The rectangle must lie inside the map.
void FillMapRect(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value);
void FillMapRectColor(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TFGEColor colour);
void FillMapRectGray(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t grey);
void FillMapRectRGB(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColorRef colour);
void FillMapRectClipped(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value);
void FillMapRectGrayClipped(TFGEBitmap* map, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t grey);
