#pragma once
// The magic wand's options at the start of a click.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVMagicWandSelectionToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 5;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 12;

    TCVMagicWandSelectionToolEvent() : TCVGenericEventObject(ekMagicWandSelectionTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVMagicWandSelectionToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVMagicWandSelectionToolEvent Normalized() const;

    uint8_t Mode = 0; // "Mode"
    uint8_t Tolerance = 0; // "Tolerance"
    uint8_t AntiAlias = 0; // "AntiAlias"
    uint8_t Continuous = 1; // "Continous"
    uint8_t AllLayers = 0; // "AllLayers"

    TCVMagicWandSelectionToolEvent(const TCVMagicWandSelectionToolEvent& other) : TCVGenericEventObject(ekMagicWandSelectionTool) { CopyValues(other); }

private:
    void CopyValues(const TCVMagicWandSelectionToolEvent& other);
};
