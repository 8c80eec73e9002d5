#pragma once
// The shape-selection tool's options at the start of a drag.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVShapeSelectionToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 13;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 2;

    TCVShapeSelectionToolEvent() : TCVGenericEventObject(ekShapeSelectionTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVShapeSelectionToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVShapeSelectionToolEvent Normalized() const;

    uint8_t Ratio = 0; // "Ratio"
    int32_t RatioX = 100; // "RatioX"
    int32_t RatioY = 100; // "RatioY"
    uint8_t Shape = 0; // "Shape": 1 ellipse, 0 rectangle
    uint8_t Mode = 0; // "Mode": 0 "Norm", 1 "Add", 2 "Sub", 3 "Cut"
    uint8_t Feather = 0; // "Feather"
    uint8_t AntiAlias = 0; // "AntiAlias"

    TCVShapeSelectionToolEvent(const TCVShapeSelectionToolEvent& other) : TCVGenericEventObject(ekShapeSelectionTool) { CopyValues(other); }

private:
    void CopyValues(const TCVShapeSelectionToolEvent& other);
};
