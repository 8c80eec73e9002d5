#pragma once

// The layer palette's tables, shared by the palette and the layer dialogs:
// the blend-mode list, the colour labels, the opacity percent conversion and
// the data of the layer events the palette and the dialogs record.

#include "engine/FGE_Types.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// --- the blend-mode list and the colour labels --------------------------------

inline constexpr int32_t kBlendModeListCount = 17;
// The list index of a mode (0 for a mode the list does not show).
int32_t BlendModeToListIndex(TFGEBlendMode mode);
// The mode of a list index; bmBlend for an index without a row, bmRaw for -1.
TFGEBlendMode ListIndexToBlendMode(int32_t index);
// The captions of the 17 entries, translated.
QStringList BlendModeListCaptions();

// A colour label: flag byte (bits 0..7), red (8..15), green (16..23), blue (24..31).
inline constexpr int32_t kLayerColorLabelCount = 10;
uint32_t GetLayerColorLabel(int32_t index);
int32_t FindLayerColorLabel(uint32_t label);
uint32_t MakeLayerColorLabel(uint8_t flag, uint8_t red, uint8_t green, uint8_t blue);
// The label's colour as the class library packs it (red low).
inline uint32_t LayerColorLabelColor(uint32_t label) { return label >> 8; }
QStringList LayerColorLabelCaptions();

// Percent shown for a byte value and back (halves to even).
int32_t OpacityByteToPercent(uint32_t value);
uint8_t OpacityPercentToByte(int32_t percent);

// --- the events the palette records --------------------------------------------

struct TCVLayerTaskEventData {
    uint8_t Task = 0;
    int32_t A1 = 0;
    int32_t A2 = 0;
    int32_t A3 = 0;
    friend bool operator==(const TCVLayerTaskEventData&, const TCVLayerTaskEventData&) = default;
};

struct TCVNewLayerEventData {
    uint8_t Kind = 0; // 0 bitmap layer, 1 group
    QString Name;
    uint8_t Opacity = 0;
    // The blend-mode list index (BlendModeToListIndex), not the mode.
    int8_t BlendModeIndex = 0;
    uint32_t ColorLabel = 0;
    friend bool operator==(const TCVNewLayerEventData&, const TCVNewLayerEventData&) = default;
};

struct TCVLayerPropertiesEventData {
    QString Name;
    uint32_t ColorLabel = 0;
};
