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
    const int32_t layer = reader.ReadValue<int32_t>();
    const uint8_t source = reader.ReadValue<uint8_t>();
    const uint8_t opacity = reader.ReadValue<uint8_t>();
    const uint8_t preserve = reader.ReadValue<uint8_t>();
    const TRGBTriple foreground = reader.ReadColor();
    const TRGBTriple background = reader.ReadColor();
    LayerIndex = layer;
    FillSource = source;
    Opacity = opacity;
    PreserveOpacity = preserve != 0;
    Foreground = foreground;
    Background = background;
}

void TCVFillLayerExEvent::Execute()
{
    SetRecordedColors(Foreground, Background);
    TCVFillLayerEvent::Execute();
}
