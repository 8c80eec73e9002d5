/*
 * Moves pictures between the engine's tiled bitmaps and a QImage, and decodes encoded clipboard
 * data into such an image. The exchange format is Format_BGR888, with blue first in memory,
 * matching the engine's byte order so that channels are copied without swapping. Transfers run in
 * strips of kStripRows rows, which bounds the extra memory by the width and not by the whole
 * picture. For an export FromEngineBitmap comes first and ApplyRelief then shades its result in
 * place; for an import DecodeClipboardImage leaves an image that ToEngineBitmap accepts.
 */
#include "files/VCLBitmap.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

// May be left empty. SetSize calls it before allocating an image above the threshold, with the
// number of bytes about to be needed.
std::function<void(uint64_t bytes)> ClipboardMakeRoomHook;

namespace {

// Rows moved between tiles and the image at a time.
constexpr int32_t kStripRows = 64;

int32_t BytesPerPixelOfImageFormat(QImage::Format format)
{
    // 15-bit formats are stored in 16 bits.
    switch (QImage::toPixelFormat(format).bitsPerPixel()) {
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 1;
    }
}

bool IsTwentyFourBit(const QImage& image)
{
    // Format_RGB888 is 24 bits too but does not count, because its red and blue bytes are the
    // other way round.
    return image.format() == QImage::Format_BGR888;
}

}  // namespace

int64_t TCVVCLBitmap::StorageBytes(int32_t Width, int32_t Height, QImage::Format Format)
{
    if (Width <= 0 || Height <= 0)
        return 0;
    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, too much for 32 bits. Only
    // pixel bytes are counted, not the padding QImage adds to align each row to four bytes.
    return int64_t(Width) * int64_t(Height) * BytesPerPixelOfImageFormat(Format);
}

void TCVVCLBitmap::SetSize(int32_t Width, int32_t Height, QImage::Format Format)
{
    if (Width <= 0 || Height <= 0) {
        FImage = QImage();
        return;
    }
    const int64_t bytes = StorageBytes(Width, Height, Format);
    if (bytes > kClipboardMakeRoomThreshold && ClipboardMakeRoomHook)
        ClipboardMakeRoomHook(uint64_t(bytes));
    // The new pixels are uninitialised, and a failed allocation leaves a null image, so callers
    // have to test for an empty bitmap before writing rows.
    FImage = QImage(Width, Height, Format);
}

void TCVVCLBitmap::MakeTwentyFourBit()
{
    if (!IsEmpty() && !IsTwentyFourBit(FImage))
        FImage = FImage.convertToFormat(QImage::Format_BGR888);
}

bool TCVVCLBitmap::ToEngineBitmap(TFGEBitmap* Target) const
{
    if (Target == nullptr || IsEmpty() || !IsTwentyFourBit(FImage))
        return false;
    const int32_t width = Width(), height = Height();
    // A false from SetSize is accepted when the target already has the wanted size; otherwise
    // nothing is written to it.
    if (!Target->SetSize(width, height, pfRGBA) && (Target->Width() != width || Target->Height() != height))
        return false;
    // Four bytes a pixel for 64 rows: a width of 4000 takes 1,024,000 bytes whatever the height.
    std::vector<uint8_t> strip(size_t(width) * 4 * kStripRows);
    for (int32_t y0 = 0; y0 < height; y0 += kStripRows) {
        // The last strip may be shorter: a height of 100 gives rows 0 to 63, then 36 rows from 64
        // to 99. The rectangle passed to the tile manager includes its last row and column.
        const int32_t rows = std::min(kStripRows, height - y0);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* from = FImage.constScanLine(y0 + r);
            uint8_t* to = strip.data() + size_t(r) * width * 4;
            for (int32_t x = 0; x < width; ++x, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
        }
        TileManagerWriteRect(Target->TileManager(), 0, y0, width - 1, y0 + rows - 1, strip.data(),
                             std::ptrdiff_t(width) * 4);
    }
    // Called once, after the last strip has been written.
    Target->Changed();
    return true;
}

void CompositeRowOverBackground(const uint8_t* Source, uint8_t* Target, int32_t Count, const TCVPaperColor& Background)
{
    for (int32_t x = 0; x < Count; ++x, Source += 4, Target += 3) {
        // Alpha is used up here: the target has three bytes a pixel and keeps only the mixed
        // colour.
        const uint8_t a = Source[3];
        Target[0] = CompositeOverBackground(Source[0], Background.Blue, a);
        Target[1] = CompositeOverBackground(Source[1], Background.Green, a);
        Target[2] = CompositeOverBackground(Source[2], Background.Red, a);
    }
}

bool TCVVCLBitmap::FromEngineBitmap(TFGEBitmap* Source, const TCVPaperColor& Background)
{
    // The loops below handle three or four bytes a pixel, so other formats are refused. The
    // refusal comes before SetSize and leaves the present image untouched.
    if (Source == nullptr || Source->IsEmpty() || (Source->Format() != pfRGB && Source->Format() != pfRGBA))
        return false;
    const int32_t width = Source->Width(), height = Source->Height();
    const int32_t bpp = Source->BytesPerPixel();
    SetSize(width, height, QImage::Format_BGR888);
    if (IsEmpty())
        return false;
    std::vector<uint8_t> strip(size_t(width) * bpp * kStripRows);
    for (int32_t y0 = 0; y0 < height; y0 += kStripRows) {
        const int32_t rows = std::min(kStripRows, height - y0);
        TileManagerReadRect(Source->TileManager(), 0, y0, width - 1, y0 + rows - 1, strip.data(),
                            std::ptrdiff_t(width) * bpp);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* from = strip.data() + size_t(r) * width * bpp;
            uint8_t* to = FImage.scanLine(y0 + r);
            // Three-byte pixels have no alpha, so they are copied as they are and Background plays
            // no part.
            if (bpp == 3)
                std::memcpy(to, from, size_t(width) * 3);
            else
                CompositeRowOverBackground(from, to, width, Background);
        }
    }
    return true;
}

void TCVVCLBitmap::ApplyRelief(TFGEBitmap* Relief, const TFGEImpasto* Lighting)
{
    if (Relief == nullptr || Relief->IsEmpty() || Lighting == nullptr || !Lighting->Enabled || IsEmpty() ||
        !IsTwentyFourBit(FImage))
        return;
    // Only the area common to both pictures is shaded; image pixels beyond the relief keep their
    // colour. The relief is read as three bytes a pixel, and since the shading is done in place a
    // second call would shade again.
    const int32_t width = std::min(Width(), Relief->Width()), height = std::min(Height(), Relief->Height());
    std::vector<uint8_t> strip(size_t(width) * 3 * kStripRows);
    for (int32_t y0 = 0; y0 < height; y0 += kStripRows) {
        const int32_t rows = std::min(kStripRows, height - y0);
        TileManagerReadRect(Relief->TileManager(), 0, y0, width - 1, y0 + rows - 1, strip.data(),
                            std::ptrdiff_t(width) * 3);
        for (int32_t r = 0; r < rows; ++r)
            ShadePixelsByRelief(FImage.scanLine(y0 + r), 3, strip.data() + size_t(r) * width * 3, width, *Lighting);
    }
}

TCVClipboardImageResult DecodeClipboardImage(const QByteArray& Data, const QByteArray& Format, TCVVCLBitmap& Target)
{
    QByteArray bytes = Data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return TCVClipboardImageResult::Unreadable;
    QImageReader reader(&buffer, Format);
    // Applying an orientation tag could swap width and height, and the result would then fail the
    // comparison with the header's size.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return TCVClipboardImageResult::Unreadable;
    // The header's size, before a single pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        return TCVClipboardImageResult::Unreadable;
    if (size.width() <= 0 || size.height() <= 0)
        return TCVClipboardImageResult::Empty;
    // The four-byte size is used for the memory test, as the engine bitmap will need it: 10000 x
    // 5000 asks for 200,000,000 bytes.
    if (size.width() > kMaxDocumentSide || size.height() > kMaxDocumentSide ||
        !HasMemoryForCommand(2, int64_t(size.width()) * int64_t(size.height()) * 4))
        return TCVClipboardImageResult::TooLarge;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return TCVClipboardImageResult::Unreadable;
    // A decoder may report one size in the header and deliver another.
    if (image.width() != size.width() || image.height() != size.height())
        return TCVClipboardImageResult::Unreadable;
    // Target is first touched here, so every other result leaves its old image in place.
    Target.SetImage(image);
    Target.MakeTwentyFourBit();
    return TCVClipboardImageResult::Ok;
}
