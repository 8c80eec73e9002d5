#pragma once
// A rotation or flip of the whole image.

#include "history/EventGenericEvent.h"

enum TCVImageRotationOperation : uint8_t {
    roRotate90CW = 0,
    roRotate180 = 1,
    roRotate90CCW = 2,
    roFreeRotation = 3,
    roFlipVertical = 4,
    roFlipHorizontal = 5,
};

class TCVImageRotationEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 3;

    TCVImageRotationEvent() : TCVGenericEventObject(ekImageRotation) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The rotation or flip command on the active document.
    void Execute() override;

    // Step 0 to 2 the fixed rotations; any other step 0.
    void SetRotation(int32_t step);
    // 0 vertical, 1 horizontal; any other value vertical.
    void SetFlip(int32_t mode);
    // Whole degrees, positive clockwise.
    void SetFreeAngle(int16_t angle);

    // 0 to 5; other values read as 0.
    uint8_t Operation = roRotate90CW;
    // The angle of the free rotation.
    int16_t Angle = 0;
};
