/*
 * Holds a rotation or flip of the image as an operation code and an angle, and replays both
 * through a document hook if one is set. Of the setters only SetFreeAngle touches the angle; after
 * the others it keeps its earlier value.
 */
#include "history/EventImageRotationEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVImageRotationEvent::SetRotation(int32_t step)
{
    // Steps 0 to 2 equal their operation codes. Step 3 would be the code of the free rotation, so
    // it falls back to 0.
    Operation = step >= 0 && step <= 2 ? uint8_t(step) : uint8_t(roRotate90CW);
}

void TCVImageRotationEvent::SetFlip(int32_t mode)
{
    Operation = mode == 1 ? uint8_t(roFlipHorizontal) : uint8_t(roFlipVertical);
}

void TCVImageRotationEvent::SetFreeAngle(int16_t angle)
{
    Operation = roFreeRotation;
    Angle = angle;
}

void TCVImageRotationEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Operation);
    writer.WriteValue(Angle);
}

void TCVImageRotationEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const uint8_t operation = reader.ReadValue<uint8_t>();
    const int16_t angle = reader.ReadValue<int16_t>();
    // A code above 5 becomes the clockwise quarter turn, while the angle is kept as read.
    Operation = operation <= roFlipHorizontal ? operation : uint8_t(roRotate90CW);
    Angle = angle;
}

void TCVImageRotationEvent::Execute()
{
    if (DocumentEventServices.ReplayImageRotation)
        DocumentEventServices.ReplayImageRotation(Operation, Angle);
}
