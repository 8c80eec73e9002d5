#pragma once
// What the brush engine reads of the preset libraries that live above it:
// the paper grain under every pixel of a grainy dab, the captured tip of a
// captured brush and the image-stamp sheet of an image-stamp brush. The
// program installs the libraries' side with SetPaintCorePresets when it
// starts; until then the paper is even (grain 255 everywhere) and there is
// no captured tip and no stamp sheet.
//
// The grain is read on the main thread inside dabs; the tip and sheet
// sources are read on the tip generator's thread while a tip is built.

#include <cstdint>

#include "paintcore/PaintCore_Types.h"

// An image-stamp sheet as the library keeps it: Width x Height pixels of
// red, green, blue, alpha, cut into FrameCount frames of FrameWidth x
// FrameHeight, left to right and top to bottom. Pixels stay owned by the
// library.
struct TCVPaintCoreStampSheet {
    const uint8_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t FrameCount = 0;
    bool HasPixels() const { return Pixels != nullptr && Width > 0 && Height > 0; }
};

class TCVPaintCorePresets {
public:
    virtual ~TCVPaintCorePresets() = default;
    // The grain bytes of count canvas pixels from (x, y) to the right.
    virtual void GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const = 0;
    // The coverage of the captured tip with the id (the library's current
    // tip when that is the one), or while events are played back the tip
    // the playback holds; an empty buffer when there is none.
    virtual void GetCapturedTip(uint32_t id, bool playback, TCVTipBuffer& tip) const = 0;
    // The active image-stamp sheet, or while events are played back the
    // sheet the playback holds; no pixels when there is none.
    virtual TCVPaintCoreStampSheet GetStampSheet(bool playback) const = 0;
};

// The installed libraries, or null.
TCVPaintCorePresets* PaintCorePresets();
void SetPaintCorePresets(TCVPaintCorePresets* presets);

// The grain row through the installed libraries; 255 without them.
void PaintCoreGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain);
