/*
 * Holds the fixed tables behind the layer palette's lists and converts between stored values and
 * what the lists show. Blend modes and colour labels are looked up by scanning small constant
 * tables, and a value without an entry falls back to a default or to -1. The caption lists are
 * matched to the tables by position alone, so a table and its captions must change together.
 * Nothing here keeps state between calls.
 */
#include "CVControls/CVLayerPaletteTables.h"

#include "foundation/LanguageManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct TBlendRow {
    TFGEBlendMode Mode;
    int32_t ListIndex;
};

// Searched in row order; bmBlendPreMult has no row.
constexpr TBlendRow BlendRows[] = {
    {bmRaw, -1},          {bmBlend, 0},         {bmMultiply, 2},     {bmDarken, 1},       {bmColorBurn, 7},
    {bmLinearBurn, -1},   {bmLighten, 3},       {bmScreen, 4},       {bmColorDodge, 9},   {bmLinearDodge, -1},
    {bmOverlay, -1},      {bmSoftLight, 11},    {bmHardLight, 10},   {bmVividLight, -1},  {bmLinearLight, -1},
    {bmPinLight, -1},     {bmHardMix, -1},      {bmDifference, 5},   {bmExclusion, 6},    {bmAdditive, -1},
    {bmReflect, -1},      {bmGlow, -1},         {bmHeat, -1},        {bmFreeze, -1},      {bmAverage, 16},
    {bmBrightLight, -1},  {bmNegation, -1},     {bmSubstractive, 8}, {bmColor, 12},       {bmHue, 13},
    {bmSaturation, 14},   {bmLuminance, 15},    {bmCustom, -1},
};
static_assert(std::size(BlendRows) == 33);

struct TLabelRow {
    uint8_t Flag, Red, Green, Blue;
};

// The position is the label index, and LayerColorLabelCaptions names the same positions. Row 9
// carries the flag with a black colour, so it packs to 1 and stays distinct from row 0, which
// packs to 0.
constexpr TLabelRow LabelRows[kLayerColorLabelCount] = {
    {0, 0, 0, 0},       {1, 74, 132, 255}, {1, 255, 74, 74},  {1, 74, 255, 74},   {1, 74, 74, 255},
    {1, 255, 255, 74},  {1, 255, 74, 255}, {1, 74, 255, 255}, {1, 230, 230, 230}, {1, 0, 0, 0},
};

} // namespace

int32_t BlendModeToListIndex(TFGEBlendMode mode)
{
    for (const TBlendRow& row : BlendRows) {
        if (row.Mode == mode)
            return row.ListIndex < 0 ? 0 : row.ListIndex;
    }
    return 0;
}

// Not a full inverse of BlendModeToListIndex: bmOverlay gives 0, and 0 gives bmBlend. For -1 the
// first row that has it wins, which makes the row order matter.
TFGEBlendMode ListIndexToBlendMode(int32_t index)
{
    for (const TBlendRow& row : BlendRows) {
        if (row.ListIndex == index)
            return row.Mode;
    }
    return bmBlend;
}

QStringList BlendModeListCaptions()
{
    static const char* const names[kBlendModeListCount] = {
        "Normal",         "Abdunkeln",     "Multiplizieren", "Aufhellen",    "Negativ multiplizieren",
        "Differenz",      "Ausschluss",    "Farbig nachbelichten", "Subtrahieren", "Farbig abwedeln",
        "Hartes Licht",   "Weiches Licht", "Farbe",          "Farbton",      "Sättigung",
        "Luminanz",       "Durchschnitt",
    };
    QStringList captions;
    for (const char* name : names)
        captions << TranslateText(QString::fromUtf8(name));
    return captions;
}

uint32_t MakeLayerColorLabel(uint8_t flag, uint8_t red, uint8_t green, uint8_t blue)
{
    // Each byte is widened before the shift. Label 1 (1, 74, 132, 255) becomes 0xFF844A01.
    return uint32_t(flag) | uint32_t(red) << 8 | uint32_t(green) << 16 | uint32_t(blue) << 24;
}

uint32_t GetLayerColorLabel(int32_t index)
{
    // An index outside the table reads row 0, so the result is 0 rather than a read past the end.
    const TLabelRow& row = LabelRows[index >= 0 && index < kLayerColorLabelCount ? index : 0];
    return MakeLayerColorLabel(row.Flag, row.Red, row.Green, row.Blue);
}

// Compares whole packed values, flag included; a colour that is not in the table gives -1.
int32_t FindLayerColorLabel(uint32_t label)
{
    for (int32_t i = 0; i < kLayerColorLabelCount; ++i) {
        if (GetLayerColorLabel(i) == label)
            return i;
    }
    return -1;
}

QStringList LayerColorLabelCaptions()
{
    static const char* const names[kLayerColorLabelCount] = {
        "Keine", "Blau", "Rot", "Grün", "Violett", "Gelb", "Magenta", "Türkis", "Grau", "Eigene Farbe...",
    };
    QStringList captions;
    for (const char* name : names)
        captions << TranslateText(QString::fromUtf8(name));
    return captions;
}

int32_t OpacityByteToPercent(uint32_t value)
{
    // There is no upper limit here: 255 gives 100, but 510 would give 200. Several bytes share a
    // percent, as 2 and 3 both give 1.
    return int32_t(std::nearbyint((long double)value / 2.55L));
}

uint8_t OpacityPercentToByte(int32_t percent)
{
    // Clamped before narrowing, since 120 percent makes 306, which would wrap to 50 in a byte.
    // Whole percents from 0 to 100 survive the trip to a byte and back.
    return uint8_t(std::clamp<long>(std::lrint((long double)percent * 2.55L), 0, 255));
}
