#pragma once
// The paper grain: percent in the base settings, a byte 0..255 in the
// working settings.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreGrainController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.Grain; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
    // Percent to byte.
    int32_t Finish(int32_t value) const override { return PercentTable(value); }

public:
    TCVPaintCorePercentTable PercentTable;
};
