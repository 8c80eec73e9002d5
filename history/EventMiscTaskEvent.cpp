/*
 * Stores an image command as a task code with an argument and replays it through the document
 * services. SetTask and ReadData both pass the code through NormalTask, so an unknown one becomes
 * mtNone and does nothing on replay.
 */
#include "history/EventMiscTaskEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"

namespace {

// Both ends are included: 1 and 8 stay, 9 becomes 0.
uint8_t NormalTask(uint8_t task)
{
    return task >= mtApplyGradient && task <= mtCloneImage ? task : uint8_t(mtNone);
}

} // namespace

void TCVMiscTaskEvent::SetTask(uint8_t task, int32_t argument)
{
    Task = NormalTask(task);
    Argument = argument;
}

void TCVMiscTaskEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Task);
    writer.WriteValue(Argument);
}

void TCVMiscTaskEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const uint8_t task = reader.ReadValue<uint8_t>();
    const int32_t argument = reader.ReadValue<int32_t>();
    Task = NormalTask(task);
    Argument = argument;
}

void TCVMiscTaskEvent::Execute()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    // Checked before the task is looked at, so even mtNone is logged as skipped when there is no
    // palette.
    if (!(s.BrushPaletteExists && s.BrushPaletteExists())) {
        LogSkippedEventRecord(QStringLiteral("misc task %1: there is no brush palette").arg(Task));
        return;
    }
    if (Task == mtApplyGradient) {
        if (s.ReplayApplyGradient)
            s.ReplayApplyGradient(Argument);
        else
            LogSkippedEventRecord(QStringLiteral("misc task 1: the brush palette cannot apply a gradient"));
    } else if (Task != mtNone && s.ReplayMiscCommand) {
        // Only the code goes along; Argument matters to mtApplyGradient alone.
        s.ReplayMiscCommand(Task);
    }
}
