#pragma once
// Opening the current captured tip, image-stamp sheet or paper as a new image.

#include "history/EventGenericEvent.h"

class TCVEditPresetEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 1;

    TCVEditPresetEvent() : TCVGenericEventObject(ekEditPreset) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;

    // The caller's preset: 0 captured tip, 1 image stamp, 2 paper; the
    // record's action becomes 1, 2 or 3 (0 for anything else).
    void SetAction(uint8_t preset);

    uint8_t Action = 0;
};
