/*
 * Stores an undo history step as two 32-bit numbers, action then index, and passes both unchanged
 * to the replay hook if one is set. ReadData reads both before it assigns either.
 */
#include "history/EventUndoHistoryEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVUndoHistoryEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Action);
    writer.WriteValue(Index);
}

void TCVUndoHistoryEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const int32_t action = reader.ReadValue<int32_t>();
    const int32_t index = reader.ReadValue<int32_t>();
    Action = action;
    Index = index;
}

void TCVUndoHistoryEvent::Execute()
{
    if (EventServices.ReplayUndoHistory)
        EventServices.ReplayUndoHistory(Action, Index);
}
