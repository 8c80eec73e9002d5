#pragma once
// The lasso tool's options at the start of a drag.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVLassoSelectionToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 4;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 10;

    TCVLassoSelectionToolEvent() : TCVGenericEventObject(ekLassoSelectionTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVLassoSelectionToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVLassoSelectionToolEvent Normalized() const;

    uint8_t Style = 0; // "Style": 1 "Polygon", 0 freehand
    uint8_t Mode = 0; // "Mode" as for the shape selection
    uint8_t Feather = 0; // "Feather"
    uint8_t AntiAlias = 0; // "AntiAlias"

    TCVLassoSelectionToolEvent(const TCVLassoSelectionToolEvent& other) : TCVGenericEventObject(ekLassoSelectionTool) { CopyValues(other); }

private:
    void CopyValues(const TCVLassoSelectionToolEvent& other);
};
