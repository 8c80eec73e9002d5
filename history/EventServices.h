#pragma once
// What the recorded events need of the subsystems above the history: the
// tool manager and the pointer input, the colour manager, the brush library,
// the paint core, the palettes and the active document. Each hook stays
// empty until the shell wires the owning subsystem (shell/EventWiring.cpp);
// an empty hook gives the neutral answer written beside it, and a replay
// whose hook is empty does nothing.

#include "foundation/ColorConversionLib.h"
#include "paintcore/PaintCore_Settings.h"

#include <cstdint>
#include <functional>

class TFGEImpasto;
struct TCVPresetContent;

struct TCVEventServices
{
    // --- capture ---------------------------------------------------------------
    // The tool manager's active index (0..17); -1 when none.
    std::function<int32_t()> ActiveToolIndex;                                  // -1
    // The colour manager's foreground, background and clone-colour mode.
    std::function<void(TRGBTriple& foreground, TRGBTriple& background, bool& cloneColor)> GetColors;
    // The paint core's categories and methods, for validating brush records
    // read from outside; nil until the paint core exists.
    std::function<const TCVBrushRegistry*()> BrushRegistry;                     // nil

    // The content of the preset of a kind (1 paper .. 5 custom shape) whose
    // id is given, for the event-file writer: the library's preset with that
    // id, its first preset when none has it; false when there is none or it
    // has no pixel data.
    std::function<bool(uint8_t kind, uint32_t id, TCVPresetContent& content)> LookUpPresetContent;

    // --- replay --------------------------------------------------------------
    // Selects the tool (0..17) with the tool manager's change event cleared.
    std::function<void(int32_t index)> SelectToolSilently;
    // The playback road of a pointer sample, in the codes of the record:
    // sample kind (0 move, 1, 2, 3 release, 4 press), image point,
    // modifiers (1 Ctrl, 2 Alt, 4 Shift), button (0 left, 1 middle, 2 right),
    // pressure. The receiver adds the left-button flag to the shift set.
    std::function<void(uint8_t sampleKind, int32_t x, int32_t y, uint8_t modifiers, uint8_t button, float pressure)>
        ReplayInput;
    // The active tool's key-down (direction 1) or key-up (2) with the active
    // document window, the key and the modifiers of the record.
    std::function<void(uint8_t direction, uint16_t key, uint8_t modifiers)> ReplayKey;
    // Sets the colours and the clone-colour mode with the colour manager's
    // change events off, then on again.
    std::function<void(const TRGBTriple& foreground, const TRGBTriple& background, bool cloneColor)>
        SetColorsSilently;
    // The active document's active layer index (-1 without one) and its
    // setting; the receiver ignores an index the document does not have.
    std::function<int32_t()> GetActiveLayerIndex;                              // -1
    std::function<void(int32_t index)> SetActiveLayerIndex;
    // The brush settings the brush tools paint with while events play back
    // (the playback data's brush slot).
    std::function<void(const TCVBrushSettings& settings)> SetPlaybackBrush;
    // A preset a recording carried (the playback data's preset slots).
    std::function<void(const TCVPresetContent& content)> SetPlaybackPreset;
    // Returns when the brush engine's stroke-point queue is empty.
    std::function<void()> WaitForPaintCoreIdle;
    // The brush library rebuilds the current brush.
    std::function<void()> RebuildBrush;
    // The brush palette's impasto replay (applies LastEvent to the active
    // document); nothing without a brush palette.
    std::function<void()> ReplayImpasto;
    // The history palette's step (action 0 forward, 1 back, 2 go to the
    // index); nothing without a history palette.
    std::function<void(int32_t action, int32_t index)> ReplayUndoHistory;
    // The main window's paper-colour command (its dialog takes LastEvent).
    std::function<void()> ReplayPaperColor;
    // Opens a preset as a new image: 1 captured tip, 2 image stamp, 3 paper;
    // nothing unless the brush and tool palettes exist.
    std::function<void(uint8_t action)> ReplayNewPreset;
};

extern TCVEventServices EventServices;

// Sets recorded foreground and background colours with the colour
// manager's change events off; the clone-colour mode stays as it is.
void SetRecordedColors(const TRGBTriple& foreground, const TRGBTriple& background);
