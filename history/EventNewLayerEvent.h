#pragma once
// A new layer or layer group made in the layer palette.

#include "history/EventGenericEvent.h"

#include <QString>

class TCVNewLayerEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 517;

    TCVNewLayerEvent() : TCVGenericEventObject(ekNewLayer) {}

    void WriteData(uint8_t* block) const override;
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    // Nothing without the layer palette; otherwise its new-layer replay.
    void Execute() override;

    // blendModeIndex: the mode's index in the layer palette's blend-mode list.
    void SetLayer(uint8_t kind, const QString& name, uint8_t opacity, int8_t blendModeIndex, uint32_t colorLabel);

    // 0 layer, 1 layer group. Another kind is written as 255, and 255 or any
    // other value reads back as 0.
    uint8_t LayerKind = 0;
    QString Name;
    uint8_t Opacity = 255;
    // The blend-mode list index; the list's first entry (0) is the normal
    // blend mode.
    int8_t BlendModeIndex = 0;
    // The colour-label value (label 0 has the value 0).
    uint32_t ColorLabel = 0;
};
