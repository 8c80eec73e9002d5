#pragma once
// The image-stamp frame of each dab: the factor sources pick a frame out of
// 0..MaxFrame, the sequence plays the frames in order.

#include <functional>

#include "paintcore/PaintCore_GenericInputController.h"

// The frame count of the image stamp in use: the image-stamp library's
// active stamp, and during event playback the stamp the playback holds. Both
// empty until the preset library and the event player install them; an
// empty hook counts as a stamp without frames.
extern std::function<int32_t()> ActiveImageStampFrameCountHook;
extern std::function<int32_t()> PlaybackImageStampFrameCountHook;

class TCVPaintCoreImageStampController : public TCVCustomPaintCoreInputController {
public:
    void Configure(const TCVBrushSettings& settings) override;
    void ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;

    // The last frame; -1 for a stamp without frames, which gets frame 0
    // (the image-stamp category draws nothing for a frame it does not have).
    int32_t MaxFrame = -1;

private:
    void SetFrame(TCVBrushSettings& output, int32_t frame) const;
    void FromFactor(TCVBrushSettings& output, float factor) const;
};
