/*
 * Carries a plug-in run and its two colours between the live program and a fixed-size block.
 * CaptureRun fills the members from the service hooks, WriteData and ReadData move them in one
 * shared field order, and Execute hands over to the inherited Replay.
 */
#include "history/EventPlugInExEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVPlugInExEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteAnsiText(Id, 100);
    writer.WriteValue(Profile);
    writer.WriteColor(Foreground);
    writer.WriteColor(Background);
    WriteParameters(writer);
}

void TCVPlugInExEvent::ReadData(const uint8_t* block, uint32_t size)
{
    CheckSize(size);
    TCVEventDataReader reader(block, size);
    // Fields go into locals first, so an exception part way through leaves the event's old values
    // whole.
    const QString id = reader.ReadAnsiText(100);
    const uint32_t profile = reader.ReadValue<uint32_t>();
    const TRGBTriple foreground = reader.ReadColor();
    const TRGBTriple background = reader.ReadColor();
    std::optional<QByteArray> parameters = ReadParameters(reader);
    Id = id;
    Profile = profile;
    Foreground = foreground;
    Background = background;
    Parameters = std::move(parameters);
}

void TCVPlugInExEvent::Execute()
{
    Replay(true);
}

void TCVPlugInExEvent::ApplyRecordedColors()
{
    SetRecordedColors(Foreground, Background);
}

void TCVPlugInExEvent::CaptureRun(int32_t pluginIndex, uint32_t profile)
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    Id = s.PluginIdAt ? s.PluginIdAt(pluginIndex) : QString();
    // The mask keeps nine bits: 0x3A5 is stored as 0x1A5.
    Profile = profile & 0x1FF;
    bool clone = false;
    if (EventServices.GetColors)
        EventServices.GetColors(Foreground, Background, clone);
    // Cleared first, so a reused event does not keep an earlier run's block when the new one is
    // missing, empty or too large.
    Parameters.reset();
    if (s.PluginParameters)
        if (std::optional<QByteArray> block = s.PluginParameters(pluginIndex);
            block && !block->isEmpty() && uint32_t(block->size()) <= kPlugInEventMaxParameters)
            Parameters = std::move(block);
}
