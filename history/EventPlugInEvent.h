#pragma once
// A plug-in run (a filter or another plug-in command on the active
// document) as older recordings hold it: the plug-in's id, the run profile
// and the parameter block the plug-in had stored for itself, without the
// colours. This program reads such records and writes the extended form
// (EventPlugInExEvent).
//
// The recorded parameter block is outside data: the plug-in gets it as its
// stored settings for the run and must check it like any stored block.

#include "history/EventGenericEvent.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TCVEventDataReader;
class TCVEventDataWriter;

// The largest parameter block a record carries; a count above it means none.
inline constexpr uint32_t kPlugInEventMaxParameters = 4095;

class TCVPlugInEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 4202;

    TCVPlugInEvent() : TCVGenericEventObject(ekPlugIn) {}

    void WriteData(uint8_t* block) const override;
    // A block of another size than the record's is refused ("Stream read
    // error") and the event stays as it was.
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Runs the plug-in again on the active document with the recorded
    // parameter block lent to it; its own block comes back afterwards.
    void Execute() override;

    // The object owns its parameter block: a size of 0 drops it, any other
    // size makes a zero-filled block of that size.
    void SetParameterBlock(uint32_t size);

    // At most 99 characters are written.
    QString Id;
    // The run profile (bits 0 to 8).
    uint32_t Profile = 0;
    std::optional<QByteArray> Parameters;

protected:
    explicit TCVPlugInEvent(int32_t kind) : TCVGenericEventObject(kind) {}
    void WriteParameters(TCVEventDataWriter& writer) const;
    // The count and the block; nothing for a count of 0 or above 4095.
    static std::optional<QByteArray> ReadParameters(TCVEventDataReader& reader);
    void CheckSize(uint32_t size) const;
    // Steps of the replay after the lookup: ran (true) or skipped.
    bool Replay(bool withColors);
    virtual void ApplyRecordedColors() {}
};
