#pragma once
// The shape tool's options at the start of a drag.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVShapeToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 7;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 8;

    TCVShapeToolEvent() : TCVGenericEventObject(ekShapeTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVShapeToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVShapeToolEvent Normalized() const;

    uint8_t Shape = 0; // "Shape": 0 "Line" .. 5 "Custom"
    uint8_t Roundness = 10; // "Roundness"
    uint8_t AntiAlias = 1; // "AntiAlias"
    uint8_t Width = 1; // "Width"
    uint8_t Filled = 1; // "Filled"
    uint8_t Points = 3; // "Points"
    uint8_t Opacity = 255; // "Opacity"

    TCVShapeToolEvent(const TCVShapeToolEvent& other) : TCVGenericEventObject(ekShapeTool) { CopyValues(other); }

private:
    void CopyValues(const TCVShapeToolEvent& other);
};
