#pragma once
// The miscellaneous image commands: applying a gradient to a layer,
// crop to the selection, the clipboard commands and Clone Image.

#include "history/EventGenericEvent.h"

enum TCVMiscTask : uint8_t {
    mtNone = 0,
    mtApplyGradient = 1,
    mtCrop = 2,
    mtCopy = 3,
    mtCut = 4,
    mtClear = 5,
    mtCopyMerged = 6,
    mtPaste = 7,
    mtCloneImage = 8,
};

class TCVMiscTaskEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 5;

    TCVMiscTaskEvent() : TCVGenericEventObject(ekMiscTask) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Nothing without the brush palette; otherwise the task's command.
    void Execute() override;

    // A task outside 1 to 8 is kept as 0.
    void SetTask(uint8_t task, int32_t argument);

    uint8_t Task = mtNone;
    // The layer index of task 1; 0 for the others.
    int32_t Argument = 0;
};
