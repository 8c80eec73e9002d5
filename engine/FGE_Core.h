#pragma once
// Map-to-map drawing: clipped, unscaled or nearest-neighbour scaled copies of
// rectangles between tiled bitmaps, linear buffers and the display back
// buffer. Each destination row goes through one row routine (a span routine
// of the compositing tables) at the source bitmap's opacity.

#include "engine/FGE_Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class TFGEBackBuffer;
class TFGEBitmap;
class TFGEBuffer;

// (source row, destination row, pixel count, opacity): the span routine type
// of the compositing tables.
using TFGERowRoutine = void (*)(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity);

// Chooses the coordinate mapping of scaled drawing: true (from scale 1 up)
// repeats each source pixel from its left edge, false lands the first and
// last destination pixels on the first and last source pixels. Shared by all
// views: the last scale set anywhere decides.
extern std::atomic<bool> MagnifyingDraw;

struct TFGEDrawRecord {
    TFGERect DestRect;    // where the whole source rectangle lands
    TFGERect ClipRect;    // the part of the destination to draw now
    TFGERect SourceRect;  // the rectangle of the source
    TFGERowRoutine RowRoutine = nullptr;
};

struct TFGEDrawToBufferRecord {
    int32_t DestX = 0;  // the buffer pixel where SourceRect's top-left lands
    int32_t DestY = 0;
    TFGERect DestClipRect;  // buffer pixels
    TFGERect SourceRect;    // source pixels
    TFGERowRoutine RowRoutine = nullptr;
};

// Draw in destination blocks so that no source block grows beyond about
// 128 pixels a side.
void DrawBitmapRect(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGEDrawRecord& record);
void DrawMapRect(TFGEBitmap* dest, TFGEBitmap* source, const TFGEDrawRecord& record);
// One block of the routines above.
void DrawBitmapBlock(TFGEBackBuffer* dest, TFGEBitmap* source, const TFGEDrawRecord& record);
void DrawMapBlock(TFGEBitmap* dest, TFGEBitmap* source, const TFGEDrawRecord& record);
// A plain copy between two 32-bit back buffers; no row routine.
void DrawMapToBackBuffer(TFGEBackBuffer* dest, TFGEBackBuffer* source, const TFGEDrawRecord& record);
// An unscaled copy into a composing buffer.
void DrawBitmapToBuffer(TFGEBuffer* dest, TFGEBitmap* source, const TFGEDrawToBufferRecord& record);
// True when DrawBitmapToBuffer of SourceRect of a 4-byte bitmap under the
// routine is known to change nothing without reading a pixel: the rectangle
// lies outside the bitmap, or only in tiles never written whose fill pixel is
// transparent, under a routine that leaves the destination alone there.
bool BitmapDrawsNothingToBuffer(TFGEBitmap* source, const TFGERect& SourceRect, TFGERowRoutine routine);

// Copy pixel `index` of a row of 1-, 3- or 4-byte pixels to dest.
void CopyPixel1(const void* row, int32_t index, void* dest);
void CopyPixel3(const void* row, int32_t index, void* dest);
void CopyPixel4(const void* row, int32_t index, void* dest);
