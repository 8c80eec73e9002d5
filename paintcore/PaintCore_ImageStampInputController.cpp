/*
 * Chooses which stamp frame a dab uses and writes it to ImageStampFrame. Configure fixes MaxFrame
 * from the frame count hook; the factor sources then pass through FromFactor and the sequence
 * counts whole frames, both ending in SetFrame, which keeps the index in range.
 */
#include "paintcore/PaintCore_ImageStampInputController.h"

#include <algorithm>

#include "paintcore/PaintCore_SessionLink.h"

std::function<int32_t()> ActiveImageStampFrameCountHook;
std::function<int32_t()> PlaybackImageStampFrameCountHook;

void TCVPaintCoreImageStampController::Configure(const TCVBrushSettings& settings)
{
    TCVCustomPaintCoreInputController::Configure(settings);
    SetSource(settings.ImageStampController);
    Invert = settings.ImageStampInvert;
    const auto& hook = SessionEventPlayback() ? PlaybackImageStampFrameCountHook : ActiveImageStampFrameCountHook;
    // A count of 8 gives MaxFrame 7; a missing hook or a count of 0 or less gives -1.
    MaxFrame = (hook ? std::max(hook(), 0) : 0) - 1;
}

void TCVPaintCoreImageStampController::SetFrame(TCVBrushSettings& output, int32_t frame) const
{
    // The inner clamp turns a MaxFrame of -1 into 0, so the outer range is valid, and caps it at
    // what the 16-bit field can hold.
    output.ImageStampFrame = static_cast<uint16_t>(std::clamp(frame, 0, std::clamp(MaxFrame, 0, 65535)));
}

void TCVPaintCoreImageStampController::FromFactor(TCVBrushSettings& output, float factor) const
{
    const float x = std::clamp(factor, 0.0f, 1.0f);
    // With MaxFrame 7, factor 0 gives frame 0 and factor 1 gives frame 7.
    SetFrame(output, RoundControllerValue(static_cast<long double>(MaxFrame) * x));
}

void TCVPaintCoreImageStampController::ApplyNone(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                 TCVBrushSettings& output)
{
    output.ImageStampFrame = 0;
}

void TCVPaintCoreImageStampController::ApplyPressure(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                                     TCVBrushSettings& output)
{
    FromFactor(output, PressureFactor(point));
}

void TCVPaintCoreImageStampController::ApplyRandom(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                   TCVBrushSettings& output)
{
    FromFactor(output, RandomFactor());
}

void TCVPaintCoreImageStampController::ApplyDirection(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                                      TCVBrushSettings& output)
{
    FromFactor(output, DirectionFactor(point));
}

void TCVPaintCoreImageStampController::ApplySpeed(const TCVPaintCorePoint& point, const TCVBrushSettings&,
                                                  TCVBrushSettings& output)
{
    FromFactor(output, SpeedFactor(point));
}

void TCVPaintCoreImageStampController::ApplySequence(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                     TCVBrushSettings& output)
{
    const int32_t frame = RoundControllerValue(SequencePos);
    // Inverted with MaxFrame 3, positions 0, 1, 2, 3 give frames 3, 2, 1, 0.
    SetFrame(output, Invert ? MaxFrame - frame : frame);
    // Whole frames in order, back to the first after the last.
    SequencePos = static_cast<float>(SequencePos + 1.0f);
    // With MaxFrame 3 the step from 3 to 4 wraps to 0. With MaxFrame 0 or -1 each step wraps at
    // once.
    if (SequencePos > static_cast<float>(MaxFrame))
        SequencePos = 0.0f;
}

void TCVPaintCoreImageStampController::ApplyGrow(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                 TCVBrushSettings& output)
{
    // The factor is used before it is stepped, so the first dab gets the starting value.
    FromFactor(output, GrowFactor);
    StepGrow();
}

void TCVPaintCoreImageStampController::ApplyShrink(const TCVPaintCorePoint&, const TCVBrushSettings&,
                                                   TCVBrushSettings& output)
{
    FromFactor(output, ShrinkFactor);
    StepShrink();
}
