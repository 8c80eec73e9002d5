#pragma once
// The preset libraries as the brush engine reads them: the paper grain of
// the paper library, the captured tips and the image-stamp sheets. The shell
// installs the one instance with SetPaintCorePresets once the libraries
// exist, and removes it before they are freed.

#include <functional>

#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"

class TCVPresetPaintCoreLink : public TCVPaintCorePresets {
public:
    void GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const override;
    void GetCapturedTip(uint32_t id, bool playback, TCVTipBuffer& tip) const override;
    TCVPaintCoreStampSheet GetStampSheet(bool playback) const override;

    // The captured tip and the stamp sheet of recorded events being played
    // back. Empty until event playback keeps them: playback then paints
    // with no captured tip and no stamp sheet.
    std::function<void(TCVTipBuffer& tip)> PlaybackCapturedTip;
    std::function<TCVPaintCoreStampSheet()> PlaybackStampSheet;
};

// The colour libraries as the brush engine reads them: the colour manager's
// foreground colour, the colour set and the active gradient.
class TCVPresetPaintCoreColors : public TCVPaintCoreColorSources {
public:
    TRGBTriple Foreground() const override;
    void ForegroundHSL(float& hue, float& saturation, float& lightness) const override;
    TRGBTriple Background() const override;
    int32_t ColorSetCount() const override;
    TRGBTriple ColorSetColor(int32_t index) const override;
    // The active gradient from start to end, left to right.
    bool RenderGradient(uint8_t* pixels, int32_t width, bool playback) override;

    // The gradient of recorded events being played back. Empty until event
    // playback keeps one: playback then renders no gradient.
    std::function<bool(uint8_t* pixels, int32_t width)> PlaybackGradient;
};

// A sheet of width x height pixels (4 bytes each) cut into frames, as the
// brush engine reads it; no pixels when the sizes do not fit the bytes or
// the frames do not fit the sheet. A frame count of 0 is the whole grid.
TCVPaintCoreStampSheet StampSheetView(const uint8_t* pixels, int64_t byteCount, int32_t width, int32_t height,
                                      int32_t frameWidth, int32_t frameHeight, int32_t frameCount);

struct TCVGradientRecord;
// A segmented gradient from start to end across width pixels of blue, green,
// red; false for another kind or no gradient.
bool RenderGradientRow(TCVGradientRecord* item, uint8_t* pixels, int32_t width);

// The program's instances.
TCVPresetPaintCoreLink& PresetPaintCoreLink();
TCVPresetPaintCoreColors& PresetPaintCoreColors();
