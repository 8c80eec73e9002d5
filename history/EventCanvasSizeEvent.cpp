/*
 * Stores a canvas size, an anchor and a colour in 12 bytes and replays them through a document
 * service. The replay call passes no arguments, so the values have to be in this object before
 * Execute runs.
 */
#include "history/EventCanvasSizeEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

void TCVCanvasSizeEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Width);
    writer.WriteValue(Height);
    // Anchor is a public field, so a 9 assigned directly is still written as 4.
    writer.WriteValue(NormalCanvasAnchor(Anchor));
    writer.WriteColor(Color);
}

void TCVCanvasSizeEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const int32_t width = reader.ReadValue<int32_t>();
    const int32_t height = reader.ReadValue<int32_t>();
    const uint8_t anchor = reader.ReadValue<uint8_t>();
    const TRGBTriple colour = reader.ReadColor();
    Width = width;
    Height = height;
    Anchor = NormalCanvasAnchor(anchor);
    Color = colour;
}

void TCVCanvasSizeEvent::Execute()
{
    if (DocumentEventServices.ReplayCanvasSize)
        DocumentEventServices.ReplayCanvasSize();
}
