#pragma once
// The brush settings and colours of a stroke. TCVBrushDataEvent is the older
// record (the first 76 bytes of the brush settings), which the program only
// reads; TCVBrushDataExEvent (EventBrushDataExEvent.h) is the one it writes.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"
#include "paintcore/PaintCore_Settings.h"

class TCVEventDataReader;
class TCVEventDataWriter;

// What both brush-data events carry and how they replay.
class TCVBrushDataEventBase : public TCVGenericEventObject
{
public:
    // Hands the brush to the playback data (only a record that went through
    // the validating read) and sets the colours with notifications off.
    void Execute() override;

    TCVBrushSettings Brush;
    TRGBTriple Foreground {0, 0, 0};
    TRGBTriple Background {255, 255, 255};
    uint8_t CloneColor = 0;

    // True once the brush record was checked against the paint core's
    // registry (or taken from the program's own brush).
    bool BrushValidated() const { return FValidated; }

protected:
    explicit TCVBrushDataEventBase(int32_t kind);
    // The brush decoded from an image of 84 bytes and validated when the
    // paint core's registry is there.
    void TakeBrushImage(const uint8_t (&image)[kBrushSettingsSize], TCVBrushSettings& brush, bool& validated) const;
    static void WriteColor(TCVEventDataWriter& writer, const TRGBTriple& colour);
    static TRGBTriple ReadColor(TCVEventDataReader& reader);

    bool FValidated = false;
};

class TCVBrushDataEvent : public TCVBrushDataEventBase
{
public:
    static constexpr uint32_t Size = 83;

    TCVBrushDataEvent() : TCVBrushDataEventBase(ekBrushData) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
};
