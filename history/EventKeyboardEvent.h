#pragma once
// A key handed to a tool (the move tool's arrow keys, the selection tools').

#include "history/EventGenericEvent.h"

// The direction a tool captures; the record holds 1 for down and 2 for up.
enum class TCVKeyDirection : uint8_t {
    KeyDown = 0,
    KeyUp = 1,
};

class TCVKeyboardEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 5;

    TCVKeyboardEvent() : TCVGenericEventObject(ekKeyboard) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;

    // Takes the active tool index, the direction, the virtual key code and
    // the modifiers (1 Ctrl, 2 Alt, 4 Shift: ShiftToEventModifiers of the tools).
    void Capture(TCVKeyDirection direction, uint16_t key, uint8_t modifiers);

    uint8_t Tool = 255;
    uint8_t Direction = 0; // 1 key down, 2 key up, 0 nothing
    uint16_t Key = 0;
    uint8_t Modifiers = 0;
};
