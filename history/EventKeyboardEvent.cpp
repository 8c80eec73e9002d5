/*
 * Records a key press or release with the tool that received it, and replays it to that tool.
 * Capture turns its input into the record's codes, and Execute checks the tool and direction
 * again, since ReadData stores them as read.
 */
#include "history/EventKeyboardEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventMouseEvent.h"
#include "history/EventServices.h"

void TCVKeyboardEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Tool);
    writer.WriteValue(Direction);
    writer.WriteValue(Key);
    writer.WriteValue(Modifiers);
}

void TCVKeyboardEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto tool = reader.ReadValue<uint8_t>();
    const auto direction = reader.ReadValue<uint8_t>();
    const auto key = reader.ReadValue<uint16_t>();
    const auto modifiers = reader.ReadValue<uint8_t>();
    Tool = tool;
    Direction = direction;
    Key = key;
    Modifiers = modifiers;
}

void TCVKeyboardEvent::Capture(TCVKeyDirection direction, uint16_t key, uint8_t modifiers)
{
    const int32_t tool = EventServices.ActiveToolIndex ? EventServices.ActiveToolIndex() : -1;
    // Tool indices 0 to 17 are kept; anything else, also the -1 used when the hook is unset,
    // becomes 255.
    Tool = tool >= 0 && tool <= 17 ? uint8_t(tool) : uint8_t(255);
    switch (direction) {
    // The codes are one higher than the enum values because 0 in the record means no key.
    case TCVKeyDirection::KeyDown: Direction = 1; break;
    case TCVKeyDirection::KeyUp: Direction = 2; break;
    default: Direction = 0; break;
    }
    Key = key;
    // Keeps the three lowest bits: 13 becomes 5, which is Ctrl and Shift.
    Modifiers = uint8_t(modifiers & 7);
}

void TCVKeyboardEvent::Execute()
{
    if (!IsRecordedToolIndex(Tool) || Direction > 2)
        return;
    // The tool is selected before the key is sent, so that the key reaches it. Direction 0 selects
    // the tool but sends no key.
    if (Tool != 255 && EventServices.SelectToolSilently)
        EventServices.SelectToolSilently(Tool);
    if (Direction != 0 && EventServices.ReplayKey)
        EventServices.ReplayKey(Direction, Key, uint8_t(Modifiers & 7));
}
