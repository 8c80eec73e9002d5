/*
 * Stores an image name and a flatten flag in 511 bytes: 255 UTF-16 units take 510 and the flag one
 * more. A name over 254 units is cut when written. Replay calls a document service without
 * arguments.
 */
#include "history/EventDuplicateImageEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVDuplicateImageEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteWideText(Name, 255);
    writer.WriteValue(uint8_t(Flatten ? 1 : 0));
}

void TCVDuplicateImageEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const QString name = reader.ReadWideText(255);
    const uint8_t flatten = reader.ReadValue<uint8_t>();
    Name = name;
    Flatten = flatten != 0;
}

void TCVDuplicateImageEvent::Execute()
{
    if (DocumentEventServices.ReplayDuplicateImage)
        DocumentEventServices.ReplayDuplicateImage();
}
