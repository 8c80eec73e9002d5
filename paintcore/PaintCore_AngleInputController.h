/*
 * Declares a controller that replaces the angle instead of scaling it. Each input source has its
 * own Apply method, and these leave the incoming settings unnamed because the result rests on the
 * point or on the controller's own state.
 */
#pragma once
// The dab angle in degrees (the brush's own angle is built into its tip):
// None gives 0, every source maps to 0..360.

#include "paintcore/PaintCore_GenericInputController.h"

class TCVPaintCoreAngleController : public TCVCustomPaintCoreInputController {
public:
    void Configure(const TCVBrushSettings& settings) override;
    void ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;
    void ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings&, TCVBrushSettings& output) override;

private:
    // Shared by pressure and speed, whose values are 16.16 fractions with 0x10000 as a full turn.
    void FromFixed(TCVBrushSettings& output, TFixed value) const;
};
