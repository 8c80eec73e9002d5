/*
 * Sets up the shared scaling from the brush's feature source and invert flag, and stores its
 * result as a byte limited to 0..255.
 */
#include "paintcore/PaintCore_FeatureInputController.h"

#include <algorithm>

void TCVPaintCoreFeatureController::Configure(const TCVBrushSettings& settings)
{
    TCVPaintCoreScalingController::Configure(settings);
    SetSource(settings.FeatureController);
    Invert = settings.FeatureInvert;
}

void TCVPaintCoreFeatureController::Output(TCVBrushSettings& settings, int32_t value) const
{
    settings.Feature = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
}
