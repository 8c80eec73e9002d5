#pragma once
// Small routines shared across the program: the colours of the transparency
// checkerboard, the dark-on-white preview of a brush tip, and moving pixels
// between tile managers by sharing whole tiles instead of copying them.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"

#include <QImage>
#include <QPoint>

#include <cstdint>

// The two checkerboard colours of a style (the option TransparentSquareColor)
// as colour references; each is a grey of three equal bytes.
void GetCheckerColors(int32_t style, TColorRef& first, TColorRef& second);
// The first or second colour, opaque.
TFGEColor GetCheckerColor1(int32_t style);
TFGEColor GetCheckerColor2(int32_t style);
// Fills the bitmap (made 24 bits per pixel, blue, green, red) with the
// checkerboard of the style: pixel (x, y) takes the second colour when bit
// size of x differs from bit size of y, else the first.
void FillCheckerboard(QImage& bitmap, int32_t size, int32_t style);

// An 8-bit tip image: Width x Height coverage bytes row by row, 255 full.
struct TFGETipImage {
    int32_t Width = 0;
    int32_t Height = 0;
    const uint8_t* Pixels = nullptr;
    bool Valid = false;
};

// Fills the rectangle (right and bottom exclusive) white and draws the tip
// centred in it, grey 255 - coverage, its middle part when it is larger;
// then frames the rectangle in grey 129. The image becomes 24 bits per pixel
// (QImage::Format_BGR888: blue, green, red) when it has another format. Pixels outside the image are not drawn.
void PaintImageCentred(QImage& bitmap, const TFGERect& rect, const TFGETipImage& tip);
void PaintImageCentredInBitmap(QImage& bitmap, const TFGETipImage& tip);

// Hands the source's tiles covering pixels x1..x2-1, y1..y2-1 to the
// destination's slots at the same pixels, shared copy-on-write. The filled
// variant skips tiles without data (the destination keeps its own there).
// A tile whose size or depth does not fit the destination slot is skipped.
void ShareFilledTilesInRect(TTileManager* source, TTileManager* dest, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2);
void ShareTilesInRect(TTileManager* source, TTileManager* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Every tile, when both bitmaps have the same size and format.
void ShareAllTiles(TFGEBitmap* source, TFGEBitmap* dest);

// Enlarges the bitmap by the margins (negative ones count as 0), the left and
// top margins rounded up to whole tiles and the new right and bottom edges up
// to the next tile edge when their margin is positive. Returns how far the
// old content moved right and down; the caller moves the layer by minus that.
QPoint GrowBitmapByTiles(TFGEBitmap* bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Copies the pixel's bytes into the buffer; false without tiles or outside
// the bitmap (the buffer is then untouched).
bool ReadBitmapPixel(int32_t x, int32_t y, TFGEBitmap* bitmap, void* buffer);
