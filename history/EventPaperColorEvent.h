#pragma once
// The paper colour set through the paper-colour dialog.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

class TCVPaperColorEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 3;

    TCVPaperColorEvent() : TCVGenericEventObject(ekPaperColor) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The main window's paper-colour command; its dialog takes the colour
    // from the event being replayed.
    void Execute() override;

    TRGBTriple Color {255, 255, 255};
};
