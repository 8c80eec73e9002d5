#pragma once
// The name and colour label chosen in the layer-properties dialog.

#include "history/EventGenericEvent.h"

#include <QString>

class TCVLayerPropertiesEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 514;

    TCVLayerPropertiesEvent() : TCVGenericEventObject(ekLayerProperties) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The layer palette's properties command; its dialog takes the name and
    // the colour label of the event being replayed.
    void Execute() override;

    QString Name;
    uint32_t ColorLabel = 0;
};
