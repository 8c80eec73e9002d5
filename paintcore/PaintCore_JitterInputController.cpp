/*
 * Takes the input source and inversion of the jitter from the brush settings, and stores the
 * resulting rate clamped to 0..255.
 */
#include "paintcore/PaintCore_JitterInputController.h"

#include <algorithm>

void TCVPaintCoreJitterController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.JitterController);
    Invert = settings.JitterInvert;
}

void TCVPaintCoreJitterController::Output(TCVBrushSettings& settings, int32_t value) const
{
    settings.JitterRate = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
