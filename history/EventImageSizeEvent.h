#pragma once
// A new image size or resolution through Image > Image Size.

#include "history/EventGenericEvent.h"

// The largest side the image-size record holds.
inline constexpr int32_t kImageSizeEventMaxSide = 24999;

class TCVImageSizeEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 14;

    TCVImageSizeEvent() : TCVGenericEventObject(ekImageSize) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The Image Size command; its dialog takes the event's values.
    void Execute() override;

    // Width and height are kept at most 24999.
    void SetSize(int32_t width, int32_t height);

    int32_t Width = -1;
    int32_t Height = -1;
    int32_t Resolution = -1;
    // The dialog's rescale box.
    bool Resample = false;
    // The entry of the dialog's quality box (0, 1, 2).
    uint8_t Quality = 0;
};
