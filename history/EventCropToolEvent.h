#pragma once
// The rectangle the crop tool cropped the document to.

#include "engine/FGE_Types.h"
#include "history/EventGenericEvent.h"

class TCVCropToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 16;

    TCVCropToolEvent() : TCVGenericEventObject(ekCropTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Crops the active document to the rectangle.
    void Execute() override;

    void SetRect(const TFGERect& rect) { Rect = rect; }

    TFGERect Rect {0, 0, 0, 0};
};
