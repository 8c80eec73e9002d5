#pragma once
// A change of the layer stack made in the layer palette or the Layer menu
// (delete, duplicate, locks, activation, visibility, blend mode, order,
// opacity, impasto removal, groups, flatten, merges, rasterising, mirrors).

#include "history/EventGenericEvent.h"

// The tasks run from 1 to 18; other values read as 0 (nothing).
inline constexpr uint8_t kLayerTaskLast = 18;

class TCVLayerTaskEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 13;

    TCVLayerTaskEvent() : TCVGenericEventObject(ekLayerTask) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Nothing without the layer palette; otherwise its replay of the task.
    void Execute() override;

    void SetTask(uint8_t task, int32_t a1, int32_t a2, int32_t a3);

    uint8_t Task = 0;
    int32_t A1 = 0;
    int32_t A2 = 0;
    int32_t A3 = 0;
};
