#pragma once
// The move tool's option at the start of a drag: "AutoSelect".

#include "history/EventGenericEvent.h"

class TCVMoveToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 1;

    TCVMoveToolEvent() : TCVGenericEventObject(ekMoveTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The move tool's playback option becomes whether the byte is 1.
    void Execute() override;

    void CaptureToolOptions(bool autoSelect) { AutoSelect = autoSelect ? 1 : 0; }

    uint8_t AutoSelect = 0;
};
