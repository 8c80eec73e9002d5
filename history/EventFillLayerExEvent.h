#pragma once
// A fill of a layer through Image > Fill with the foreground and background
// colours at the time of the fill.

#include "foundation/ColorConversionLib.h"
#include "history/EventFillLayerEvent.h"

class TCVFillLayerExEvent : public TCVFillLayerEvent
{
public:
    static constexpr uint32_t Size = 13;

    TCVFillLayerExEvent() : TCVFillLayerEvent(ekFillLayerEx) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Sets the recorded colours with the colour manager's notifications off,
    // then runs the Fill command.
    void Execute() override;

    TRGBTriple Foreground {0, 0, 0};
    TRGBTriple Background {255, 255, 255};
};
