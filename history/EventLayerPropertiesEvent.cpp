/*
 * Stores a layer's name and colour label in a record of fixed size and replays them through the
 * layer palette.
 */
#include "history/EventLayerPropertiesEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVLayerPropertiesEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    // The label takes the last 4 of the 514 bytes, leaving 510 for 255 two-byte characters.
    // ReadData must use the same limit to find the label.
    writer.WriteWideText(Name, 255);
    writer.WriteValue(ColorLabel);
}

void TCVLayerPropertiesEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const QString name = reader.ReadWideText(255);
    const uint32_t label = reader.ReadValue<uint32_t>();
    Name = name;
    ColorLabel = label;
}

void TCVLayerPropertiesEvent::Execute()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    if (s.LayerPaletteExists && s.LayerPaletteExists() && s.ReplayLayerProperties)
        s.ReplayLayerProperties();
}
