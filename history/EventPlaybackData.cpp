/*
 * Manages six slots that each borrow a library object, own a copy or are empty. TakeCurrent starts
 * with borrowed brush and gradient pointers and the other slots empty; SetBrush and SetPreset then
 * replace single slots with owned copies. FOwnedBits has one bit per slot and tells owned objects
 * from borrowed ones, so AllocateSlot and ReleaseSlot change bit and object together.
 */
#include "history/EventPlaybackData.h"

#include "history/EventPresetInfoEvent.h"

#include <cmath>

int32_t PlaybackSlotOfPresetKind(uint8_t presetKind)
{
    switch (presetKind) {
    case pkPaper: return psPaper;
    case pkCapturedTip: return psCapturedTip;
    case pkGradient: return psGradient;
    case pkImageStamp: return psImageStamp;
    case pkCustomShape: return psCustomShape;
    default: return -1;
    }
}

namespace {

// Brush and gradient slots keep no TCVPresetContent, so AllocateSlot asks only for slots 2 to 5.
uint8_t PresetKindOfSlot(int32_t slot)
{
    switch (slot) {
    case psPaper: return pkPaper;
    case psCapturedTip: return pkCapturedTip;
    case psImageStamp: return pkImageStamp;
    case psCustomShape: return pkCustomShape;
    default: return 0;
    }
}

// Segments from a recording are used as the gradient files' are: finite,
// start <= middle <= end within 0..1, each starting where the one before
// ended, from 0 to 1; colours finite.
bool SegmentsUsable(const std::vector<TCVPresetGradientSegment>& segments)
{
    // The joins are compared exactly: 0 to 0.5 then 0.5 to 1 passes, while 0 to 0.4 then 0.5 to 1
    // fails because 0.5 differs from 0.4.
    float expected = 0.0f;
    for (const TCVPresetGradientSegment& s : segments) {
        for (float v : {s.Start, s.Middle, s.End})
            if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
                return false;
        for (float v : s.LeftColor)
            if (!std::isfinite(v))
                return false;
        for (float v : s.RightColor)
            if (!std::isfinite(v))
                return false;
        if (s.Start > s.Middle || s.Middle > s.End || s.Start != expected)
            return false;
        expected = s.End;
    }
    // An empty list is accepted; the gradient then simply has no segments.
    return segments.empty() || expected == 1.0f;
}

} // namespace

TCVEventPlaybackData::~TCVEventPlaybackData()
{
    ReleaseAll();
}

void TCVEventPlaybackData::ReleaseSlot(int32_t slot)
{
    if (slot < 0 || slot >= kPlaybackSlotCount)
        return;
    const bool owned = Owned(slot);
    switch (slot) {
    case psBrush:
        FOwnedBrush.reset();
        FBrush = nullptr;
        break;
    case psGradient:
        // Segments are released only for an owned record; a borrowed gradient's belong to the
        // library, and only the pointer is dropped.
        if (owned && FOwnedGradient)
            GradientReleaseSegments(*FOwnedGradient);
        FOwnedGradient.reset();
        FGradient = nullptr;
        break;
    default:
        FPresets[size_t(slot)].reset();
        break;
    }
    // Slot 2 has mask 4, so ownership bits 00000101 become 00000001.
    FOwnedBits = uint8_t(FOwnedBits & ~(1u << slot));
}

void TCVEventPlaybackData::ReleaseAll()
{
    for (int32_t slot = 0; slot < kPlaybackSlotCount; ++slot)
        ReleaseSlot(slot);
    FOwnedBits = 0;
}

void TCVEventPlaybackData::AllocateSlot(int32_t slot)
{
    if (slot < 0 || slot >= kPlaybackSlotCount)
        return;
    ReleaseSlot(slot);
    FOwnedBits = uint8_t(FOwnedBits | (1u << slot));
    switch (slot) {
    case psBrush:
        FOwnedBrush = std::make_unique<TCVBrushSettings>();
        InitBrushSettings(*FOwnedBrush);
        FBrush = FOwnedBrush.get();
        break;
    case psGradient:
        FOwnedGradient = std::make_unique<TCVGradientRecord>();
        GradientInitSegments(*FOwnedGradient, 0);
        FGradient = FOwnedGradient.get();
        break;
    default:
        FPresets[size_t(slot)] = std::make_unique<TCVPresetContent>();
        FPresets[size_t(slot)]->Kind = PresetKindOfSlot(slot);
        break;
    }
}

void TCVEventPlaybackData::TakeCurrent()
{
    // The owned bits are all clear from here, so the pointers below are borrowed and must stay
    // valid until their slot is released or replaced.
    ReleaseAll();
    FBrush = CurrentBrush ? CurrentBrush() : nullptr;
    FGradient = CurrentGradient ? CurrentGradient() : nullptr;
}

const TCVPresetContent* TCVEventPlaybackData::Preset(int32_t slot) const
{
    // Brush and gradient have their own accessors, so slots below psPaper return null here.
    if (slot < psPaper || slot >= kPlaybackSlotCount)
        return nullptr;
    return FPresets[size_t(slot)].get();
}

TCVPresetContent* TCVEventPlaybackData::OwnedPreset(int32_t slot)
{
    return Owned(slot) && slot >= psPaper ? FPresets[size_t(slot)].get() : nullptr;
}

void TCVEventPlaybackData::SetBrush(const TCVBrushSettings& settings)
{
    // AllocateSlot frees the old owned brush before the copy, so settings must not refer to that
    // object.
    AllocateSlot(psBrush);
    CopyBrushSettings(settings, *FOwnedBrush);
}

void TCVEventPlaybackData::SetPreset(const TCVPresetContent& content)
{
    const int32_t slot = PlaybackSlotOfPresetKind(content.Kind);
    if (slot < 0)
        return;
    AllocateSlot(slot);
    if (slot == psGradient) {
        TCVGradientRecord& g = *FOwnedGradient;
        g.GradientType = uint8_t(content.GradientType);
        g.Angle = content.GradientParameter;
        g.Kind = content.GradientKind >= 0 && content.GradientKind <= gkSegments ? uint8_t(content.GradientKind)
                                                                                : uint8_t(gkForegroundToBackground);
        // Unusable segments drop the whole list, yet the type, angle and kind set above stay, and
        // the slot remains owned.
        if (!SegmentsUsable(content.Segments))
            return;
        for (const TCVPresetGradientSegment& s : content.Segments) {
            const TCVGradientColor left {s.LeftColor[0], s.LeftColor[1], s.LeftColor[2], s.LeftColor[3]};
            const TCVGradientColor right {s.RightColor[0], s.RightColor[1], s.RightColor[2], s.RightColor[3]};
            // A blend outside the known range becomes linear, much as an unknown kind above falls
            // back to foreground-to-background.
            const uint8_t blend = s.Blend >= gbLinear && s.Blend <= gbSphereDecreasing ? uint8_t(s.Blend) : uint8_t(gbLinear);
            GradientAddSegment(g, left, s.Start, s.Middle, s.End, right, blend);
        }
        return;
    }
    *FPresets[size_t(slot)] = content;
}
