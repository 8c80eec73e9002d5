/*
 * Stores the move tool's one option as a byte and sets it for playback.
 */
#include "history/EventMoveToolEvent.h"

#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

void TCVMoveToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(AutoSelect);
}

void TCVMoveToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    AutoSelect = reader.ReadValue<uint8_t>();
}

void TCVMoveToolEvent::Execute()
{
    // Any byte other than 1 counts as off, so a record holding 2 switches the option off.
    if (ToolEventServices.SetMoveToolPlaybackAutoSelect)
        ToolEventServices.SetMoveToolPlaybackAutoSelect(AutoSelect == 1);
}
