#pragma once
// The working copy of one rectangle of a layer that the bristle brush draws
// its bristles into during one dab, and the drawing of one bristle.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Types.h"
#include "paintcore/PaintCore_BristleMaskBuilder.h"

class TCVLayer;
class TCVPaintCoreLink;
struct TCVBrushSettings;
class TFGESelection;

// The bleed weight of a bleed percentage: b = round(bleed x 2.54); 255 from
// b = 255 on, 0 for b = 0, else floor((b / 255)^0.7 x 255 + 0.5).
uint8_t BristleBleedWeight(int32_t bleed);

class TCVPaintCoreHairyBuffer : public TFGEGeoBuffer {
public:
    // Copies the rectangle (left, top, right, bottom exclusive, layer pixels,
    // inside the layer) of the layer's pixels and, with selection, the
    // selection bytes under it (document pixels at origin x, y).
    TCVPaintCoreHairyBuffer(TCVLayer* layer, const TFGERect& rect, TFGESelection* selection, int32_t originX,
                            int32_t originY);
    // Writes the pixels back into the layer.
    ~TCVPaintCoreHairyBuffer() override;
    TCVPaintCoreHairyBuffer(const TCVPaintCoreHairyBuffer&) = delete;
    TCVPaintCoreHairyBuffer& operator=(const TCVPaintCoreHairyBuffer&) = delete;

    // Draws the bristle at (x, y) of the buffer: its paint state for the
    // position (load, dry-out, bleed) and its tip, centred and cut to the
    // buffer, painted in its colour.
    void DrawBristle(TCVPaintCoreBristleItem& bristle, int32_t x, int32_t y);
    // Draws the bristle at every point of the line after the start.
    void DrawBristleLine(TCVPaintCoreBristleItem& bristle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    uint8_t* PixelAt(int32_t x, int32_t y) const
    {
        return Pixels + (static_cast<std::ptrdiff_t>(y) * RectWidth + x) * PixelBytes;
    }

    TCVLayer* Layer;
    TFGERect Rect;
    int32_t RectWidth = 0;
    int32_t RectHeight = 0;
    int32_t PixelBytes = 0;
    uint8_t Loaded = 0;
    std::vector<uint8_t> SelectionBytes;  // empty without a selection
    const uint8_t* OpacityRow = nullptr;
    const uint8_t* Gamma = nullptr;  // the colour manager's load curve
    const TCVBrushSettings* Settings = nullptr;

private:
    // The engine's buffer refuses fewer than 4 bytes a pixel: 3-byte layers
    // are held here.
    std::vector<uint8_t> OwnPixels;
    uint8_t* Pixels = nullptr;
};
