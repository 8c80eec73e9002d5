#pragma once
// A move through the undo history: one step forward, one step back or a jump
// to a listed step.

#include "history/EventGenericEvent.h"

inline constexpr int32_t kUndoHistoryForward = 0;
inline constexpr int32_t kUndoHistoryBack = 1;
inline constexpr int32_t kUndoHistoryGoTo = 2;

class TCVUndoHistoryEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 8;

    TCVUndoHistoryEvent() : TCVGenericEventObject(ekUndoHistory) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The history palette's step with the recorded action and index.
    void Execute() override;

    void SetAction(int32_t action, int32_t index)
    {
        Action = action;
        Index = index;
    }

    int32_t Action = kUndoHistoryForward;
    // The target of a jump (action 2).
    int32_t Index = 0;
};
