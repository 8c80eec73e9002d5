#pragma once
// Input controllers: each lets one brush parameter follow a source (pen
// pressure, a random value, the stroke direction, a sequence, the pointer
// speed, or a value growing or shrinking over the stroke). Configured at
// every down point, applied before every dab: the parameter is read from the
// base settings and the result written into the working settings.
//
// Main thread only.

#include <cstdint>

#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/PaintCore_Settings.h"

class TCVCustomPaintCoreInputController {
public:
    using TSourceRoutine = void (TCVCustomPaintCoreInputController::*)(const TCVPaintCorePoint& point,
                                                                       const TCVBrushSettings& input,
                                                                       TCVBrushSettings& output);

    TCVCustomPaintCoreInputController() = default;
    virtual ~TCVCustomPaintCoreInputController() = default;
    TCVCustomPaintCoreInputController(const TCVCustomPaintCoreInputController&) = delete;
    TCVCustomPaintCoreInputController& operator=(const TCVCustomPaintCoreInputController&) = delete;

    // One per controller source code, in code order; the base versions do nothing.
    virtual void ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplyPressure(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplyDirection(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplySpeed(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    virtual void ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings&) {}
    // Restarts the sequence, grow and shrink sources; a controller then takes
    // its source and invert fields and its minimum from settings.
    virtual void Configure(const TCVBrushSettings& settings);

    // A code that differs from Source becomes Source; codes 0..7 choose
    // their routine, other codes keep the routine as it was.
    void SetSource(uint8_t code);
    // Runs the chosen source's routine.
    void Apply(const TCVPaintCorePoint& point, const TCVBrushSettings& input, TCVBrushSettings& output)
    {
        (this->*SourceRoutine)(point, input, output);
    }

    uint8_t Invert = 0;
    uint8_t Source = 0;
    float SequencePos = 0.0f;
    float GrowFactor = 0.0f;
    float ShrinkFactor = 1.0f;
    TSourceRoutine SourceRoutine = &TCVCustomPaintCoreInputController::ApplyNone;

protected:
    // Source factors 0..1 (inverted when Invert is set). Pressure and speed
    // above 1 or below 0 (an interpolated point can overshoot) count as 1 or 0.
    float PressureFactor(const TCVPaintCorePoint& point) const;
    float RandomFactor() const;
    float DirectionFactor(const TCVPaintCorePoint& point) const;
    float SpeedFactor(const TCVPaintCorePoint& point) const;
    // The sequence, grow and shrink steps (float32 sums).
    void StepSequence();
    void StepGrow();
    void StepShrink();
};

// A controller that scales one numeric parameter: None keeps it, the factor
// sources multiply it, the sequence walks it in twentieths; the result is
// raised to the minimum and finished (opacity and grain map percent to byte).
class TCVPaintCoreScalingController : public TCVCustomPaintCoreInputController {
public:
    void ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings& input, TCVBrushSettings& output) override;
    void ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                       TCVBrushSettings& output) override;
    void ApplyRandom(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                     TCVBrushSettings& output) override;
    void ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                        TCVBrushSettings& output) override;
    void ApplySequence(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                       TCVBrushSettings& output) override;
    void ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                    TCVBrushSettings& output) override;
    void ApplyGrow(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                   TCVBrushSettings& output) override;
    void ApplyShrink(const TCVPaintCorePoint& point, const TCVBrushSettings& input,
                     TCVBrushSettings& output) override;

    // The smallest result (0 for controllers without a minimum).
    int32_t Minimum = 0;

protected:
    virtual int32_t Input(const TCVBrushSettings& settings) const = 0;
    // Writes the finished value, clamped to the field's range.
    virtual void Output(TCVBrushSettings& settings, int32_t value) const = 0;
    // The last step of every source; the default returns the value.
    virtual int32_t Finish(int32_t value) const { return value; }

private:
    void Write(TCVBrushSettings& output, int64_t value) const;
    void Scale(const TCVBrushSettings& input, TCVBrushSettings& output, float factor) const;
};

// Percent 0..100 to byte: T[i] = i * 255 / 100 rounded, halves to even.
// Values outside 0..100 read the nearest end of the table.
class TCVPaintCorePercentTable {
public:
    TCVPaintCorePercentTable();
    uint8_t operator()(int32_t percent) const { return Table[percent < 0 ? 0 : (percent > 100 ? 100 : percent)]; }
    uint8_t Table[101];
};

// Round to nearest, halves to even, on the extended-precision product.
int32_t RoundControllerValue(long double value);
