/*
 * Sets up size scaling from the brush settings and writes the resulting size back.
 */
#include "paintcore/PaintCore_SizeInputController.h"

#include <algorithm>

void TCVPaintCoreSizeController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.SizeController);
    Invert = settings.SizeInvert;
    // The exact quotient, rounded down.
    Minimum = settings.Size * settings.MinSize / 100;
}

void TCVPaintCoreSizeController::Output(TCVBrushSettings& settings, int32_t value) const
{
    // Clamping comes before the narrowing cast, which would otherwise wrap 70000 to 4464.
    settings.Size = static_cast<uint16_t>(std::clamp<int32_t>(value, 0, 65535));
}
