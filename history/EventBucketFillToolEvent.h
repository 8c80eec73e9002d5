#pragma once
// The bucket-fill tool's options and the fill colour of a press.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

#include <cstdint>

class TCVBucketFillToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 7;
    // The tool's fixed index in the tool manager.
    static constexpr int32_t ToolIndex = 11;

    TCVBucketFillToolEvent() : TCVGenericEventObject(ekBucketFillTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The normalised values go to the tool's playback options.
    void Execute() override;

    // Takes the tool's options, as the record stores them.
    void CaptureToolOptions(const TCVBucketFillToolEvent& options);
    // The values as replay writes them into the playback options.
    TCVBucketFillToolEvent Normalized() const;

    uint8_t Fill = 1; // "Fill": 0 "PaperColor", 1 "ForegroundColor", 2 "BackgroundColor", 3 "Gradient"
    uint8_t Opacity = 255; // "Opacity"
    uint8_t Tolerance = 0; // "Tolerance"
    uint8_t Continuous = 1; // "Continous"
    TRGBTriple Color {0, 0, 0}; // the fill colour worked out for the press

    TCVBucketFillToolEvent(const TCVBucketFillToolEvent& other) : TCVGenericEventObject(ekBucketFillTool) { CopyValues(other); }

private:
    void CopyValues(const TCVBucketFillToolEvent& other);
};
