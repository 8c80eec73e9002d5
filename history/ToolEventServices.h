#pragma once
// What the replay of the tool events needs of the tools above the history:
// each hook writes a replayed record into the playback options of the tool
// at its fixed index, or replays a tool's result. The shell sets them where
// it wires the tools; an empty hook makes the replay do nothing.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <functional>

struct TCVToolEventServices
{
    // The move tool's PlaybackAutoSelect.
    std::function<void(bool autoSelect)> SetMoveToolPlaybackAutoSelect;
    // The crop tool crops the active document to the rectangle (image pixels).
    std::function<void(const TFGERect& rect)> CropDocumentToRect;
};

extern TCVToolEventServices ToolEventServices;
