/*
 * Turns the chosen input source into a dab angle in whole degrees. Configure sets the source and
 * the invert flag, and each Apply method then writes only the output's Angle. Pressure and speed
 * arrive as fractions of a turn, direction as degrees. Sequence, grow and shrink use their present
 * position and step afterwards, so the first dab gets the starting value.
 */
#include "paintcore/PaintCore_AngleInputController.h"

#include <algorithm>

#include "paintcore/PaintCore_FixedMath.h"

namespace {

constexpr TFixed kFullTurn = 360 << 16;

void SetAngle(TCVBrushSettings& output, int32_t degrees)
{
    // The clamp comes before the cast, so a negative value becomes 0 instead of wrapping to a
    // large unsigned one. Both 0 and 360 can occur.
    output.Angle = static_cast<uint16_t>(std::clamp(degrees, 0, 360));
}

// Maps 0..1 to degrees, so 0.25 gives 90; fractions outside the range are clamped first.
int32_t Degrees(float fraction)
{
    return RoundControllerValue(static_cast<long double>(std::clamp(fraction, 0.0f, 1.0f)) * 360.0L);
}

}  // namespace

void TCVPaintCoreAngleController::Configure(const TCVBrushSettings& settings)
{
    TCVCustomPaintCoreInputController::Configure(settings);
    SetSource(settings.AngleController);
    Invert = settings.AngleInvert;
}

// A 16.16 fraction of a full turn to whole degrees.
void TCVPaintCoreAngleController::FromFixed(TCVBrushSettings& output, TFixed value) const
{
    const TFixed p = std::clamp<TFixed>(value, 0, 0x10000);
    // A value of 0x4000 is a quarter turn and gives 90, or 270 when inverted.
    SetAngle(output, FixedRound(FixedMul(kFullTurn, Invert ? 0x10000 - p : p)));
}

void TCVPaintCoreAngleController::ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                            TCVBrushSettings& output)
{
    output.Angle = 0;
}

void TCVPaintCoreAngleController::ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                                TCVBrushSettings& output)
{
    FromFixed(output, point.Pressure);
}

void TCVPaintCoreAngleController::ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                             TCVBrushSettings& output)
{
    FromFixed(output, point.Speed);
}

void TCVPaintCoreAngleController::ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                              TCVBrushSettings& output)
{
    SetAngle(output, Degrees(RandomFactor()));
}

void TCVPaintCoreAngleController::ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                                 TCVBrushSettings& output)
{
    // Direction is already in 16.16 degrees, so it is not multiplied by a full turn; 90 inverted
    // gives 270.
    const TFixed d = std::clamp<TFixed>(point.Direction, 0, kFullTurn);
    SetAngle(output, FixedRound(Invert ? kFullTurn - d : d));
}

void TCVPaintCoreAngleController::ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                TCVBrushSettings& output)
{
    const int32_t degrees = Degrees(SequencePos);
    // Inverts after rounding, in whole degrees: 90 becomes 270.
    SetAngle(output, Invert ? 360 - degrees : degrees);
    StepSequence();
}

void TCVPaintCoreAngleController::ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                            TCVBrushSettings& output)
{
    SetAngle(output, Degrees(GrowFactor));
    StepGrow();
}

void TCVPaintCoreAngleController::ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                              TCVBrushSettings& output)
{
    SetAngle(output, Degrees(ShrinkFactor));
    StepShrink();
}
