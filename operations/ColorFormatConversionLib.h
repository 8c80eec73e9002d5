#pragma once
// Converting pixels between the engine's colour types (1 grey or mask, 2 RGB,
// 3 BGRA): a bitmap in place, a bitmap into another one, a linear pixel
// buffer into a new one, and the byte order of 4-byte pixels for consumers
// that want red first.
//
// Every conversion goes tile by tile (or buffer by buffer) through one row
// routine of a colour-type pair; pairs without a routine (grey to BGRA and
// everything with relief data among them) leave the target empty.

#include "engine/FGE_Composite.h"

#include <cstdint>
#include <vector>

class TFGEBitmap;

// Channel order codes of 4-byte pixels.
inline constexpr uint8_t kChannelOrderThreeBytes = 0;
inline constexpr uint8_t kChannelOrderBGRA = 2;  // the engine's own order
inline constexpr uint8_t kChannelOrderRGBA = 3;

// The row routine of a pair, or nullptr when the pair has none:
//   1 -> 2  the grey byte into all three bytes
//   2 -> 1  (blue + green + red) div 3
//   2 -> 3  the three bytes, alpha 255
//   3 -> 1  the grey of the pixel laid over the destination byte by the
//           pixel's alpha (the opacity is not used)
//   3 -> 2  the pixel composited over the destination by its alpha and the
//           opacity
TFGESpanBlendProc ColorConversionRoutine(uint8_t fromType, uint8_t toType);

// Converts the bitmap in place; nothing when it already has the type. The
// bitmap gets new empty tiles of the type at the same size and each is made
// from the old tile of the same index with the bitmap's MasterAlpha. A pair
// without routine leaves the bitmap empty in the new type.
void ConvertBitmapColorType(TFGEBitmap* Bitmap, uint8_t ColorType);
// The same with the caller's row routine (nullptr leaves the bitmap empty),
// for conversions the pair table does not offer.
void ConvertBitmapColorTypeWith(TFGEBitmap* Bitmap, uint8_t ColorType, TFGESpanBlendProc routine);

// Nothing when both have the same colour type. Otherwise Target is sized to
// Source in Target's own type and each of its tiles converted from Source's
// tile of the same index with Source's MasterAlpha, over what Target holds
// there (a tile never written counts as zero bytes).
void CopyBitmapConvertingColorType(TFGEBitmap* Source, TFGEBitmap* Target);

// Data itself when the types are equal or Count < 1. Otherwise a new buffer
// of Count pixels in ToType, zero-filled, converted from Data with the pair
// routine at opacity 255 and, with Invert, every byte complemented; a pair
// without routine gives the zero-filled buffer. Data must hold Count pixels
// of FromType (ECVException otherwise, nothing changed).
std::vector<uint8_t> ConvertPixelBuffer(std::vector<uint8_t> Data, int64_t Count, uint8_t FromType,
                                        uint8_t ToType, bool Invert);

// The bitmap's present order is BGRA for colour type 3, three bytes
// otherwise. Only a change from BGRA to RGBA does anything: the first and
// third byte of every pixel of every filled tile are exchanged in place. The
// bitmap does not remember the new order: asking for RGBA again swaps again.
void SwapBitmapRedBlue(TFGEBitmap* Bitmap, uint8_t Order);
// The same for Count 4-byte pixels of a buffer.
void SwapBufferRedBlue(uint8_t* Data, int64_t Count, uint8_t FromOrder, uint8_t ToOrder);
// Every byte becomes 255 minus it.
void InvertBytes(uint8_t* Data, int64_t Count);
