/*
 * Carries a text layer's content between the layer, a record block of variable length and replay.
 * CaptureTextLayer fills the event from a layer, and ApplyTextToolEvent puts its values into one.
 * Execute passes the event to the click or the format hook. DataSize, WriteData and ReadData have
 * to agree on the field order and on how many lines are stored.
 */
#include "history/EventTextToolEvent.h"

#include "engine/CVLayers.h"
#include "foundation/AppEnvironment.h"
#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

#include <algorithm>
#include <cmath>

namespace {

// A wide text of 255 holds at most 254 characters.
constexpr uint32_t WideText = 255;

} // namespace

uint32_t TCVTextToolEvent::DataSize() const
{
    // The count is stored in 16 bits, so lines past 65535 are left out here and in WriteData
    // alike. Two lines give 530 + 2 * 510 = 1550 bytes.
    const uint32_t lines = uint32_t(std::min<qsizetype>(Lines.size(), 0xFFFF));
    return FixedSize + LineSize * lines;
}

void TCVTextToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, DataSize());
    writer.WriteValue(Mode);
    writer.WriteValue(X);
    writer.WriteValue(Y);
    writer.WriteWideText(FontName, WideText);
    writer.WriteValue(FontSize);
    writer.WriteValue(FontStyle);
    writer.WriteValue(AntiAlias);
    writer.WriteValue(Red);
    writer.WriteValue(Green);
    writer.WriteValue(Blue);
    const uint16_t count = uint16_t(std::min<qsizetype>(Lines.size(), 0xFFFF));
    writer.WriteValue(count);
    for (uint16_t i = 0; i < count; ++i)
        writer.WriteWideText(Lines[i], WideText);
}

void TCVTextToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto mode = reader.ReadValue<uint8_t>();
    const auto x = reader.ReadValue<int32_t>();
    const auto y = reader.ReadValue<int32_t>();
    const QString font = reader.ReadWideText(WideText);
    const auto fontSize = reader.ReadValue<int32_t>();
    const auto style = reader.ReadValue<uint8_t>();
    const auto antiAlias = reader.ReadValue<uint8_t>();
    const auto red = reader.ReadValue<uint8_t>();
    const auto green = reader.ReadValue<uint8_t>();
    const auto blue = reader.ReadValue<uint8_t>();
    // Three lines need 1530 bytes after the fixed 530, so a block under 2060 bytes is refused for
    // them.
    const auto count = reader.ReadValue<uint16_t>();
    // Checked before any line is read: a count the block cannot hold is
    // the stream error.
    if (uint64_t(count) * LineSize > uint64_t(size) - FixedSize)
        throw ECVEventStreamError(std::string("Stream read error"));
    QStringList lines;
    lines.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        lines.append(reader.ReadWideText(WideText));
    // Assigned only after the last read, which keeps the event whole when a read throws.
    Mode = mode;
    X = x;
    Y = y;
    FontName = font;
    FontSize = fontSize;
    FontStyle = style;
    AntiAlias = antiAlias;
    Red = red;
    Green = green;
    Blue = blue;
    Lines = lines;
}

void TCVTextToolEvent::Execute()
{
    if (Mode == 0 && ToolEventServices.ReplayTextClick)
        ToolEventServices.ReplayTextClick(*this);
    else if (Mode == 1 && ToolEventServices.ReplayTextFormat)
        ToolEventServices.ReplayTextFormat(*this);
}

void TCVTextToolEvent::CaptureTextLayer(bool atPoint, TCVLayer* layer)
{
    auto* text = dynamic_cast<TCVTextLayer*>(layer);
    if (text == nullptr)
        return;
    Mode = atPoint ? 0 : 1;
    // nearbyint follows the current rounding mode; by default halves go to the even number, so 2.5
    // becomes 2 and 3.5 becomes 4.
    X = int32_t(std::nearbyint(text->Location().Left));
    Y = int32_t(std::nearbyint(text->Location().Top));
    FontName = text->FontName();
    FontSize = text->FontSize();
    // A style above 3 is not taken over; the event keeps the one it had.
    if (text->FontStyle() <= 3)
        FontStyle = text->FontStyle();
    AntiAlias = text->AntiAliased() != 0 ? 1 : 0;
    const TCVTextColor colour = text->TextColor();
    Red = colour.Red;
    Green = colour.Green;
    Blue = colour.Blue;
    Lines = text->Lines();
}

void ApplyTextToolEvent(const TCVTextToolEvent& event, TCVLayer* layer)
{
    auto* text = dynamic_cast<TCVTextLayer*>(layer);
    if (text == nullptr)
        return;
    // X, Y and Mode are not used in this function, so it does not set the layer's position.
    text->SetFontName(IsFontInstalled(event.FontName) ? event.FontName : QStringLiteral("Tahoma"));
    text->SetFontSize(event.FontSize);
    if (event.FontStyle <= 3)
        text->SetFontStyle(event.FontStyle);
    // Only 1 turns anti-aliasing on; a record holding 2 turns it off.
    text->SetAntiAliased(event.AntiAlias == 1 ? 1 : 0);
    // The colour is built blue first, the reverse of the event's field order.
    text->SetTextColor(TCVTextColor {event.Blue, event.Green, event.Red});
    text->SetLines(event.Lines);
    // Rendering comes last so that it works with the values set above.
    text->RenderText();
}
