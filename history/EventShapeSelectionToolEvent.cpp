/*
 * Carries the shape-selection tool's options from capture through the event block to replay.
 * CaptureToolOptions cleans some fields on the way in, ReadData stores the bytes as they come, and
 * Execute passes on a normalised copy, so odd values in a block are dealt with only at replay.
 */
#include "history/EventShapeSelectionToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVShapeSelectionToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    // The fields add up to Size: 1 + 4 + 4 + 1 + 1 + 1 + 1 = 13.
    writer.WriteValue(Ratio);
    writer.WriteValue(RatioX);
    writer.WriteValue(RatioY);
    writer.WriteValue(Shape);
    writer.WriteValue(Mode);
    writer.WriteValue(Feather);
    writer.WriteValue(AntiAlias);
}

void TCVShapeSelectionToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto ratiov = reader.ReadValue<uint8_t>();
    const auto ratioxv = reader.ReadValue<int32_t>();
    const auto ratioyv = reader.ReadValue<int32_t>();
    const auto shapev = reader.ReadValue<uint8_t>();
    const auto modev = reader.ReadValue<uint8_t>();
    const auto featherv = reader.ReadValue<uint8_t>();
    const auto antialiasv = reader.ReadValue<uint8_t>();
    Ratio = ratiov;
    RatioX = ratioxv;
    RatioY = ratioyv;
    Shape = shapev;
    Mode = modev;
    Feather = featherv;
    AntiAlias = antialiasv;
}

void TCVShapeSelectionToolEvent::CopyValues(const TCVShapeSelectionToolEvent& other)
{
    // The copy constructor relies on this list, so an option added to the class but not here would
    // fall back to its default in Normalized.
    Ratio = other.Ratio;
    RatioX = other.RatioX;
    RatioY = other.RatioY;
    Shape = other.Shape;
    Mode = other.Mode;
    Feather = other.Feather;
    AntiAlias = other.AntiAlias;
}

void TCVShapeSelectionToolEvent::CaptureToolOptions(const TCVShapeSelectionToolEvent& options)
{
    // Shape and Feather stay exactly as given; Shape is normalised only for replay.
    CopyValues(options);
    Ratio = EventFlag(Ratio);
    Mode = EventMode(Mode);
    AntiAlias = EventFlag(AntiAlias);
}

TCVShapeSelectionToolEvent TCVShapeSelectionToolEvent::Normalized() const
{
    // Working on a copy leaves the stored bytes untouched, so writing the event again gives the
    // same block.
    TCVShapeSelectionToolEvent e(*this);
    e.Ratio = EventFlag(e.Ratio);
    e.Shape = EventFlag(e.Shape);
    e.Mode = EventMode(e.Mode);
    e.AntiAlias = EventFlag(e.AntiAlias);
    return e;
}

void TCVShapeSelectionToolEvent::Execute()
{
    if (ToolEventServices.ReplayShapeSelectionToolOptions)
        ToolEventServices.ReplayShapeSelectionToolOptions(Normalized());
}
