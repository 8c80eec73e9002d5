/*
 * Packs a brush, two colours and a clone byte into a 93-byte block and unpacks them again. Reading
 * starts from the default brush and the object's present colours, gathers the stored values in
 * locals and assigns them after the last read, so a block that is too short throws with the object
 * untouched. CaptureBrush fills the same fields from live settings instead.
 */
#include "history/EventBrushDataExEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

#include <algorithm>

void TCVBrushDataExEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Version);
    writer.WriteValue(uint8_t(kBrushSettingsSize));
    uint8_t image[kBrushSettingsSize];
    WriteBrushSettings(Brush, image);
    writer.Write(image, uint32_t(kBrushSettingsSize));
    WriteColor(writer, Foreground);
    WriteColor(writer, Background);
    writer.WriteValue(CloneColor);
}

void TCVBrushDataExEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    TCVBrushSettings defaults;
    InitBrushSettings(defaults);
    uint8_t image[kBrushSettingsSize];
    WriteBrushSettings(defaults, image);
    TRGBTriple foreground = Foreground;
    TRGBTriple background = Background;
    uint8_t clone = CloneColor;
    if (reader.ReadValue<uint8_t>() == Version) {
        const uint32_t stored = reader.ReadValue<uint8_t>();
        // The length is one byte, so 255 holds any stored size. Reading all of it, not just the
        // part copied below, leaves the cursor at the colours.
        uint8_t record[255];
        reader.Read(record, stored);
        std::copy_n(record, std::min<uint32_t>(stored, kBrushSettingsSize), image);
        foreground = ReadColor(reader);
        background = ReadColor(reader);
        clone = reader.ReadValue<uint8_t>();
    }
    TakeBrushImage(image, Brush, FValidated);
    Foreground = foreground;
    Background = background;
    CloneColor = clone;
}

void TCVBrushDataExEvent::CaptureBrush(const TCVBrushSettings& settings)
{
    CopyBrushSettings(settings, Brush);
    FValidated = true;
    bool cloneColor = false;
    if (EventServices.GetColors)
        EventServices.GetColors(Foreground, Background, cloneColor);
    CloneColor = cloneColor ? 1 : 0;
}
