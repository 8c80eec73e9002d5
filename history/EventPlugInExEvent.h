#pragma once
// A plug-in run with the foreground and background colours of the time of
// the run (see EventPlugInEvent).

#include "foundation/ColorConversionLib.h"
#include "history/EventPlugInEvent.h"

class TCVPlugInExEvent : public TCVPlugInEvent
{
public:
    static constexpr uint32_t Size = 4208;

    TCVPlugInExEvent() : TCVPlugInEvent(ekPlugInEx) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // As the older record, with the recorded colours set first.
    void Execute() override;

    // Fills the event from the plug-in at the index (its id and stored
    // parameter block), bits 0 to 8 of the profile and the current colours.
    // A stored block larger than a record holds is left out.
    void CaptureRun(int32_t pluginIndex, uint32_t profile);

    TRGBTriple Foreground {0, 0, 0};
    TRGBTriple Background {255, 255, 255};

protected:
    void ApplyRecordedColors() override;
};
