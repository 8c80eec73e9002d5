/*
 * Stores the settings of a new image and starts its replay, and converts background types to
 * record codes and back, which the load image record uses as well.
 */
#include "history/EventNewImageEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

// Types 2, 3 and 1 become 0, 1 and 2; an unknown type such as 7 becomes 0 and so reads back as 2.
uint8_t BackgroundTypeToCode(int32_t type)
{
    switch (type) {
    case 3: return 1;
    case 1: return 2;
    default: return 0;
    }
}

// Must stay the inverse of BackgroundTypeToCode, or a saved background changes on reading.
int32_t BackgroundCodeToType(uint8_t code)
{
    switch (code) {
    case 1: return 3;
    case 2: return 1;
    default: return 2;
    }
}

void TCVNewImageEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteWideText(Name, 255);
    writer.WriteValue(Width);
    writer.WriteValue(Height);
    writer.WriteValue(Resolution);
    writer.WriteValue(BackgroundTypeToCode(BackgroundType));
    writer.WriteColor(PaperColor);
}

void TCVNewImageEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const QString name = reader.ReadWideText(255);
    const int32_t width = reader.ReadValue<int32_t>();
    const int32_t height = reader.ReadValue<int32_t>();
    const int32_t resolution = reader.ReadValue<int32_t>();
    const uint8_t code = reader.ReadValue<uint8_t>();
    const TRGBTriple paper = reader.ReadColor();
    Name = name;
    Width = width;
    Height = height;
    Resolution = resolution;
    BackgroundType = BackgroundCodeToType(code);
    PaperColor = paper;
}

void TCVNewImageEvent::Execute()
{
    // The hook takes no arguments, so the fields read above are not handed over here.
    if (DocumentEventServices.ReplayNewImage)
        DocumentEventServices.ReplayNewImage();
}
