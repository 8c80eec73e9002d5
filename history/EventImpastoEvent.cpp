/*
 * Moves seven lighting values between a relief renderer and a 28-byte record. CaptureFromView
 * fills the event from a renderer, and ApplyImpastoEvent puts its values into one; Execute only
 * calls the replay hook and hands it no values.
 */
#include "history/EventImpastoEvent.h"

#include "engine/FGE_Impasto.h"
#include "history/EventDataAccess.h"
#include "history/EventServices.h"

#include <algorithm>
#include <cmath>

void TCVImpastoEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    for (float value : Light)
        writer.WriteValue(value);
    for (float value : Coefficients)
        writer.WriteValue(value);
}

void TCVImpastoEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // The record is one row of floats, the three light values first and the four coefficients
    // after them, so it is split at position 3.
    float values[7];
    for (float& value : values)
        value = reader.ReadValue<float>();
    std::copy_n(values, 3, Light);
    std::copy_n(values + 3, 4, Coefficients);
}

void TCVImpastoEvent::Execute()
{
    if (EventServices.ReplayImpasto)
        EventServices.ReplayImpasto();
}

void TCVImpastoEvent::CaptureFromView(const TFGEImpasto* impasto)
{
    if (impasto == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        Light[i] = impasto->GetLight(i);
    for (int i = 0; i < 4; ++i)
        Coefficients[i] = impasto->GetCoefficient(i);
}

void ApplyImpastoEvent(const TCVImpastoEvent* event, TFGEImpasto* impasto)
{
    if (event == nullptr || impasto == nullptr)
        return;
    // Both arrays are checked before the update bracket opens, so one NaN or infinity leaves the
    // renderer untouched and no bracket half open.
    for (float value : event->Light)
        if (!std::isfinite(value))
            return;
    for (float value : event->Coefficients)
        if (!std::isfinite(value))
            return;
    impasto->BeginUpdate();
    for (int i = 0; i < 3; ++i)
        impasto->SetLight(i, event->Light[i]);
    for (int i = 0; i < 4; ++i)
        impasto->SetCoefficient(i, event->Coefficients[i]);
    impasto->EndUpdate();
    // The tables are rebuilt once, after all seven values are in place.
    impasto->RebuildTables();
}
