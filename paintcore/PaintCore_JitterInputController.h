/*
 * Ties JitterRate to the shared scaling controller: Input reads the rate from the settings and
 * Output writes the new one.
 */
#pragma once
// The random displacement of each dab, in pixels.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreJitterController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.JitterRate; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
};
