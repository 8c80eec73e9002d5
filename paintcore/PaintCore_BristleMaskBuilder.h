#pragma once
// Tips made of many small bristle dabs: captured tips built from bristles,
// and the bristle set of the bristle brush.

#include <cstdint>
#include <vector>

#include "paintcore/PaintCore_Types.h"

// The last bristle dab a captured-tip run built, reused while the dab size repeats.
struct TCVBristleTipCache {
    int32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
};

// One bristle: its position relative to the brush centre, the base tip's
// value there and its own small round mask; then its paint state during a
// stroke of the bristle brush.
struct TCVPaintCoreBristleItem {
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    uint8_t Strength = 0;
    TCVBrushTip Tip;
    uint8_t Opacity = 0;
    uint8_t PickedColor[4] = {0, 0, 0, 0};  // blue, green, red, alpha
    uint8_t BaseColor[3] = {0, 0, 0};
    uint8_t CurColor[3] = {0, 0, 0};
    int32_t PaintLoad = 0;
    int32_t LoadMax = 255;
    int32_t DryRate = 1;
    uint8_t HasPrev = 0;
    uint8_t PrevColor[3] = {0, 0, 0};
    uint8_t BleedWeight = 0;
};
using TCVPaintCoreBristleSet = std::vector<TCVPaintCoreBristleItem>;

// The fixed 256 x 256 variation table: 16-bit entries whose bytes are 0..3.
// Row and column wrap, so any index is inside.
uint16_t BristleVariation(int32_t row, int32_t column);

// A captured tip of at most 255 x 255 pixels made of bristle dabs placed on
// the golden-angle spiral of 7000 points.
void GenerateCapturedTip(TCVBrushTip& tip, int32_t size, int32_t baseProfile, int32_t bristleProfile,
                         int32_t clumpiness, int32_t bristleSize, int32_t count);

// Fills set with the bristles of a brush, sorted left to right (equal
// offsets keep their spiral order).
void BuildBristleSet(TCVPaintCoreBristleSet& set, int32_t size, int32_t profile, int32_t angle,
                     int32_t ratio, int32_t bristleProfile, int32_t clumpiness, int32_t bristleTipSize,
                     int32_t spacing);

// A round bristle mask whose size varies randomly with the clumpiness.
void BuildBristleTip(TCVBrushTip& tip, int32_t size, int32_t clumpiness, int32_t bristleProfile);
