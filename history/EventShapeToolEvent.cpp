/*
 * Keeps the shape tool's options as a record of seven single bytes and replays them. WriteData and
 * ReadData move the fields through a block in the same order. A shape out of range stays in the
 * record as captured; only the copy that Execute hands to the replay hook is normalised.
 */
#include "history/EventShapeToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVShapeToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Shape);
    writer.WriteValue(Roundness);
    writer.WriteValue(AntiAlias);
    writer.WriteValue(Width);
    writer.WriteValue(Filled);
    writer.WriteValue(Points);
    writer.WriteValue(Opacity);
}

void TCVShapeToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    // The values are read into locals first, so a read that throws part-way leaves the event's
    // fields untouched.
    TCVEventDataReader reader(block, size);
    const auto shapev = reader.ReadValue<uint8_t>();
    const auto roundnessv = reader.ReadValue<uint8_t>();
    const auto antialiasv = reader.ReadValue<uint8_t>();
    const auto widthv = reader.ReadValue<uint8_t>();
    const auto filledv = reader.ReadValue<uint8_t>();
    const auto pointsv = reader.ReadValue<uint8_t>();
    const auto opacityv = reader.ReadValue<uint8_t>();
    Shape = shapev;
    Roundness = roundnessv;
    AntiAlias = antialiasv;
    Width = widthv;
    Filled = filledv;
    Points = pointsv;
    Opacity = opacityv;
}

void TCVShapeToolEvent::CopyValues(const TCVShapeToolEvent& other)
{
    // The copy constructor relies on this list too: a new option missing here would fall back to
    // its default in Normalized, which starts from a copy.
    Shape = other.Shape;
    Roundness = other.Roundness;
    AntiAlias = other.AntiAlias;
    Width = other.Width;
    Filled = other.Filled;
    Points = other.Points;
    Opacity = other.Opacity;
}

void TCVShapeToolEvent::CaptureToolOptions(const TCVShapeToolEvent& options)
{
    CopyValues(options);
    AntiAlias = EventFlag(AntiAlias);
    Filled = EventFlag(Filled);
}

TCVShapeToolEvent TCVShapeToolEvent::Normalized() const
{
    TCVShapeToolEvent e(*this);
    // A shape of 5 stays 5, while 6 becomes 0; the event itself is not changed.
    e.Shape = Shape >= 1 && Shape <= 5 ? Shape : 0;
    e.AntiAlias = EventFlag(e.AntiAlias);
    e.Filled = EventFlag(e.Filled);
    return e;
}

void TCVShapeToolEvent::Execute()
{
    if (ToolEventServices.ReplayShapeToolOptions)
        ToolEventServices.ReplayShapeToolOptions(Normalized());
}
