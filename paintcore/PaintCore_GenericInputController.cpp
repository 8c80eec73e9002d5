/*
 * Works out one brush parameter for the current dab from the source chosen in SetSource. Configure
 * rewinds the counters that last from dab to dab; Apply then calls, through SourceRoutine, one of
 * the Apply methods, which read the parameter from input and store the result in output. Scale
 * multiplies and rounds, and Write applies the limits, Finish and Output in that order. The
 * sequence, grow and shrink sources step only after writing, so the first dab after Configure uses
 * their starting value.
 */
#include "paintcore/PaintCore_GenericInputController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paintcore/PaintCore_FixedMath.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/RandomLib.h"

namespace {

// Twenty steps cover 0 to 1, which sets how many dabs the sequence, grow and shrink sources need
// to run their course.
constexpr float kStep = 0.05f;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

int32_t RoundControllerValue(long double value)
{
    // rint rounds as nearbyint does (ties to even in the default mode)
    // without saving and restoring the floating-point state at every dab.
    const long double r = std::rint(value);
    // The clamp must come before the cast, because converting an out-of-range floating value to
    // int32_t is undefined.
    return static_cast<int32_t>(std::clamp<long double>(r, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
}

void TCVCustomPaintCoreInputController::Configure(const TCVBrushSettings&)
{
    SequencePos = 0.0f;
    GrowFactor = 0.0f;
    ShrinkFactor = 1.0f;
}

void TCVCustomPaintCoreInputController::SetSource(uint8_t code)
{
    if (code == Source)
        return;
    Source = code;
    // Entries stand in source code order, so a new source belongs at the index of its code. They
    // name base class methods, but a call through a pointer to a virtual method still reaches the
    // controller's own override.
    static constexpr TSourceRoutine kRoutines[kControllerSourceCount] = {
        &TCVCustomPaintCoreInputController::ApplyNone,      &TCVCustomPaintCoreInputController::ApplyPressure,
        &TCVCustomPaintCoreInputController::ApplyRandom,    &TCVCustomPaintCoreInputController::ApplyDirection,
        &TCVCustomPaintCoreInputController::ApplySequence,  &TCVCustomPaintCoreInputController::ApplySpeed,
        &TCVCustomPaintCoreInputController::ApplyGrow,      &TCVCustomPaintCoreInputController::ApplyShrink};
    if (code < kControllerSourceCount)
        SourceRoutine = kRoutines[code];
}

float TCVCustomPaintCoreInputController::PressureFactor(const TCVPaintCorePoint& point) const
{
    // Clamping first keeps the inverted factor within 0 to 1 too: a pressure of 0x4000 gives 0.25,
    // or 0.75 inverted.
    const TFixed p = std::clamp<TFixed>(point.Pressure, 0, 0x10000);
    return Invert ? static_cast<float>(0x10000 - p) / 65536.0f : static_cast<float>(p) / 65536.0f;
}

float TCVCustomPaintCoreInputController::RandomFactor() const
{
    const float r = RandomRangeFloat(0.0f, 1.0f);
    return Invert ? 1.0f - r : r;
}

float TCVCustomPaintCoreInputController::DirectionFactor(const TCVPaintCorePoint& point) const
{
    // 182 is about 65536 / 360, so a full turn maps to just under 1: a direction of 90.0 gives 90
    // * 182 = 16380, about 0.25.
    const TFixed a = std::clamp<TFixed>(FixedMul(point.Direction, 182), 0, 0x10000);
    return Invert ? static_cast<float>(0x10000 - a) / 65536.0f : static_cast<float>(a) / 65536.0f;
}

float TCVCustomPaintCoreInputController::SpeedFactor(const TCVPaintCorePoint& point) const
{
    const TFixed s = std::clamp<TFixed>(point.Speed, 0, 0x10000);
    return Invert ? static_cast<float>(0x10000 - s) / 65536.0f : static_cast<float>(s) / 65536.0f;
}

void TCVCustomPaintCoreInputController::StepSequence()
{
    // Each sum is rounded back to a float32: after 0.95 it is 1.0000001.
    SequencePos = static_cast<float>(SequencePos + kStep);
    // The twentieth sum passes 1 and wraps, so the cycle has twenty positions, 0 to about 0.95,
    // and 1 itself is not used.
    if (SequencePos > 1.0f)
        SequencePos = 0.0f;
}

void TCVCustomPaintCoreInputController::StepGrow()
{
    if (!(GrowFactor >= 1.0f))
        GrowFactor = static_cast<float>(GrowFactor + kStep);
}

void TCVCustomPaintCoreInputController::StepShrink()
{
    // The test comes before the subtraction, so the last step can end a little below 0; the clamp
    // in Scale turns that into 0.
    if (ShrinkFactor > 0.0f)
        ShrinkFactor = static_cast<float>(ShrinkFactor - kStep);
}

// --- scaling controllers ----------------------------------------------------

void TCVPaintCoreScalingController::Write(TCVBrushSettings& output, int64_t value) const
{
    // The minimum is applied before Finish, so it is in the parameter's own unit and not the
    // finished one. With a Minimum of 5, a value of 2 reaches Finish as 5.
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
    Output(output, Finish(std::max(v, Minimum)));
}

void TCVPaintCoreScalingController::Scale(const TCVBrushSettings& input, TCVBrushSettings& output,
                                          float factor) const
{
    // The clamp catches grow and shrink sums that overshoot their end. An input of 50 with a
    // factor of 0.25 gives 12.5, which rounds to 12.
    Write(output, RoundControllerValue(static_cast<long double>(Input(input)) * Clamp01(factor)));
}

void TCVPaintCoreScalingController::ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings& input,
                                              TCVBrushSettings& output)
{
    Write(output, Input(input));
}

void TCVPaintCoreScalingController::ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                                                  TCVBrushSettings& output)
{
    Scale(input, output, PressureFactor(point));
}

void TCVPaintCoreScalingController::ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings& input,
                                                TCVBrushSettings& output)
{
    Scale(input, output, RandomFactor());
}

void TCVPaintCoreScalingController::ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                                                   TCVBrushSettings& output)
{
    Scale(input, output, DirectionFactor(point));
}

void TCVPaintCoreScalingController::ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                                               TCVBrushSettings& output)
{
    Scale(input, output, SpeedFactor(point));
}

void TCVPaintCoreScalingController::ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings& input,
                                                  TCVBrushSettings& output)
{
    const int32_t v = Input(input);
    // Invert is handled on the scaled value here, not in a factor: 40 at position 0.25 writes 10,
    // or 30 when inverted. At position 0 the inverted result is the whole value.
    const int32_t scaled = RoundControllerValue(static_cast<long double>(v) * SequencePos);
    Write(output, Invert ? v - scaled : scaled);
    StepSequence();
}

void TCVPaintCoreScalingController::ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings& input,
                                              TCVBrushSettings& output)
{
    // Starts from factor 0, so the first dab gets the minimum. Invert plays no part in this source
    // or in shrink.
    Scale(input, output, GrowFactor);
    StepGrow();
}

void TCVPaintCoreScalingController::ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings& input,
                                                TCVBrushSettings& output)
{
    Scale(input, output, ShrinkFactor);
    StepShrink();
}

TCVPaintCorePercentTable::TCVPaintCorePercentTable()
{
    // PercentToByte is copied below, so the tables have to be set up first.
    InitOpacityTables();
    for (int i = 0; i <= 100; ++i)
        Table[i] = PercentToByte[i];
}
