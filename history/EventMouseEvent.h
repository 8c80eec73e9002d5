#pragma once
// The pointer event: one pointer sample handed to a tool, recorded only
// between a recorded press and its release.

#include "history/EventGenericEvent.h"

// Actions of the record.
enum : uint8_t {
    maPress = 0,
    maRelease = 1,
    maMove = 2,
    maSampleKind2 = 3,
    maSampleKind1 = 4,
};

class TCVMouseEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 16;

    TCVMouseEvent() : TCVGenericEventObject(ekMouse) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;
    // Answers the one-shot flag and clears it.
    bool ShouldRecord() override;

    // Takes a dispatched sample: sample kind (0 move, 3 release, 4 press, 1
    // and 2 the kinds no device produces), image point, pressure, and the
    // button (0 left, 1 middle, 2 right), modifiers (1 Ctrl, 2 Alt, 4 Shift)
    // and tool index (255: none) already in the record's codes.
    void Capture(uint8_t sampleKind, int32_t x, int32_t y, float pressure, uint8_t button, uint8_t modifiers,
                 uint8_t tool);

    uint8_t Action = maRelease;
    int32_t X = 0;
    int32_t Y = 0;
    float Pressure = 0.0f;
    uint8_t Button = 0;
    uint8_t Modifiers = 0;
    uint8_t Tool = 255;

    bool Pending() const { return FPending; }
    bool OneShot() const { return FOneShot; }

private:
    bool FPending = false;
    bool FOneShot = false;
};

// A tool index a record may name: 0..17, or 255 for "keep the current tool".
bool IsRecordedToolIndex(uint8_t tool);
