/*
 * Packs the paper colour into three bytes and replays it through a hook that gets no colour
 * passed.
 */
#include "history/EventPaperColorEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVPaperColorEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    // Blue goes first: Red 255, Green 128, Blue 0 is stored as 0, 128, 255.
    const uint8_t bytes[3] = {Color.Blue, Color.Green, Color.Red};
    writer.Write(bytes, 3);
}

void TCVPaperColorEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    uint8_t bytes[3];
    reader.Read(bytes, 3);
    Color = TRGBTriple {bytes[0], bytes[1], bytes[2]};
}

void TCVPaperColorEvent::Execute()
{
    if (EventServices.ReplayPaperColor)
        EventServices.ReplayPaperColor();
}
