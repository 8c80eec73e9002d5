/*
 * Stores a new layer or group as a fixed 517-byte record and replays it through the document
 * services. SetLayer fills the event, WriteData packs its fields in order, and ReadData must take
 * them back in that same order before Execute hands the whole event to the replay hook.
 */
#include "history/EventNewLayerEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVNewLayerEvent::SetLayer(uint8_t kind, const QString& name, uint8_t opacity, int8_t blendModeIndex,
                                uint32_t colorLabel)
{
    LayerKind = kind;
    Name = name;
    Opacity = opacity;
    BlendModeIndex = blendModeIndex;
    ColorLabel = colorLabel;
}

void TCVNewLayerEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(uint8_t(LayerKind <= 1 ? LayerKind : 255));
    writer.WriteWideText(Name, 255);
    writer.WriteValue(Opacity);
    writer.WriteValue(BlendModeIndex);
    writer.WriteValue(ColorLabel);
}

void TCVNewLayerEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // The fields go through locals, so a read that throws leaves the event with its old values.
    const uint8_t kind = reader.ReadValue<uint8_t>();
    const QString name = reader.ReadWideText(255);
    const uint8_t opacity = reader.ReadValue<uint8_t>();
    const int8_t blend = reader.ReadValue<int8_t>();
    const uint32_t label = reader.ReadValue<uint32_t>();
    LayerKind = kind == 1 ? 1 : 0;
    Name = name;
    Opacity = opacity;
    BlendModeIndex = blend;
    ColorLabel = label;
}

void TCVNewLayerEvent::Execute()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    if (s.LayerPaletteExists && s.LayerPaletteExists() && s.ReplayNewLayer)
        s.ReplayNewLayer(*this);
}
