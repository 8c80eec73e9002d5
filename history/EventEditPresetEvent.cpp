/*
 * Keeps a preset choice as one byte and replays it through a service; zero stands for no action.
 */
#include "history/EventEditPresetEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVEditPresetEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Action);
}

void TCVEditPresetEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    Action = reader.ReadValue<uint8_t>();
}

void TCVEditPresetEvent::SetAction(uint8_t preset)
{
    Action = preset <= 2 ? uint8_t(preset + 1) : uint8_t(0);
}

void TCVEditPresetEvent::Execute()
{
    // ReadData accepts any byte, so 0 and values above 3 are dropped here.
    if (Action >= 1 && Action <= 3 && EventServices.ReplayNewPreset)
        EventServices.ReplayNewPreset(Action);
}
