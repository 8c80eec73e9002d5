/*
 * Stores a bucket fill's options and colour as seven single bytes and hands them to the tool
 * service on replay. Reading keeps the bytes as found; Execute passes on a normalised copy, so an
 * odd value stays in the object and in whatever is written from it.
 */
#include "history/EventBucketFillToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVBucketFillToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Fill);
    writer.WriteValue(Opacity);
    writer.WriteValue(Tolerance);
    writer.WriteValue(Continuous);
    writer.WriteValue(Color.Blue);
    writer.WriteValue(Color.Green);
    writer.WriteValue(Color.Red);
}

void TCVBucketFillToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto fillv = reader.ReadValue<uint8_t>();
    const auto opacityv = reader.ReadValue<uint8_t>();
    const auto tolerancev = reader.ReadValue<uint8_t>();
    const auto continuousv = reader.ReadValue<uint8_t>();
    TRGBTriple colorv;
    colorv.Blue = reader.ReadValue<uint8_t>();
    colorv.Green = reader.ReadValue<uint8_t>();
    colorv.Red = reader.ReadValue<uint8_t>();
    Fill = fillv;
    Opacity = opacityv;
    Tolerance = tolerancev;
    Continuous = continuousv;
    Color = colorv;
}

void TCVBucketFillToolEvent::CopyValues(const TCVBucketFillToolEvent& other)
{
    Fill = other.Fill;
    Opacity = other.Opacity;
    Tolerance = other.Tolerance;
    Continuous = other.Continuous;
    Color = other.Color;
}

void TCVBucketFillToolEvent::CaptureToolOptions(const TCVBucketFillToolEvent& options)
{
    CopyValues(options);
    // The flag is normalised at capture, while Fill is kept as given until Normalized runs.
    Continuous = EventFlag(Continuous);
}

TCVBucketFillToolEvent TCVBucketFillToolEvent::Normalized() const
{
    TCVBucketFillToolEvent e(*this);
    // Values 0 to 2 pass unchanged and anything higher becomes 3, so a stored 200 replays as 3.
    e.Fill = Fill <= 2 ? Fill : 3;
    e.Continuous = EventFlag(e.Continuous);
    return e;
}

void TCVBucketFillToolEvent::Execute()
{
    if (ToolEventServices.ReplayBucketFillToolOptions)
        ToolEventServices.ReplayBucketFillToolOptions(Normalized());
}
