#pragma once
// The brush settings record of a stroke with the colours it was painted in.

#include "history/EventBrushDataEvent.h"

class TCVBrushDataExEvent : public TCVBrushDataEventBase
{
public:
    static constexpr uint32_t Size = 93;
    static constexpr uint8_t Version = 1;

    TCVBrushDataExEvent() : TCVBrushDataEventBase(ekBrushDataEx) {}

    void WriteData(uint8_t* block) const override;
    // Version 1: the stored record (a shorter one leaves the rest at the
    // defaults, a longer one has its surplus skipped), then the colours.
    // Another version resets the brush to the defaults and keeps the colours
    // of the previous brush-data record.
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }

    // Copies the brush settings and takes the colour manager's colours and
    // clone-colour mode.
    void CaptureBrush(const TCVBrushSettings& settings);
};
