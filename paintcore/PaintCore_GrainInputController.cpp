/*
 * Takes the grain's source and inversion from the brush settings, then stores a computed grain
 * value in them, clamped to one byte.
 */
#include "paintcore/PaintCore_GrainInputController.h"

#include <algorithm>

void TCVPaintCoreGrainController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.GrainController);
    Invert = settings.GrainInvert;
}

void TCVPaintCoreGrainController::Output(TCVBrushSettings& settings, int32_t value) const
{
    settings.Grain = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
