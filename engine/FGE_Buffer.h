#pragma once
// Pixel stores in one block of memory instead of tiles: the 32-bit display
// back buffer, and linear composing buffers of any bytes per pixel.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Types.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QPainter;

// Raised when a back buffer cannot get its pixel storage.
class EFGEBackBufferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 32-bit display buffer, rows top to bottom, each pixel a colour value
// (bytes blue, green, red, alpha). Its pixels live either in an image that
// can be drawn to a window (a QImage::Format_ARGB32 over the buffer's memory,
// no copy) or, for off-screen uses, in plain memory.
class TFGEBackBuffer : public TCustomMap {
public:
    TFGEBackBuffer() : TFGEBackBuffer(false) {}
    explicit TFGEBackBuffer(bool heapStorage);
    ~TFGEBackBuffer() override;

    const char* ClassName() const override { return "TFGEBackBuffer"; }

    void Assign(TThreadPersistent* source) override;
    void ResizeStorage(int32_t& width, int32_t& height, uint8_t oldFormat, int32_t newWidth, int32_t newHeight,
                       uint8_t newFormat) override;
    void MakeEmpty() override;
    bool IsEmpty() const override;
    // Runs after every reallocation, also a failed one.
    virtual void HandleChanged();

    bool HeapStorage() const { return FHeapStorage; }
    uint32_t* Pixels() const { return FPixels; }
    // The image over the pixels (null with heap storage or while empty).
    const QImage& Image() const { return FImage; }

    // Every pixel becomes the value; then Changed.
    void Clear(uint32_t value);

    uint32_t* ScanLine(int32_t y) const { return FPixels + static_cast<std::ptrdiff_t>(y) * FWidth; }
    uint32_t* PixelAddress(int32_t x, int32_t y) const
    {
        return FPixels + (x + static_cast<std::ptrdiff_t>(y) * FWidth);
    }
    void SetPixel(int32_t x, int32_t y, uint32_t value) { *PixelAddress(x, y) = value; }

    // The drawing routines below do not clip (only LineClipped does) and,
    // except for the lines, do not signal a change.
    // Pixels X1..X2 of row Y.
    void HorzLine(int32_t X1, int32_t Y, int32_t X2, uint32_t value);
    // Pixels Y1..Y2 of column X; nothing when Y2 < Y1.
    void VertLine(int32_t X, int32_t Y1, int32_t Y2, uint32_t value);
    // Columns X1..X2-1 of rows Y1..Y2-1.
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value);
    // A one-pixel line from (X1, Y1) toward (X2, Y2), the end point only when
    // last; reports the line's bounding box through AreaChanged.
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value, bool last);
    // Line, first clipped to the buffer; nothing when nothing is left.
    void LineClipped(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value, bool last);

    // Copies the whole buffer 1:1 to the painter's device at (x, y),
    // replacing what is there; nothing when empty or heap-backed.
    void DrawToDC(QPainter& dc, int32_t x, int32_t y) const;

    std::function<void(TThreadPersistent* sender)> OnHandleChanged;

private:
    void FreeStorage();

    uint32_t* FPixels = nullptr;
    QImage FImage;
    bool FHeapStorage = false;
};

// A linear pixel buffer of any bytes per pixel, owning its memory or laid
// over the caller's.
class TFGEBuffer : public TThreadPersistent {
public:
    TFGEBuffer() = default;
    // Over the caller's memory, which the buffer never frees.
    TFGEBuffer(int32_t width, int32_t height, int32_t bytesPerPixel, void* data);
    ~TFGEBuffer() override;

    const char* ClassName() const override { return "TFGEBuffer"; }

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t BytesPerPixel() const { return FBytesPerPixel; }
    uint8_t* Data() const { return FData; }
    bool OwnsData() const { return FOwnsData; }

    TFGERect GetBoundsRect() const { return {0, 0, FWidth, FHeight}; }
    // Frees owned memory; the buffer is then empty.
    void ReleaseData();
    bool IsEmpty() const;
    // False, changing nothing, when all three values are the current ones.
    // Otherwise the old memory is let go and, when all three are above 0,
    // fresh uninitialised memory taken (true); else false.
    virtual bool SetSize(int32_t width, int32_t height, int32_t bytesPerPixel);

    uint8_t* PixelAddress(int32_t x, int32_t y) const
    {
        return FData + static_cast<std::ptrdiff_t>(FBytesPerPixel) * (x + static_cast<std::ptrdiff_t>(y) * FWidth);
    }
    int64_t DataSize() const;
    // Every byte becomes 0.
    void Clear();
    // Writes the value's bytes 0-7, 8-15, 16-23 as groups of three from the
    // start of the data, one group per pixel.
    void FillRGB(uint32_t value);

private:
    int32_t FHeight = 0;
    int32_t FWidth = 0;
    int32_t FBytesPerPixel = 0;
    uint8_t* FData = nullptr;
    bool FOwnsData = true;
};

// A buffer of at least 4 bytes per pixel.
class TFGEGeoBuffer : public TFGEBuffer {
public:
    using TFGEBuffer::TFGEBuffer;
    const char* ClassName() const override { return "TFGEGeoBuffer"; }
    // Below 4 bytes per pixel: false, nothing changes.
    bool SetSize(int32_t width, int32_t height, int32_t bytesPerPixel) override;
};
