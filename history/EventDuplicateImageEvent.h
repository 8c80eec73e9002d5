#pragma once
// A copy of the active document through Image > Duplicate. No command of
// this program records it; records read from files and documents replay.

#include "history/EventGenericEvent.h"

#include <QString>

class TCVDuplicateImageEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 511;

    TCVDuplicateImageEvent() : TCVGenericEventObject(ekDuplicateImage) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The Duplicate Image command; its dialog takes the name and the flag.
    void Execute() override;

    QString Name;
    bool Flatten = false;
};
