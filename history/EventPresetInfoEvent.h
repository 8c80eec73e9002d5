#pragma once
// Names a preset (paper, captured tip, gradient, image stamp, custom shape)
// that the events following it rely on.

#include "history/EventGenericEvent.h"

#include <QString>

// Preset kinds of the preset events.
enum : uint8_t {
    pkNone = 0,
    pkPaper = 1,
    pkCapturedTip = 2,
    pkGradient = 3,
    pkImageStamp = 4,
    pkCustomShape = 5,
};

class TCVPresetInfoEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 5;

    TCVPresetInfoEvent() : TCVGenericEventObject(ekPresetInfo) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }

    // The kind (its high bit ignored; outside 1 to 5 it becomes 0) and the
    // id of the name (PresetId: the hash of the upper-cased name).
    void SetPresetName(uint8_t presetKind, const QString& name);
    void SetPreset(uint8_t presetKind, uint32_t id);
    void GetPreset(uint8_t& presetKind, uint32_t& id) const;

private:
    uint8_t FPresetKind = pkNone;
    uint32_t FPresetId = 0;
};
