/*
 * Takes the input source and inversion of the relief depth from the brush settings, and stores the
 * resulting depth clamped to 0..255.
 */
#include "paintcore/PaintCore_ImpastoInputController.h"

#include <algorithm>

void TCVPaintCoreImpastoController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.ImpastoController);
    Invert = settings.ImpastoControllerInvert;
}

void TCVPaintCoreImpastoController::Output(TCVBrushSettings& settings, int32_t value) const
{
    settings.ImpastoDepth = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
