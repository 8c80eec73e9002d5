/*
 * Moves the nine floats of a layer's transformation between the layer, a 36-byte record and
 * replay. CaptureLayer reads them from a layer and ApplyTransformToolEvent sets them on one; both
 * do nothing for a null layer. Execute hands the event to the replay hook when one is set.
 */
#include "history/EventTransformToolEvent.h"

#include "engine/FGE_Layers.h"
#include "history/EventDataAccess.h"
#include "history/ToolEventServices.h"

#include <array>

namespace {

// Gives ReadData the addresses of the fields in record order. The order has to match the list in
// WriteData: swapping two entries in just one of them would load, for example, SkewX into SkewY.
std::array<float*, 9> Fields(TCVTransformToolEvent& e)
{
    return {&e.ScaleX, &e.ScaleY, &e.Rotation, &e.SkewX, &e.SkewY, &e.TranslationX, &e.TranslationY, &e.PivotX,
            &e.PivotY};
}

} // namespace

void TCVTransformToolEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    for (float value : {ScaleX, ScaleY, Rotation, SkewX, SkewY, TranslationX, TranslationY, PivotX, PivotY})
        writer.WriteValue(value);
}

void TCVTransformToolEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    // The nine values are read before a field is written, so a read that throws cannot leave half
    // a transformation.
    std::array<float, 9> values {};
    for (float& value : values)
        value = reader.ReadValue<float>();
    const std::array<float*, 9> fields = Fields(*this);
    for (size_t i = 0; i < values.size(); ++i)
        *fields[i] = values[i];
}

void TCVTransformToolEvent::Execute()
{
    if (ToolEventServices.ReplayTransform)
        ToolEventServices.ReplayTransform(*this);
}

void TCVTransformToolEvent::CaptureLayer(const TFGETransformationLayer* layer)
{
    if (layer == nullptr)
        return;
    ScaleX = layer->Scale().x;
    ScaleY = layer->Scale().y;
    Rotation = layer->Rotation();
    SkewX = layer->Skew().x;
    SkewY = layer->Skew().y;
    TranslationX = layer->Translation().x;
    TranslationY = layer->Translation().y;
    PivotX = layer->Pivot().x;
    PivotY = layer->Pivot().y;
}

void ApplyTransformToolEvent(const TCVTransformToolEvent& event, TFGETransformationLayer* layer)
{
    if (layer == nullptr)
        return;
    layer->SetScale({event.ScaleX, event.ScaleY});
    layer->SetRotation(event.Rotation);
    layer->SetSkew({event.SkewX, event.SkewY});
    layer->SetTranslation({event.TranslationX, event.TranslationY});
    layer->SetPivot({event.PivotX, event.PivotY});
}
