#pragma once
// A new canvas size through Image > Canvas Size.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

// The anchors 0..8 run from top-left to bottom-right; any other value is
// stored and read as the centre.
inline constexpr uint8_t kCanvasAnchorCentre = 4;
inline uint8_t NormalCanvasAnchor(uint8_t anchor) { return anchor <= 8 ? anchor : kCanvasAnchorCentre; }

class TCVCanvasSizeEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 12;

    TCVCanvasSizeEvent() : TCVGenericEventObject(ekCanvasSize) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The Canvas Size command; its dialog takes the event's values.
    void Execute() override;

    int32_t Width = -1;
    int32_t Height = -1;
    uint8_t Anchor = kCanvasAnchorCentre;
    // The colour of the new area.
    TRGBTriple Color {255, 255, 255};
};
