#pragma once

// What the tools tell the tool-options bar. The bar lives above the tools;
// every member stays empty until the bar is wired in, and the call then does
// nothing.

#include <cstdint>
#include <functional>

struct TCVToolPropertiesLink
{
    // The bar shows the tools' settings again (after a reset).
    std::function<void()> SyncToolPropertiesPalette;
    // The size boxes of the eraser and the stamp tool.
    std::function<void(int32_t size)> SetEraserSize;
    std::function<void(int32_t size)> SetStampSize;
    // The dropper's swatch: a platform colour (red in the low byte) and
    // whether it is shown.
    std::function<void(uint32_t colour, bool visible)> ShowDropperColor;
    // The transform page shows the transform tool's values again.
    std::function<void()> UpdateTransformValues;
    // The text page's apply and cancel buttons.
    std::function<void(bool show)> ShowTextButtons;
};
extern TCVToolPropertiesLink ToolPropertiesLink;
