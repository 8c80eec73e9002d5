/*
 * Stores brush settings and three colour values as an event record, and puts them back into effect
 * on replay. WriteData and ReadData must keep the same order: brush image, foreground, background,
 * clone value. Reading also validates the brush when a registry is available, and Execute depends
 * on that result.
 */
#include "history/EventBrushDataEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

TCVBrushDataEventBase::TCVBrushDataEventBase(int32_t kind) : TCVGenericEventObject(kind)
{
    // ReadData fills the image's tail from Brush, so it needs defined values before the first
    // read.
    InitBrushSettings(Brush);
}

void TCVBrushDataEventBase::TakeBrushImage(const uint8_t (&image)[kBrushSettingsSize], TCVBrushSettings& brush,
                                           bool& validated) const
{
    DecodeBrushSettings(image, brush);
    const TCVBrushRegistry* registry = EventServices.BrushRegistry ? EventServices.BrushRegistry() : nullptr;
    // Without a registry the brush is still decoded but marked unvalidated, so Execute won't pass
    // it on.
    validated = registry != nullptr;
    if (registry != nullptr)
        ValidateBrushSettings(brush, *registry);
}

void TCVBrushDataEventBase::WriteColor(TCVEventDataWriter& writer, const TRGBTriple& colour)
{
    const uint8_t bytes[3] = {colour.Blue, colour.Green, colour.Red};
    writer.Write(bytes, 3);
}

TRGBTriple TCVBrushDataEventBase::ReadColor(TCVEventDataReader& reader)
{
    uint8_t bytes[3];
    reader.Read(bytes, 3);
    return TRGBTriple {bytes[0], bytes[1], bytes[2]};
}

void TCVBrushDataEventBase::Execute()
{
    if (FValidated && EventServices.SetPlaybackBrush)
        EventServices.SetPlaybackBrush(Brush);
    // Colours need no registry, so they are set even when the brush was held back.
    if (EventServices.SetColorsSilently)
        EventServices.SetColorsSilently(Foreground, Background, CloneColor != 0);
}

void TCVBrushDataEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    uint8_t image[kBrushSettingsSize];
    WriteBrushSettings(Brush, image);
    // The image is built at full size, but only its older, shorter leading part goes into the
    // record.
    writer.Write(image, uint32_t(kOldBrushSettingsSize));
    WriteColor(writer, Foreground);
    WriteColor(writer, Background);
    writer.WriteValue(CloneColor);
}

void TCVBrushDataEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // The bytes past the older record keep what the object holds.
    uint8_t image[kBrushSettingsSize];
    WriteBrushSettings(Brush, image);
    reader.Read(image, uint32_t(kOldBrushSettingsSize));
    const TRGBTriple foreground = ReadColor(reader);
    const TRGBTriple background = ReadColor(reader);
    const auto clone = reader.ReadValue<uint8_t>();
    // Members change only after the last read, so a read that throws would leave the event as it
    // was.
    TakeBrushImage(image, Brush, FValidated);
    Foreground = foreground;
    Background = background;
    CloneColor = clone;
}
