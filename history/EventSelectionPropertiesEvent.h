#pragma once
// The name chosen in the selection-properties dialog for a saved selection.
//
// Recording: the selection palette calls RecordSelectionProperties when the
// dialog closed with OK. Replay: the selection palette's properties command
// runs; its dialog, while events play back, takes the name from
// PlayedSelectionPropertiesName() and answers OK without showing.

#include "history/EventGenericEvent.h"

#include <QString>

#include <optional>

class TCVSelectionPropertiesEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 510;

    TCVSelectionPropertiesEvent() : TCVGenericEventObject(ekSelectionProperties) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Nothing without the selection palette; otherwise its properties command.
    void Execute() override;

    QString Name;
};

// Records the name given to a saved selection.
void RecordSelectionProperties(const QString& name);
// The name of the selection-properties event being replayed; nothing when
// no such event is being replayed.
std::optional<QString> PlayedSelectionPropertiesName();
