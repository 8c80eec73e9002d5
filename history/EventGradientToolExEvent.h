#pragma once
// The gradient tool's options and the colours when a gradient stroke starts.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVGradientToolExEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 8;
    static constexpr int32_t ToolIndex = 7;

    TCVGradientToolExEvent() : TCVGenericEventObject(ekGradientToolEx) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Sets the recorded colours with the colour manager's notifications
    // off, then the normalised options go to the playback options.
    void Execute() override;

    // The options ("Opacity", "Reverse") and the current colours.
    void CaptureToolOptions(uint8_t opacity, bool reverse, const TRGBTriple& foreground, const TRGBTriple& background);

    uint8_t Opacity = 255;
    uint8_t Reverse = 0;
    TRGBTriple Foreground {0, 0, 0};
    TRGBTriple Background {255, 255, 255};
};
