#pragma once
// The 24-bit bitmap in which images go to and come from the system
// clipboard: filled from an engine bitmap (composited over a background
// colour and optionally shaded by relief data), turned back into an engine
// bitmap, and decoded from the encoded image another program offers, with
// its size checked before any pixel is decoded. Main thread only.

#include "history/DocumentWindowAccess.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>

class TFGEBitmap;
class TFGEImpasto;

// Asks the image memory to page tiles out so that this many bytes fit
// (MakeRoomFor of the main window's memory manager). Empty until the shell
// wires it: large clipboard bitmaps are then made without paging first.
extern std::function<void(uint64_t bytes)> ClipboardMakeRoomHook;

// Bitmaps above this many bytes make room in the image memory first.
inline constexpr int64_t kClipboardMakeRoomThreshold = 4194304;

class TCVVCLBitmap {
public:
    int32_t Width() const { return FImage.width(); }
    int32_t Height() const { return FImage.height(); }
    bool IsEmpty() const { return FImage.isNull() || FImage.width() <= 0 || FImage.height() <= 0; }
    const QImage& Image() const { return FImage; }
    // The bytes a bitmap of that size and format takes (2 for 15- and 16-bit,
    // 3 for 24-bit, 4 for 32-bit, 1 for any other format a pixel).
    static int64_t StorageBytes(int32_t Width, int32_t Height, QImage::Format Format);
    // A new bitmap of that size; above kClipboardMakeRoomThreshold bytes the
    // image memory makes room first. Sizes of 0 or less give an empty bitmap.
    void SetSize(int32_t Width, int32_t Height, QImage::Format Format);
    // Takes an image as it is (another program's pixels).
    void SetImage(const QImage& Image) { FImage = Image; }
    // Converts to 24 bits (blue, green, red in memory).
    void MakeTwentyFourBit();

    // Only for a 24-bit bitmap: Target becomes colour type 3 of the same size,
    // every pixel with alpha 255. False when nothing was done.
    bool ToEngineBitmap(TFGEBitmap* Target) const;
    // Only for colour types 2 and 3: becomes a 24-bit copy of Source, type 3
    // pixels composited over Background. False when nothing was done.
    bool FromEngineBitmap(TFGEBitmap* Source, const TCVPaperColor& Background);
    // Shades the 24-bit pixels by the relief (of the same size) under the
    // lighting model; nothing when the model is absent or its shading off.
    void ApplyRelief(TFGEBitmap* Relief, const TFGEImpasto* Lighting);

private:
    QImage FImage;
};

// One colour channel composited over the background channel b at alpha a.
inline uint8_t CompositeOverBackground(uint8_t c, uint8_t b, uint8_t a)
{
    if (a == 255)
        return c;
    if (a == 0)
        return b;
    return uint8_t((int32_t(b) * 256 + (int32_t(c) - int32_t(b)) * int32_t(a)) >> 8);
}

// A row of BGRA pixels composited over the background into BGR pixels.
void CompositeRowOverBackground(const uint8_t* Source, uint8_t* Target, int32_t Count, const TCVPaperColor& Background);

// Why an encoded clipboard image was not taken.
enum class TCVClipboardImageResult : uint8_t {
    Ok,
    Unreadable,   // no known format, a damaged header or damaged pixels
    Empty,        // a size of 0
    TooLarge,     // beyond the largest document side or the image memory
};

// Reads the size from the header of an encoded image (Format a MIME subtype
// such as "png", may be empty), checks it against the largest document side
// and, through HasMemoryForCommand (kind 2, width x height x 4), against the
// image memory, and only then decodes the pixels into Target as 24 bits.
// Target is left untouched unless the result is Ok.
TCVClipboardImageResult DecodeClipboardImage(const QByteArray& Data, const QByteArray& Format, TCVVCLBitmap& Target);
