/*
 * Stores four fill values in seven bytes and replays them through a document service that takes no
 * arguments. The field helpers work on a cursor passed in, which lets the derived record carry on
 * with its colours straight after the same layout.
 */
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

TCVFillLayerEvent::TFields TCVFillLayerEvent::ReadFields(TCVEventDataReader& reader)
{
    TFields fields {};
    fields.LayerIndex = reader.ReadValue<int32_t>();
    fields.FillSource = reader.ReadValue<uint8_t>();
    fields.Opacity = reader.ReadValue<uint8_t>();
    // Any non-zero byte reads as true, while writing gives only 0 or 1.
    fields.PreserveOpacity = reader.ReadValue<uint8_t>() != 0;
    return fields;
}

void TCVFillLayerEvent::SetFields(const TFields& fields)
{
    LayerIndex = fields.LayerIndex;
    FillSource = fields.FillSource;
    Opacity = fields.Opacity;
    PreserveOpacity = fields.PreserveOpacity;
}

void TCVFillLayerEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    WriteFields(writer);
}

void TCVFillLayerEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // ReadFields finishes before SetFields starts, so a short block changes nothing.
    SetFields(ReadFields(reader));
}

void TCVFillLayerEvent::Execute()
{
    if (DocumentEventServices.ReplayFill)
        DocumentEventServices.ReplayFill();
}
