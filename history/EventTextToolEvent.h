#pragma once
// A text layer as the text tool made or changed it: text entered at a
// point (mode 0) or a format change of the active text layer (mode 1).

#include "history/EventGenericEvent.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TCVLayer;

class TCVTextToolEvent : public TCVGenericEventObject
{
public:
    // The fixed part; each line adds a wide text of 255.
    static constexpr uint32_t FixedSize = 530;
    static constexpr uint32_t LineSize = 510;
    static constexpr int32_t ToolIndex = 9;

    TCVTextToolEvent() : TCVGenericEventObject(ekTextTool) {}

    void WriteData(uint8_t* block) const override;
    // Reads as many lines as the count says; a block too short for them
    // raises the stream error and changes nothing.
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override;
    // Mode 0 replays the click, mode 1 the format change; other modes nothing.
    void Execute() override;

    // Nothing unless the layer is a text layer.
    void CaptureTextLayer(bool atPoint, TCVLayer* layer);

    uint8_t Mode = 0;
    int32_t X = 0;
    int32_t Y = 0;
    QString FontName;
    int32_t FontSize = 0;
    uint8_t FontStyle = 0;
    uint8_t AntiAlias = 0;
    // Red, green, blue.
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    QStringList Lines;
};

// Puts the event into the text layer and renders it: the font when it is
// installed (otherwise "Tahoma"), size, style (0 to 3), anti-aliasing,
// colour and lines. Nothing unless the layer is a text layer.
void ApplyTextToolEvent(const TCVTextToolEvent& event, TCVLayer* layer);
