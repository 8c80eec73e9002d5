/*
 * Lets the shared scaling controller work on the airbrush flow, which it reads through Input and
 * writes back through Output.
 */
#pragma once
// The airbrush flow in percent.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreAirbrushController : public TCVPaintCoreScalingController {
public:
    void Configure(const TCVBrushSettings& settings) override;

protected:
    int32_t Input(const TCVBrushSettings& settings) const override { return settings.AirbrushFlow; }
    void Output(TCVBrushSettings& settings, int32_t value) const override;
};
