/*
 * Records selection changes as a task number with two operands and replays them by calling the
 * matching palette hook. Recording and reading both go through SetTask, so an unknown number is
 * already 0 when Execute dispatches on it.
 */
#include "history/EventSelectionTaskEvent.h"

#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"
#include "history/EventManager.h"

namespace {

uint8_t NormalTask(uint8_t task)
{
    // 13 is kept, 14 becomes stNone.
    return task >= stSaveSelection && task <= stSelectLayerContent ? task : uint8_t(stNone);
}

template <class F, class... Args>
void Call(const F& hook, Args... args)
{
    // An unset hook is skipped, so a task whose routine is not wired does nothing.
    if (hook)
        hook(args...);
}

} // namespace

void TCVSelectionTaskEvent::SetTask(uint8_t task, int32_t a1, int32_t a2)
{
    Task = NormalTask(task);
    A1 = a1;
    A2 = a2;
}

void TCVSelectionTaskEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(Task);
    writer.WriteValue(A1);
    writer.WriteValue(A2);
}

void TCVSelectionTaskEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const uint8_t task = reader.ReadValue<uint8_t>();
    const int32_t a1 = reader.ReadValue<int32_t>();
    const int32_t a2 = reader.ReadValue<int32_t>();
    SetTask(task, a1, a2);
}

void TCVSelectionTaskEvent::Execute()
{
    const TCVSelectionEventServices& s = SelectionEventServices;
    const TCVDocumentEventServices& d = DocumentEventServices;
    // Each hook is tested before it is called. Both palettes are required even though a task uses
    // just one of them.
    if (!(s.SelectionPaletteExists && s.SelectionPaletteExists()) ||
        !(d.LayerPaletteExists && d.LayerPaletteExists())) {
        // Task 0 would do nothing anyway, so its skipping is not logged.
        if (Task != stNone)
            LogSkippedEventRecord(QStringLiteral("selection task %1: the selection or layer palette is missing").arg(Task));
        return;
    }
    // At most one operand reaches a hook: task 10 with A1 = 3 and A2 = 5 feathers by 5 and ignores
    // the 3.
    switch (Task) {
    case stSaveSelection: Call(s.ReplaySaveSelection); break;
    case stSelectAll: Call(s.ReplaySelectAll); break;
    case stSetActiveSelection: Call(s.ReplaySetActiveSelection, A1); break;
    case stDeleteSelection: Call(s.ReplayDeleteSelection, A1); break;
    case stDeselect: Call(s.ReplayDeselect); break;
    case stInvertSelection: Call(s.ReplayInvertSelection); break;
    case stLoadSelection: Call(s.ReplayLoadSelection, A1); break;
    case stNewSelection: Call(s.ReplayNewSelection); break;
    case stGrowSelection: Call(s.ReplayGrowSelection); break;
    case stFeatherSelection: Call(s.ReplayFeatherSelection, A2); break;
    case stExpandSelection: Call(s.ReplayExpandSelection, A2); break;
    case stContractSelection: Call(s.ReplayContractSelection, A2); break;
    case stSelectLayerContent: Call(d.ReplaySelectLayerContent, A1); break;
    default: break;
    }
}

void RecordSelectionTask(uint8_t task, int32_t a1, int32_t a2)
{
    TCVSelectionTaskEvent event;
    // An out-of-range task is still recorded, as task 0.
    event.SetTask(task, a1, a2);
    RecordEvent(&event);
}
