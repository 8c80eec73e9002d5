#pragma once
// Buffers that carry brush tips and dab masks between categories, tip
// routines and paint methods.

#include <cstddef>
#include <cstdint>
#include <vector>

// A brush tip: Width x Height pixels of BytesPerPixel bytes, row by row.
struct TCVBrushTip {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
    int32_t BytesPerPixel = 0;
    uint8_t Ready = 0;

    bool HasPixels() const { return !Pixels.empty() && Width > 0 && Height > 0; }
};

// A dab mask (1 byte per pixel) or image-stamp frame (4 bytes per pixel:
// blue, green, red, alpha) handed to the per-dab routines. Pixels either
// points at pixels owned elsewhere (a tip the caller holds) or into Storage
// once a routine has replaced the buffer in place.
template <int PixelBytes>
struct TCVPixelBuffer {
    const uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Storage;

    static constexpr int BytesPerPixel = PixelBytes;

    TCVPixelBuffer() = default;
    // Moving keeps Pixels valid (the storage moves with it); a copy could
    // leave Pixels pointing into the source, so there is none.
    TCVPixelBuffer(TCVPixelBuffer&&) noexcept = default;
    TCVPixelBuffer& operator=(TCVPixelBuffer&&) noexcept = default;
    TCVPixelBuffer(const TCVPixelBuffer&) = delete;
    TCVPixelBuffer& operator=(const TCVPixelBuffer&) = delete;

    // Points the buffer at pixels owned elsewhere.
    void View(const uint8_t* pixels, int32_t width, int32_t height)
    {
        Storage.clear();
        Pixels = pixels;
        Width = width;
        Height = height;
    }
    // Takes a new buffer of its own (the old pixels are let go).
    void Adopt(std::vector<uint8_t>&& pixels, int32_t width, int32_t height)
    {
        Storage = std::move(pixels);
        Pixels = Storage.data();
        Width = width;
        Height = height;
    }
    // A zeroed buffer of its own.
    void Allocate(int32_t width, int32_t height)
    {
        Adopt(std::vector<uint8_t>(static_cast<std::size_t>(width) * height * PixelBytes, 0), width, height);
    }
};

using TCVTipBuffer = TCVPixelBuffer<1>;
using TBrushDataHolder32 = TCVPixelBuffer<4>;
