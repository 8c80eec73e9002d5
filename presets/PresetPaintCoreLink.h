#pragma once
// The preset libraries as the brush engine reads them: the paper grain of
// the paper library, the captured tips and the image-stamp sheets. The shell
// installs the one instance with SetPaintCorePresets once the libraries
// exist, and removes it before they are freed.

#include <functional>

#include "paintcore/PaintCore_PresetLink.h"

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

// The program's instance.
TCVPresetPaintCoreLink& PresetPaintCoreLink();
