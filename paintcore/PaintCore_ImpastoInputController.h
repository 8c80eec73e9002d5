/*
 * Ties ImpastoDepth to the shared scaling controller: Input reads the depth from the settings and
 * Output writes the new one.
 */
#pragma once
// The relief depth in percent.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreImpastoController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.ImpastoDepth; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
};
