#pragma once
// Stores the configuration (brush, colours, active tool, active layer) that
// a played recording changes, and restores it afterwards. Nested pairs
// capture at the outermost store and restore at the outermost restore.

#include "foundation/ColorConversionLib.h"
#include "history/EventGenericEvent.h"

// Modes of the record.
enum : uint16_t {
    srNothing = 0,
    srStore = 1,
    srRestore = 2,
};

// What a store captures and a restore sets back.
enum : uint16_t {
    srfBrush = 1,
    srfColors = 2,
    srfTool = 4,
    srfLayer = 8,
    srfAll = 15,
};

class TCVConfStoreRestoreEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 4;

    TCVConfStoreRestoreEvent() : TCVGenericEventObject(ekStoreRestore) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;

    void SetMode(uint16_t mode, uint16_t flags);
    // The record's mode code; any value but store and restore reads as nothing.
    uint16_t GetModeCode() const { return FMode; }
    void SetModeCode(uint16_t code) { FMode = code == srStore || code == srRestore ? code : uint16_t(srNothing); }
    // Only bits 0 to 3 count.
    uint16_t GetFlags() const { return FFlags; }
    void SetFlags(uint16_t flags) { FFlags = uint16_t(flags & srfAll); }

    // When a store is still open (playback ends without its restore): the
    // outermost restore with the object's flags.
    void ApplyStoredConfiguration();

    int32_t Nesting() const { return FNesting; }
    const TRGBTriple& StoredForeground() const { return FForeground; }
    const TRGBTriple& StoredBackground() const { return FBackground; }
    uint8_t StoredTool() const { return FTool; }
    int32_t StoredLayer() const { return FLayer; }

private:
    void Capture();
    void Restore();

    uint16_t FMode = srNothing;
    uint16_t FFlags = 0;
    // Captured at the outermost store; never written.
    int32_t FNesting = 0;
    TRGBTriple FForeground {0, 0, 0};
    TRGBTriple FBackground {255, 255, 255};
    uint8_t FCloneColor = 0;
    uint8_t FTool = 0;
    int32_t FLayer = 0;
};
