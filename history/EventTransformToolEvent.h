#pragma once
// A free transformation as it was applied: the layer's scale, rotation,
// skew, translation and pivot.

#include "history/EventGenericEvent.h"

#include <cstdint>

class TFGETransformationLayer;

class TCVTransformToolEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 36;
    static constexpr int32_t ToolIndex = 16;

    TCVTransformToolEvent() : TCVGenericEventObject(ekTransformTool) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // The transform tool replays the transformation.
    void Execute() override;

    void CaptureLayer(const TFGETransformationLayer* layer);

    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float Rotation = 0.0f;
    float SkewX = 0.0f;
    float SkewY = 0.0f;
    float TranslationX = 0.0f;
    float TranslationY = 0.0f;
    float PivotX = 0.0f;
    float PivotY = 0.0f;
};

// Sets scale, rotation, skew, translation and pivot on the layer, in that order.
void ApplyTransformToolEvent(const TCVTransformToolEvent& event, TFGETransformationLayer* layer);
