#pragma once
// A fill of a layer through Image > Fill, as older recordings hold it: the
// dialog's values without the colours. This program reads such records and
// writes the extended form (EventFillLayerExEvent).

#include "history/EventGenericEvent.h"

class TCVFillLayerEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 7;

    TCVFillLayerEvent() : TCVGenericEventObject(ekFillLayer) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The Fill command with the colours as they are; its dialog takes the
    // event's values.
    void Execute() override;

    // The layer the dialog fills.
    int32_t LayerIndex = 0;
    // The item index of the dialog's colour box.
    uint8_t FillSource = 0;
    uint8_t Opacity = 255;
    bool PreserveOpacity = false;

protected:
    explicit TCVFillLayerEvent(int32_t kind) : TCVGenericEventObject(kind) {}
    // The four dialog fields, shared with the extended record.
    struct TFields {
        int32_t LayerIndex;
        uint8_t FillSource;
        uint8_t Opacity;
        bool PreserveOpacity;
    };
    void WriteFields(class TCVEventDataWriter& writer) const;
    static TFields ReadFields(class TCVEventDataReader& reader);
    void SetFields(const TFields& fields);
};
