#pragma once
// The impasto lighting of a document: the light vector and the renderer's
// four coefficients.

#include "history/EventGenericEvent.h"

class TFGEImpasto;

class TCVImpastoEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 28;

    TCVImpastoEvent() : TCVGenericEventObject(ekImpasto) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The brush palette's impasto replay.
    void Execute() override;

    // Takes the light vector and coefficients of a document window's relief
    // renderer.
    void CaptureFromView(const TFGEImpasto* impasto);

    float Light[3] = {-0.5f, -0.5f, 1.0f};
    float Coefficients[4] = {0.01f, 0.5f, 0.5f, 5.0f};
};

// Puts the event's values into a relief renderer inside one update bracket.
// A record with a value that is not a finite number is not applied.
void ApplyImpastoEvent(const TCVImpastoEvent* event, TFGEImpasto* impasto);
