/*
 * Extends the plain fill record with two colours: 7 shared bytes and 3 for each colour make 13.
 */
#include "history/EventFillLayerExEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVFillLayerExEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    WriteFields(writer);
    writer.WriteColor(Foreground);
    writer.WriteColor(Background);
}

void TCVFillLayerExEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const TFields fields = ReadFields(reader);
    const TRGBTriple foreground = reader.ReadColor();
    const TRGBTriple background = reader.ReadColor();
    // Set after both colours were read, so a block of 7 to 12 bytes throws without a partial
    // change.
    SetFields(fields);
    Foreground = foreground;
    Background = background;
}

void TCVFillLayerExEvent::Execute()
{
    // Must come first, as the fill uses the colours then in force.
    SetRecordedColors(Foreground, Background);
    TCVFillLayerEvent::Execute();
}
