/*
 * Holds a preset's kind and id and moves them through a five-byte block. SetPreset and ReadData
 * store the kind unchecked, so users of GetPreset must test its range themselves.
 */
#include "history/EventPresetInfoEvent.h"

#include "foundation/HashLib.h"
#include "history/EventDataAccess.h"

void TCVPresetInfoEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteValue(FPresetKind);
    writer.WriteValue(FPresetId);
}

void TCVPresetInfoEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const auto kind = reader.ReadValue<uint8_t>();
    const auto id = reader.ReadValue<uint32_t>();
    FPresetKind = kind;
    FPresetId = id;
}

void TCVPresetInfoEvent::SetPresetName(uint8_t presetKind, const QString& name)
{
    // 0x83 becomes 3, a gradient, while 6 becomes pkNone; the id is taken from the name in both
    // cases.
    const uint8_t kind = presetKind & 0x7F;
    FPresetKind = kind >= pkPaper && kind <= pkCustomShape ? kind : uint8_t(pkNone);
    FPresetId = PresetId(name);
}

void TCVPresetInfoEvent::SetPreset(uint8_t presetKind, uint32_t id)
{
    FPresetKind = presetKind;
    FPresetId = id;
}

void TCVPresetInfoEvent::GetPreset(uint8_t& presetKind, uint32_t& id) const
{
    presetKind = FPresetKind;
    id = FPresetId;
}
