/*
 * Plugs the brush's feature value into the shared scaling controller: Input supplies the current
 * value and Output stores the scaled one.
 */
#pragma once
// The categories' feature parameter.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreFeatureController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.Feature; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
};
