/*
 * Allocates, fills and draws into pixel blocks whose rows follow each other without padding, so a
 * pixel's address comes straight from its row, the width and its column. A back buffer changes
 * size through ResizeStorage, which frees the old block first, zeroes the new one and lays an
 * image over it unless heap storage was chosen. The composing buffer allocates in SetSize, leaves
 * its memory uninitialised and frees only what it owns. Both take memory from AllocatePixels and
 * return it with std::free; an overflowing size ends as a failed allocation.
 */
#include "engine/FGE_Buffer.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kPixelAlignment = 64;

// 64-byte aligned memory, or nullptr when it cannot be had.
uint8_t* AllocatePixels(int64_t size)
{
    // The -1 that CheckedSize gives for an overflow is refused here too, and the upper limit keeps
    // the rounding below from wrapping.
    if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX - kPixelAlignment)
        return nullptr;
    // std::aligned_alloc wants a multiple of the alignment: 100 bytes become 163 & ~63 = 128.
    const std::size_t rounded = (static_cast<std::size_t>(size) + kPixelAlignment - 1) & ~(kPixelAlignment - 1);
    return static_cast<uint8_t*>(std::aligned_alloc(kPixelAlignment, rounded));
}

// width * height * bytes, or -1 when the product does not fit.
int64_t CheckedSize(int32_t width, int32_t height, int32_t bytes)
{
    int64_t size;
    if (__builtin_mul_overflow(static_cast<int64_t>(width), static_cast<int64_t>(height), &size) ||
        __builtin_mul_overflow(size, static_cast<int64_t>(bytes), &size))
        return -1;
    return size;
}

}  // namespace

// --- TFGEBackBuffer ---------------------------------------------------------

TFGEBackBuffer::TFGEBackBuffer(bool heapStorage) : FHeapStorage(heapStorage) {}

TFGEBackBuffer::~TFGEBackBuffer()
{
    BeginUpdate();
    Lock();
    try {
        SetSize(0, 0, 0);
    } catch (...) {
        // Releasing storage does not fail; a throwing handler must not
        // escape a destructor.
    }
    Unlock();
    // Catches storage left behind when SetSize threw; if it is already released, freeing the null
    // pointer does nothing.
    FreeStorage();
}

void TFGEBackBuffer::FreeStorage()
{
    // The image does not own the pixels, so it goes before they are freed. A shared copy taken
    // from Image() still points at them and must not be used after this call.
    FImage = QImage();
    std::free(FPixels);
    FPixels = nullptr;
}

void TFGEBackBuffer::ResizeStorage(int32_t& width, int32_t& height, uint8_t, int32_t newWidth, int32_t newHeight,
                                   uint8_t newFormat)
{
    // Runs HandleChanged on every way out, also when an allocation throws; noexcept(false) lets an
    // exception of the handler leave on a normal exit.
    struct Finally {
        TFGEBackBuffer* self;
        ~Finally() noexcept(false) { self->HandleChanged(); }
    } finally{this};

    // Everything is reset before allocating, so after a failure the handler and the caller see an
    // empty buffer instead of a size without pixels.
    FreeStorage();
    width = 0;
    height = 0;
    FBytesPerPixel = 0;
    FFormat = 0;
    if (newWidth > 0 && newHeight > 0) {
        const int64_t size = CheckedSize(newWidth, newHeight, 4);
        if (FHeapStorage) {
            FPixels = reinterpret_cast<uint32_t*>(AllocatePixels(size));
            if (!FPixels)
                throw std::bad_alloc();
            std::memset(FPixels, 0, static_cast<std::size_t>(size));
        } else {
            // The drawable image over our own memory; a new image starts
            // cleared like a fresh bitmap section.
            FPixels = reinterpret_cast<uint32_t*>(AllocatePixels(size));
            if (FPixels) {
                std::memset(FPixels, 0, static_cast<std::size_t>(size));
                FImage = QImage(reinterpret_cast<uchar*>(FPixels), newWidth, newHeight,
                                static_cast<qsizetype>(newWidth) * 4, QImage::Format_ARGB32);
            }
            // Null both when the memory was refused, as FreeStorage cleared the image, and when
            // QImage rejected the size.
            if (FImage.isNull()) {
                FreeStorage();
                throw EFGEBackBufferError("Can't allocate the DIB handle");
            }
        }
    } else {
        newWidth = 0;
        newHeight = 0;
    }
    width = newWidth;
    height = newHeight;
    FBytesPerPixel = 4;
    FFormat = newFormat;
}

void TFGEBackBuffer::HandleChanged()
{
    if (OnHandleChanged)
        OnHandleChanged(this);
}

void TFGEBackBuffer::MakeEmpty() { SetSize(0, 0, 0); }

bool TFGEBackBuffer::IsEmpty() const
{
    if (FHeapStorage ? !FPixels : FImage.isNull())
        return true;
    return TCustomMap::IsEmpty();
}

void TFGEBackBuffer::Assign(TThreadPersistent* source)
{
    if (source && !dynamic_cast<TFGEBackBuffer*>(source)) {
        TThreadPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    struct Finally {
        TFGEBackBuffer* self;
        ~Finally() { self->EndUpdate(); }
    } finally{this};
    if (!source) {
        SetSize(0, 0, 0);
        return;
    }
    auto* other = static_cast<TFGEBackBuffer*>(source);
    if (other == this)
        return;
    if (other->Width() != FWidth || other->Height() != FHeight)
        SetSize(other->Width(), other->Height(), other->Format());
    // Both storage kinds have packed 4-byte rows, so one move of the whole block works between
    // image and heap buffers. The count is in bytes, while EngineFill32 in Clear takes pixels.
    if (!IsEmpty() && other->FPixels)
        EngineMove(other->FPixels, FPixels, static_cast<std::ptrdiff_t>(FWidth) * FHeight * 4);
}

void TFGEBackBuffer::Clear(uint32_t value)
{
    if (!IsEmpty())
        EngineFill32(FPixels, static_cast<std::ptrdiff_t>(FWidth) * FHeight, value);
    Changed();
}

void TFGEBackBuffer::HorzLine(int32_t X1, int32_t Y, int32_t X2, uint32_t value)
{
    if (X2 >= X1)
        std::fill_n(PixelAddress(X1, Y), X2 - X1 + 1, value);
}

void TFGEBackBuffer::VertLine(int32_t X, int32_t Y1, int32_t Y2, uint32_t value)
{
    uint32_t* p = PixelAddress(X, Y1);
    for (int32_t y = Y1; y <= Y2; ++y, p += FWidth)
        *p = value;
}

void TFGEBackBuffer::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value)
{
    if (X2 <= X1)
        return;
    for (int32_t y = Y1; y < Y2; ++y)
        std::fill_n(PixelAddress(X1, y), X2 - X1, value);
}

void TFGEBackBuffer::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value, bool last)
{
    // Reports the box on each return, after the pixels are written. The box excludes its right and
    // bottom edge, hence the + 1: a line from (2, 5) to (0, 1) gives {0, 1, 3, 6}.
    struct Finally {
        TFGEBackBuffer* self;
        TFGERect box;
        ~Finally() noexcept(false) { self->AreaChanged(box); }
    } finally{this, {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2) + 1, std::max(Y1, Y2) + 1}};

    const int32_t dx = X2 - X1;
    const int32_t dy = Y2 - Y1;
    // The end point is left out of the run and set separately. When both points are equal, nothing
    // is drawn unless last is set.
    if (dx == 0) {
        if (dy > 0)
            VertLine(X1, Y1, Y2 - 1, value);
        else if (dy < 0)
            VertLine(X1, Y2 + 1, Y1, value);
        if (last)
            SetPixel(X2, Y2, value);
        return;
    }
    if (dy == 0) {
        if (X1 < X2)
            HorzLine(X1, Y1, X2 - 1, value);
        else
            HorzLine(X2 + 1, Y1, X1, value);
        if (last)
            SetPixel(X2, Y2, value);
        return;
    }
    const int32_t sx = dx > 0 ? 1 : -1;
    const std::ptrdiff_t sy = dy > 0 ? FWidth : -static_cast<std::ptrdiff_t>(FWidth);
    const int32_t adx = std::abs(dx);
    const int32_t ady = std::abs(dy);
    uint32_t* p = PixelAddress(X1, Y1);
    // Steps along x and moves a row when the error exceeds adx. From (0, 0) to (4, 2), e starts at
    // 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1), leaving p at (4, 2).
    if (ady < adx) {
        int32_t e = adx / 2;
        for (int32_t i = 0; i < adx; ++i) {
            *p = value;
            e += ady;
            p += sx;
            if (e > adx) {
                p += sy;
                e -= adx;
            }
        }
    } else {
        int32_t e = ady / 2;
        for (int32_t i = 0; i < ady; ++i) {
            *p = value;
            e += adx;
            p += sy;
            if (e > ady) {
                p += sx;
                e -= ady;
            }
        }
    }
    if (last)
        *p = value;
}

void TFGEBackBuffer::LineClipped(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t value, bool last)
{
    if (ClipLineToRect(X1, Y1, X2, Y2, 0, 0, FWidth - 1, FHeight - 1))
        Line(X1, Y1, X2, Y2, value, last);
}

void TFGEBackBuffer::DrawToDC(QPainter& dc, int32_t x, int32_t y) const
{
    if (IsEmpty() || FHeapStorage)
        return;
    // Source mode replaces the target instead of blending by alpha; the painter's own mode is put
    // back afterwards.
    const QPainter::CompositionMode mode = dc.compositionMode();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(QPoint(x, y), FImage);
    dc.setCompositionMode(mode);
}

// --- TFGEBuffer -------------------------------------------------------------

TFGEBuffer::TFGEBuffer(int32_t width, int32_t height, int32_t bytesPerPixel, void* data)
    : FHeight(height), FWidth(width), FBytesPerPixel(bytesPerPixel), FData(static_cast<uint8_t*>(data)),
      FOwnsData(false)
{
}

TFGEBuffer::~TFGEBuffer() { ReleaseData(); }

void TFGEBuffer::ReleaseData()
{
    if (FOwnsData)
        std::free(FData);
    FData = nullptr;
    FWidth = 0;
    FHeight = 0;
    FBytesPerPixel = 0;
}

bool TFGEBuffer::IsEmpty() const { return FWidth <= 0 || FHeight <= 0 || FBytesPerPixel <= 0 || !FData; }

bool TFGEBuffer::SetSize(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (width == FWidth && height == FHeight && bytesPerPixel == FBytesPerPixel)
        return false;
    ReleaseData();
    FWidth = width;
    FHeight = height;
    FBytesPerPixel = bytesPerPixel;
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return false;
    FData = AllocatePixels(CheckedSize(width, height, bytesPerPixel));
    if (!FData) {
        // Zeroed so that asking again for the same size tries to allocate instead of being taken
        // for unchanged.
        FWidth = FHeight = FBytesPerPixel = 0;
        throw std::bad_alloc();
    }
    // A buffer that lay over the caller's memory owns its block from here on; ReleaseData above
    // still needed the old flag.
    FOwnsData = true;
    return true;
}

int64_t TFGEBuffer::DataSize() const
{
    if (FWidth <= 0 || FHeight <= 0 || FBytesPerPixel <= 0)
        return 0;
    return CheckedSize(FWidth, FHeight, FBytesPerPixel);
}

void TFGEBuffer::Clear()
{
    if (!IsEmpty())
        std::memset(FData, 0, static_cast<std::size_t>(DataSize()));
}

void TFGEBuffer::FillRGB(uint32_t value)
{
    if (IsEmpty())
        return;
    // One group a pixel, but never past the end of a buffer of fewer than
    // three bytes per pixel.
    const int64_t bytes = std::min(static_cast<int64_t>(FWidth) * FHeight * 3, DataSize());
    // 64 groups make a block of 192 bytes, copied whole; the last, shorter
    // piece ends where the groups end.
    constexpr int64_t kBlock = 192;
    uint8_t block[kBlock];
    for (int64_t i = 0; i < kBlock; i += 3) {
        block[i] = static_cast<uint8_t>(value);
        block[i + 1] = static_cast<uint8_t>(value >> 8);
        block[i + 2] = static_cast<uint8_t>(value >> 16);
    }
    // For 100 pixels of 3 bytes, one block covers 192 of the 300 bytes and the tail copies 108.
    // Each block starts on a group boundary because 192 is a multiple of 3.
    int64_t i = 0;
    for (; i + kBlock <= bytes; i += kBlock)
        std::memcpy(FData + i, block, kBlock);
    std::memcpy(FData + i, block, static_cast<size_t>(bytes - i));
}

bool TFGEGeoBuffer::SetSize(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // Zero is refused as well, so SetSize(0, 0, 0) does not empty this buffer; ReleaseData does.
    if (bytesPerPixel < 4)
        return false;
    return TFGEBuffer::SetSize(width, height, bytesPerPixel);
}
