#pragma once
// The presets a played recording carried (brush settings, gradient, paper,
// captured tip, image stamp, custom shape), which the tools and the brush
// engine take instead of the libraries' active items while events play back.
//
// A slot either refers to the library's own current object (not owned) or
// holds an object the playback data owns. The brush and gradient slots point
// at the library's objects themselves; for the paper, captured tip, image
// stamp and custom shape a slot that is not owned stands for the library's
// current item, which its readers then take from the library.

#include "history/EventPresetDataEvent.h"
#include "operations/GradientRenderLib.h"
#include "paintcore/PaintCore_Settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

enum TCVPlaybackSlot : int32_t {
    psBrush = 0,
    psGradient = 1,
    psPaper = 2,
    psCapturedTip = 3,
    psImageStamp = 4,
    psCustomShape = 5,
};

inline constexpr int32_t kPlaybackSlotCount = 6;

// The slot of a preset kind (pkPaper .. pkCustomShape); -1 for another.
int32_t PlaybackSlotOfPresetKind(uint8_t presetKind);

class TCVEventPlaybackData
{
public:
    TCVEventPlaybackData() = default;
    ~TCVEventPlaybackData();
    TCVEventPlaybackData(const TCVEventPlaybackData&) = delete;
    TCVEventPlaybackData& operator=(const TCVEventPlaybackData&) = delete;

    // Releases the slot, then gives it a new owned object: brush settings of
    // the defaults, a gradient without segments (kind 0), an empty preset of
    // the slot's kind.
    void AllocateSlot(int32_t slot);
    // Frees the slot's object when it is owned; the slot becomes nil.
    void ReleaseSlot(int32_t slot);
    void ReleaseAll();
    // ReleaseAll, then every slot refers to the library's current object.
    void TakeCurrent();

    bool Owned(int32_t slot) const { return slot >= 0 && slot < kPlaybackSlotCount && (FOwnedBits >> slot) & 1; }
    uint8_t OwnedBits() const { return FOwnedBits; }

    // Slot 0: the owned settings or the library's; nil when empty.
    const TCVBrushSettings* Brush() const { return FBrush; }
    TCVBrushSettings* OwnedBrush() { return Owned(psBrush) ? FOwnedBrush.get() : nullptr; }
    // Slot 1.
    TCVGradientRecord* Gradient() const { return FGradient; }
    TCVGradientRecord* OwnedGradient() { return Owned(psGradient) ? FOwnedGradient.get() : nullptr; }
    // Slots 2 to 5: the owned content, nil when the slot is not owned (the
    // library's current item stands in).
    const TCVPresetContent* Preset(int32_t slot) const;
    TCVPresetContent* OwnedPreset(int32_t slot);

    // Fill a slot from a recorded brush or preset: the slot is allocated and
    // receives a copy.
    void SetBrush(const TCVBrushSettings& settings);
    void SetPreset(const TCVPresetContent& content);

    // The libraries' current objects for TakeCurrent; nil while they are
    // empty (the brush library and the gradient library).
    std::function<const TCVBrushSettings*()> CurrentBrush;
    std::function<TCVGradientRecord*()> CurrentGradient;

private:
    uint8_t FOwnedBits = 0;
    const TCVBrushSettings* FBrush = nullptr;
    std::unique_ptr<TCVBrushSettings> FOwnedBrush;
    TCVGradientRecord* FGradient = nullptr;
    std::unique_ptr<TCVGradientRecord> FOwnedGradient;
    std::array<std::unique_ptr<TCVPresetContent>, kPlaybackSlotCount> FPresets;
};
