#include "history/EventFillLayerEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVFillLayerEvent::WriteFields(TCVEventDataWriter& writer) const
{
    writer.WriteValue(LayerIndex);
    writer.WriteValue(FillSource);
    writer.WriteValue(Opacity);
    writer.WriteValue(uint8_t(PreserveOpacity ? 1 : 0));
}

void TCVFillLayerEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    WriteFields(writer);
}

void TCVFillLayerEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const int32_t layer = reader.ReadValue<int32_t>();
    const uint8_t source = reader.ReadValue<uint8_t>();
    const uint8_t opacity = reader.ReadValue<uint8_t>();
    const uint8_t preserve = reader.ReadValue<uint8_t>();
    LayerIndex = layer;
    FillSource = source;
    Opacity = opacity;
    PreserveOpacity = preserve != 0;
}

void TCVFillLayerEvent::Execute()
{
    if (DocumentEventServices.ReplayFill)
        DocumentEventServices.ReplayFill();
}
