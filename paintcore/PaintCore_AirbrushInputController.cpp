/*
 * Sets up the flow controller and stores its result as a byte; the minimum is a percentage of the
 * flow, so flow 60 at 50 percent gives 30.
 */
#include "paintcore/PaintCore_AirbrushInputController.h"

#include <algorithm>

void TCVPaintCoreAirbrushController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.FlowController);
    Invert = settings.FlowInvert;
    // The exact quotient, rounded down.
    Minimum = settings.AirbrushFlow * settings.AirbrushMinFlow / 100;
}

void TCVPaintCoreAirbrushController::Output(TCVBrushSettings& settings, int32_t value) const
{
    settings.AirbrushFlow = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
