#pragma once
// The dab opacity: percent in the base settings, a byte 0..255 in the
// working settings.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreOpacityController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.Opacity; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
    // Percent to byte.
    int32_t Finish(int32_t value) const override { return PercentTable(value); }

public:
    TCVPaintCorePercentTable PercentTable;
};
