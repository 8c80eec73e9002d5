#pragma once
// What the replay of the tool events needs of the tools above the history:
// each hook writes a replayed record into the playback options of the tool
// at its fixed index, or replays a tool's result. The shell sets them where
// it wires the tools; an empty hook makes the replay do nothing.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <functional>

class TCVBucketFillToolEvent;
class TCVGradientToolEvent;
class TCVGradientToolExEvent;
class TCVLassoSelectionToolEvent;
class TCVMagicWandSelectionToolEvent;
class TCVShapeSelectionToolEvent;
class TCVShapeToolEvent;
class TCVTextToolEvent;
class TCVTransformToolEvent;

// A recorded boolean: 1 sets the option, any other value clears it.
inline uint8_t EventFlag(uint8_t value) { return value == 1 ? 1 : 0; }
// A selection combine mode: 1 "Add", 2 "Sub", 3 "Cut", anything else 0 "Norm".
inline uint8_t EventMode(uint8_t value) { return value >= 1 && value <= 3 ? value : 0; }

struct TCVToolEventServices
{
    // The normalised options of a replayed record go to the playback options
    // of the tool at the record's tool index; the user's options stay.
    std::function<void(const TCVShapeSelectionToolEvent& options)> ReplayShapeSelectionToolOptions;
    std::function<void(const TCVGradientToolEvent& options)> ReplayGradientToolOptions;
    std::function<void(const TCVGradientToolExEvent& options)> ReplayGradientToolExOptions;
    std::function<void(const TCVShapeToolEvent& options)> ReplayShapeToolOptions;
    std::function<void(const TCVLassoSelectionToolEvent& options)> ReplayLassoSelectionToolOptions;
    std::function<void(const TCVBucketFillToolEvent& options)> ReplayBucketFillToolOptions;
    std::function<void(const TCVMagicWandSelectionToolEvent& options)> ReplayMagicWandSelectionToolOptions;
    // The transform tool prepares the transformation of the active layer or
    // selection and applies the event's values with its undo step.
    std::function<void(const TCVTransformToolEvent& event)> ReplayTransform;
    // The text tool: mode 0 a click at the event's point, mode 1 a format
    // change of the active text layer with undo; each puts the event into
    // the text layer with ApplyTextToolEvent.
    std::function<void(const TCVTextToolEvent& event)> ReplayTextClick;
    std::function<void(const TCVTextToolEvent& event)> ReplayTextFormat;
    // The move tool's PlaybackAutoSelect.
    std::function<void(bool autoSelect)> SetMoveToolPlaybackAutoSelect;
    // The crop tool crops the active document to the rectangle (image pixels).
    std::function<void(const TFGERect& rect)> CropDocumentToRect;
};

extern TCVToolEventServices ToolEventServices;
