/*
 * Scales the dab opacity by an input source, with a floor that is a share of the brush's own
 * opacity: 80 percent with MinOpacity 25 gives 20.
 */
#include "paintcore/PaintCore_OpacityInputController.h"

#include <algorithm>

void TCVPaintCoreOpacityController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.OpacityController);
    Invert = settings.OpacityInvert;
    // The exact quotient, rounded down.
    Minimum = settings.Opacity * settings.MinOpacity / 100;
}

void TCVPaintCoreOpacityController::Output(TCVBrushSettings& settings, int32_t value) const
{
    // Clamped before the cast, which would otherwise wrap 256 to 0.
    settings.Opacity = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
