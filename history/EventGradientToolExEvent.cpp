/*
 * Keeps a gradient stroke's opacity, reverse flag and two colours in an eight-byte record and
 * plays them back. WriteData and ReadData go through the fields in one shared order, so a change
 * to either needs the same change in the other. Execute sets the colours first and then passes on
 * the options; each step is skipped when its hook is unset.
 */
#include "history/EventGradientToolExEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"
#include "history/ToolEventServices.h"

namespace {

// Blue goes first, then green and red, and ReadTriple relies on that order. Two triples of 3 bytes
// and two single bytes make the 8 of Size.
void WriteTriple(TCVEventDataWriter& writer, const TRGBTriple& colour)
{
    writer.WriteValue(colour.Blue);
    writer.WriteValue(colour.Green);
    writer.WriteValue(colour.Red);
}

TRGBTriple ReadTriple(TCVEventDataReader& reader)
{
    TRGBTriple colour;
    colour.Blue = reader.ReadValue<uint8_t>();
    colour.Green = reader.ReadValue<uint8_t>();
    colour.Red = reader.ReadValue<uint8_t>();
    return colour;
}

} // namespace

void TCVGradientToolExEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Opacity);
    writer.WriteValue(Reverse);
    WriteTriple(writer, Foreground);
    WriteTriple(writer, Background);
}

void TCVGradientToolExEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto opacity = reader.ReadValue<uint8_t>();
    const auto reverse = reader.ReadValue<uint8_t>();
    const TRGBTriple foreground = ReadTriple(reader);
    const TRGBTriple background = ReadTriple(reader);
    // The fields change only after the last read, so a read that throws leaves the event as it
    // was.
    Opacity = opacity;
    Reverse = reverse;
    Foreground = foreground;
    Background = background;
}

void TCVGradientToolExEvent::CaptureToolOptions(uint8_t opacity, bool reverse, const TRGBTriple& foreground,
                                                const TRGBTriple& background)
{
    Opacity = opacity;
    Reverse = reverse ? 1 : 0;
    Foreground = foreground;
    Background = background;
}

void TCVGradientToolExEvent::Execute()
{
    if (EventServices.SetColorsSilently) {
        TRGBTriple foreground {}, background {};
        // The setter takes the clone flag along with the colours, so the current flag is fetched
        // and passed back unchanged. The fetched colours are dropped; without GetColors the flag
        // goes in as false.
        bool cloneColor = false;
        if (EventServices.GetColors)
            EventServices.GetColors(foreground, background, cloneColor);
        EventServices.SetColorsSilently(Foreground, Background, cloneColor);
    }
    if (ToolEventServices.ReplayGradientToolExOptions) {
        TCVGradientToolExEvent options;
        options.Opacity = Opacity;
        options.Reverse = EventFlag(Reverse);
        options.Foreground = Foreground;
        options.Background = Background;
        ToolEventServices.ReplayGradientToolExOptions(options);
    }
}
