/*
 * Turns pointer samples into records and back. Capture fills the fields and sets a one-shot flag,
 * which ShouldRecord then reads and clears, so it has to be asked after each Capture. A press
 * opens a span in which moves count, and the release closes it.
 */
#include "history/EventMouseEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

#include <cmath>

bool IsRecordedToolIndex(uint8_t tool)
{
    // 18 to 254 are refused.
    return tool <= 17 || tool == 255;
}

void TCVMouseEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Action);
    writer.WriteValue(X);
    writer.WriteValue(Y);
    writer.WriteValue(Pressure);
    writer.WriteValue(Button);
    writer.WriteValue(Modifiers);
    writer.WriteValue(Tool);
}

void TCVMouseEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto action = reader.ReadValue<uint8_t>();
    const auto x = reader.ReadValue<int32_t>();
    const auto y = reader.ReadValue<int32_t>();
    const auto pressure = reader.ReadValue<float>();
    const auto button = reader.ReadValue<uint8_t>();
    const auto modifiers = reader.ReadValue<uint8_t>();
    const auto tool = reader.ReadValue<uint8_t>();
    Action = action;
    X = x;
    Y = y;
    Pressure = pressure;
    Button = button;
    Modifiers = modifiers;
    Tool = tool;
}

bool TCVMouseEvent::ShouldRecord()
{
    // The flag is cleared on reading, so a second call for the same sample answers false.
    const bool answer = FOneShot;
    FOneShot = false;
    return answer;
}

void TCVMouseEvent::Capture(uint8_t sampleKind, int32_t x, int32_t y, float pressure, uint8_t button,
                            uint8_t modifiers, uint8_t tool)
{
    // Sample kinds 1 and 2 do not set the flag again, so they are not recorded even between press
    // and release.
    FOneShot = false;
    switch (sampleKind) {
    case 0:
        Action = maMove;
        FOneShot = FPending;
        break;
    case 1: Action = maSampleKind1; break;
    case 2: Action = maSampleKind2; break;
    case 3:
        Action = maRelease;
        // Takes FPending before it is cleared, so the release that ends a press is still recorded;
        // one without a press is not.
        FOneShot = FPending;
        FPending = false;
        break;
    case 4:
        Action = maPress;
        FPending = true;
        FOneShot = true;
        break;
    default: break;
    }
    X = x;
    Y = y;
    Pressure = pressure;
    // A button code above 2 leaves the previous button in place.
    if (button <= 2)
        Button = button;
    Modifiers = uint8_t(modifiers & 7);
    Tool = tool;
}

void TCVMouseEvent::Execute()
{
    // A record that names something this program does not have is dropped.
    static constexpr uint8_t sampleKinds[] = {4, 3, 0, 2, 1};
    // The Action test also keeps the index into the five sample kinds in range. NaN would pass
    // both pressure comparisons, hence isfinite.
    if (Action > 4 || !IsRecordedToolIndex(Tool) || !std::isfinite(Pressure) || Pressure < 0.0f ||
        Pressure > 1.0f)
        return;
    if (Tool != 255 && EventServices.SelectToolSilently)
        EventServices.SelectToolSilently(Tool);
    if (EventServices.ReplayInput)
        EventServices.ReplayInput(sampleKinds[Action], X, Y, uint8_t(Modifiers & 7), Button <= 2 ? Button : 0,
                                  Pressure);
}
