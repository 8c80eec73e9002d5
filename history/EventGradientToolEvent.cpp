/*
 * Stores a gradient's opacity and reverse flag in two bytes and passes them to the tool service on
 * replay. The flag goes through EventFlag at capture and again in the replay copy, since a block
 * that was read may hold any byte there.
 */
#include "history/EventGradientToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVGradientToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Opacity);
    writer.WriteValue(Reverse);
}

void TCVGradientToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto opacityv = reader.ReadValue<uint8_t>();
    const auto reversev = reader.ReadValue<uint8_t>();
    Opacity = opacityv;
    Reverse = reversev;
}

void TCVGradientToolEvent::CopyValues(const TCVGradientToolEvent& other)
{
    Opacity = other.Opacity;
    Reverse = other.Reverse;
}

void TCVGradientToolEvent::CaptureToolOptions(const TCVGradientToolEvent& options)
{
    CopyValues(options);
    Reverse = EventFlag(Reverse);
}

TCVGradientToolEvent TCVGradientToolEvent::Normalized() const
{
    // Works on a copy, so replaying keeps the byte as read.
    TCVGradientToolEvent e(*this);
    e.Reverse = EventFlag(e.Reverse);
    return e;
}

void TCVGradientToolEvent::Execute()
{
    if (ToolEventServices.ReplayGradientToolOptions)
        ToolEventServices.ReplayGradientToolOptions(Normalized());
}
