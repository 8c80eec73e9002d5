#pragma once
// The gradient tool's options of older recordings (read only: new recordings hold the extended event).

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVGradientToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 2;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 7;

    TCVGradientToolEvent() : TCVGenericEventObject(ekGradientTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVGradientToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVGradientToolEvent Normalized() const;

    uint8_t Opacity = 255; // "Opacity"
    uint8_t Reverse = 0; // "Reverse"

    TCVGradientToolEvent(const TCVGradientToolEvent& other) : TCVGenericEventObject(ekGradientTool) { CopyValues(other); }

private:
    void CopyValues(const TCVGradientToolEvent& other);
};
