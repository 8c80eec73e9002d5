#pragma once
// The 8-bit mask builder behind every brush tip, and small tip helpers.

#include <cstdint>

#include "paintcore/PaintCore_Settings.h"
#include "paintcore/PaintCore_Types.h"

enum TCVTipShape : int32_t { tsRound = 0, tsSquare = 1, tsDiamond = 2 };

// Dab profiles by the settings' Profile code.
enum TCVTipProfile : int32_t {
    tpMedium = 0,
    tpDull = 1,
    tpLinear = 2,
    tpWatercolor = 3,
    tpOnePixelEdge = 4
};

// The profile value at the distance fraction x (0 centre, 1 rim); profiles
// outside the five known ones count as the medium profile.
float ProfileValue(int32_t profile, float x);

// Builds a (2 hx + 1) x (2 hy + 1) mask, 1 byte per pixel, into tip (old pixels
// freed). Size is clamped to 1..500 (and is at least 2), angle to 0..360,
// ratio to 1..100; edges do not change the mask. Hardness 100 (or above) gives
// a flat top.
void BuildBrushMask(TCVBrushTip& tip, int32_t shape, int32_t size, int32_t profile, int32_t angle,
                    int32_t ratio, int32_t hardness, int32_t edges);

// Defaults, with the circular category, the cover method and submethod 1
// (category and method 0 when the registry has no such key, or none is given).
void InitGeneratorSettings(TCVBrushSettings& settings, const TCVBrushRegistry* registry = nullptr);

// Width x height bytes from source, or zeroed when source is null; not ready.
void SetTipPixels(TCVBrushTip& tip, int32_t width, int32_t height, const uint8_t* source);
// No pixels, every size zero, not ready.
void ClearTip(TCVBrushTip& tip);
// BuildBrushMask with the settings' Look, Size, Profile, Angle, AngleRatio and Edges.
void BuildTipFromSettings(const TCVBrushSettings& settings, TCVBrushTip& tip, int32_t hardness);
// Copies source centred into target; what falls outside target is cut off,
// target pixels outside source keep their values.
void CopyTipCentred(const TCVBrushTip& source, TCVBrushTip& target);
