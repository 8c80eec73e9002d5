/*
 * Captures the current colours, tool and layer when an outermost store is executed and sets them
 * back at the matching restore. SetMode or ReadData prepares one step and Execute carries it out.
 * The nesting count and the captured values live in the object, so a store and its restore have to
 * run on the same instance.
 */
#include "history/EventStoreRestoreEvent.h"

#include "history/EventDataAccess.h"
#include "history/EventServices.h"

void TCVConfStoreRestoreEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(GetModeCode());
    writer.WriteValue(GetFlags());
}

void TCVConfStoreRestoreEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto mode = reader.ReadValue<uint16_t>();
    const auto flags = reader.ReadValue<uint16_t>();
    SetModeCode(mode);
    SetFlags(flags);
}

void TCVConfStoreRestoreEvent::SetMode(uint16_t mode, uint16_t flags)
{
    SetModeCode(mode);
    SetFlags(flags);
}

void TCVConfStoreRestoreEvent::Capture()
{
    if (FFlags & srfColors) {
        bool clone = false;
        if (EventServices.GetColors)
            EventServices.GetColors(FForeground, FBackground, clone);
        FCloneColor = clone ? 1 : 0;
    }
    if (FFlags & srfTool) {
        // 255 stands for no tool: without the hook, or with an index such as 18, FTool fails the
        // test in Restore and no tool is selected.
        const int32_t tool = EventServices.ActiveToolIndex ? EventServices.ActiveToolIndex() : -1;
        FTool = tool >= 0 && tool <= 17 ? uint8_t(tool) : uint8_t(255);
    }
    if (FFlags & srfLayer)
        FLayer = EventServices.GetActiveLayerIndex ? EventServices.GetActiveLayerIndex() : -1;
}

void TCVConfStoreRestoreEvent::Restore()
{
    if (EventServices.WaitForPaintCoreIdle)
        EventServices.WaitForPaintCoreIdle();
    // Nothing is captured for the brush; it is rebuilt through the hook instead.
    if ((FFlags & srfBrush) && EventServices.RebuildBrush)
        EventServices.RebuildBrush();
    if ((FFlags & srfColors) && EventServices.SetColorsSilently)
        EventServices.SetColorsSilently(FForeground, FBackground, FCloneColor != 0);
    if ((FFlags & srfTool) && FTool <= 17 && EventServices.SelectToolSilently)
        EventServices.SelectToolSilently(FTool);
    if ((FFlags & srfLayer) && FLayer >= 0 && EventServices.SetActiveLayerIndex)
        EventServices.SetActiveLayerIndex(FLayer);
}

void TCVConfStoreRestoreEvent::Execute()
{
    if (FMode == srStore) {
        // Store, store, restore, restore takes the count through 1, 2, 1, 0: Capture runs at the
        // first step and Restore at the last, where before is 1.
        if (FNesting == 0)
            Capture();
        ++FNesting;
    } else if (FMode == srRestore) {
        const int32_t before = FNesting;
        --FNesting;
        if (before == 1)
            Restore();
    }
    // One execution uses up the mode, so running the event again without a new mode does nothing.
    FMode = srNothing;
}

void TCVConfStoreRestoreEvent::ApplyStoredConfiguration()
{
    if (FNesting <= 0)
        return;
    // Cleared whatever the depth, so one call closes several open stores.
    FNesting = 0;
    Restore();
}
