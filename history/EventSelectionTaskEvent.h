#pragma once
// A change of the selection or the saved selections made in the selection
// palette, and the selection of a layer's content made in the layer palette.
//
// Recording: the palette calls RecordSelectionTask after the change was
// made. Replay: the record dispatches by task to the selection palette's
// routines in SelectionEventServices (history/DocumentEventServices.h) and,
// for task 13, to the layer palette; nothing unless both palettes exist.

#include "history/EventGenericEvent.h"

enum TCVSelectionTask : uint8_t {
    stNone = 0,
    stSaveSelection = 1,
    stSelectAll = 2,
    stSetActiveSelection = 3,  // a1: saved-selection index
    stDeleteSelection = 4,     // a1: saved-selection index
    stDeselect = 5,
    stInvertSelection = 6,
    stLoadSelection = 7,       // a1: saved-selection index
    stNewSelection = 8,
    stGrowSelection = 9,
    stFeatherSelection = 10,   // a2: radius
    stExpandSelection = 11,    // a2: amount
    stContractSelection = 12,  // a2: amount
    stSelectLayerContent = 13, // a1: layer index
};

class TCVSelectionTaskEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 9;

    TCVSelectionTaskEvent() : TCVGenericEventObject(ekSelectionTask) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;

    // A task outside 1 to 13 is kept as 0 (nothing).
    void SetTask(uint8_t task, int32_t a1, int32_t a2);

    uint8_t Task = stNone;
    int32_t A1 = 0;
    int32_t A2 = 0;
};

// Records a selection task of the active document (after the change).
void RecordSelectionTask(uint8_t task, int32_t a1 = 0, int32_t a2 = 0);
