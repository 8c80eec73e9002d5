/*
 * Ties the scaling controller to the Size field: Input supplies the value and Output stores the
 * result back into it.
 */
#pragma once
// The dab size in pixels.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreSizeController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.Size; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
};
