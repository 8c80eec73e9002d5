/*
 * Carries the lasso options through recording and replay as four single bytes. Values are
 * normalised on capture and once more on replay, because ReadData keeps the bytes as they were
 * stored. Feather is passed through unchanged at both points.
 */
#include "history/EventLassoSelectionToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVLassoSelectionToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Style);
    writer.WriteValue(Mode);
    writer.WriteValue(Feather);
    writer.WriteValue(AntiAlias);
}

void TCVLassoSelectionToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto stylev = reader.ReadValue<uint8_t>();
    const auto modev = reader.ReadValue<uint8_t>();
    const auto featherv = reader.ReadValue<uint8_t>();
    const auto antialiasv = reader.ReadValue<uint8_t>();
    Style = stylev;
    Mode = modev;
    Feather = featherv;
    AntiAlias = antialiasv;
}

// The copy constructor uses this as well, so a new option must be added here or Normalized, which
// starts from a copy, would lose it.
void TCVLassoSelectionToolEvent::CopyValues(const TCVLassoSelectionToolEvent& other)
{
    Style = other.Style;
    Mode = other.Mode;
    Feather = other.Feather;
    AntiAlias = other.AntiAlias;
}

void TCVLassoSelectionToolEvent::CaptureToolOptions(const TCVLassoSelectionToolEvent& options)
{
    // The raw values are copied first and then corrected in place, so WriteData stores normalised
    // values.
    CopyValues(options);
    Style = EventFlag(Style);
    Mode = EventMode(Mode);
    AntiAlias = EventFlag(AntiAlias);
}

TCVLassoSelectionToolEvent TCVLassoSelectionToolEvent::Normalized() const
{
    // Works on a copy, which leaves the event's own fields as they were read.
    TCVLassoSelectionToolEvent e(*this);
    e.Style = EventFlag(e.Style);
    e.Mode = EventMode(e.Mode);
    e.AntiAlias = EventFlag(e.AntiAlias);
    return e;
}

void TCVLassoSelectionToolEvent::Execute()
{
    if (ToolEventServices.ReplayLassoSelectionToolOptions)
        ToolEventServices.ReplayLassoSelectionToolOptions(Normalized());
}
