#pragma once
// Area masks around a seed pixel: an 8-bit mask of the pixels whose colour
// is close to the seed's colour, either only the area connected to the seed
// (a scan-line flood fill over 4-neighbours) or every such pixel of a
// rectangle. A mask byte is the pixel's coverage 0..255; with a soft edge,
// pixels up to 1.5 times the tolerance away get a falling partial coverage.
// The bucket fill fills through such a mask, the magic wand selects it.
//
// Both passes read the source in place, tile by tile: the tile under the
// current pixel is locked once and walked by pointer, and released when a
// column crosses into the next tile. They run on the calling thread.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFGEBitmap;

// First-in first-out store of integers (the flood fill keeps its pending
// spans in it as triples row, left, right). A ring buffer that grows.
class TCVQueue {
public:
    void Push(int32_t value);
    // The first item; 0 when the queue is empty.
    int32_t Pop();
    bool IsEmpty() const { return FCount == 0; }
    int64_t Count() const { return static_cast<int64_t>(FCount); }
    // The largest count the queue ever had.
    int64_t PeakCount() const { return static_cast<int64_t>(FPeak); }

private:
    std::vector<int32_t> FItems;
    size_t FHead = 0;
    size_t FCount = 0;
    size_t FPeak = 0;
};

// The coverage of a pixel whose distance to the seed colour is D, for every
// D of 0..255, under a tolerance and an edge mode.
struct TCVCoverageTable {
    uint8_t Value[256] = {};
};
// Hard edge (soft off, or tolerance below 1): 255 when D <= tolerance, else
// 0. Soft edge: v = 1.5 - D / tolerance in single precision; 0 when v <= 0,
// 255 when v >= 0.5, else round(v x 512), halves to even.
TCVCoverageTable MakeCoverageTable(int32_t tolerance, bool softEdge);

// The coverage of one pixel against the seed colour (bytes in memory order,
// blue first). In transparent-seed mode the distance is the difference of
// the alphas; otherwise the largest difference of the colour bytes (alpha
// excluded), and a BGRA pixel with alpha 0 is never covered.
uint8_t PixelCoverage(const uint8_t* pixel, const uint8_t* seed, uint8_t format, bool transparentSeed,
                      const TCVCoverageTable& table);

// The flood fill itself: writes the coverage of every pixel connected to the
// seed through covered pixels inside the rectangle (right and bottom
// exclusive) into the mask (format 1, the source's size). The rectangle is
// clipped to the source; a seed outside it writes nothing. peakQueue, when
// given, receives the largest number of pending spans.
void ScanlineFloodFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& rect, uint32_t seedColor,
                       int32_t seedX, int32_t seedY, int32_t tolerance, bool transparentSeed, bool softEdge,
                       int64_t* peakQueue = nullptr);
// Every pixel of the rectangle (clipped to the source): the mask byte becomes
// its coverage, 0 included.
void GlobalToleranceFill(TFGEBitmap* source, TFGEBitmap* mask, const TFGERect& rect, uint32_t seedColor,
                         int32_t tolerance, bool transparentSeed, bool softEdge);

// A new all-zero mask of the source's size with the coverage of the area
// connected to the seed. A seed outside the source or outside the rectangle
// gives the all-zero mask. Transparent-seed mode is on when it is allowed,
// the source is BGRA and the seed pixel's alpha is 0.
std::unique_ptr<TFGEBitmap> ContinuousAreaMask(TFGEBitmap* source, const TFGERect& rect, bool softEdge,
                                               int32_t tolerance, bool allowTransparentSeed, int32_t seedX,
                                               int32_t seedY);
// The same with the coverage of every pixel of the rectangle; a seed outside
// the source gives the all-zero mask.
std::unique_ptr<TFGEBitmap> GlobalAreaMask(TFGEBitmap* source, const TFGERect& rect, bool softEdge,
                                           int32_t tolerance, bool allowTransparentSeed, int32_t seedX,
                                           int32_t seedY);
