/*
 * Holds one layer-stack task with three integer arguments and hands the whole event to the replay
 * hook. The meaning of the arguments is left to that hook.
 */
#include "history/EventLayerTaskEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

namespace {

// Task 18 is kept, while 19 becomes 0, which Execute skips.
uint8_t NormalTask(uint8_t task)
{
    return task >= 1 && task <= kLayerTaskLast ? task : 0;
}

} // namespace

void TCVLayerTaskEvent::SetTask(uint8_t task, int32_t a1, int32_t a2, int32_t a3)
{
    Task = NormalTask(task);
    A1 = a1;
    A2 = a2;
    A3 = a3;
}

void TCVLayerTaskEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Task);
    writer.WriteValue(A1);
    writer.WriteValue(A2);
    writer.WriteValue(A3);
}

void TCVLayerTaskEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const uint8_t task = reader.ReadValue<uint8_t>();
    const int32_t a1 = reader.ReadValue<int32_t>();
    const int32_t a2 = reader.ReadValue<int32_t>();
    const int32_t a3 = reader.ReadValue<int32_t>();
    // Going through SetTask gives a stored task number the same range check as a captured one.
    SetTask(task, a1, a2, a3);
}

void TCVLayerTaskEvent::Execute()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    // Each hook is tested before use, and an unset palette hook counts as no palette.
    if (Task == 0 || !(s.LayerPaletteExists && s.LayerPaletteExists()) || !s.ReplayLayerTask)
        return;
    s.ReplayLayerTask(*this);
}
