#pragma once
// Per-dab resampling of brush tips: scaled by the working size and turned by
// the working angle, in 16.16 fixed point with inverse mapping, plus the plain
// scalers that fit masks and image-stamp frames into a target size.

#include <cstdint>

#include "paintcore/PaintCore_Types.h"

// Scales the dab mask by workingSize / baseSize and turns it by
// 360 - workingAngle, replacing it in place; nothing when the sizes are equal
// and the angle is 0. A working angle of 360 scales without turning.
// hardTip samples the nearest pixel (a binary mask stays binary), else bilinear.
void TransformDabMask(TCVTipBuffer& mask, int32_t baseSize, int32_t workingSize, int32_t workingAngle,
                      bool hardTip);

// Scales source by scale and turns it by 360 - angle into a new target (an
// angle of 360 scales without turning).
void RotateScaleMask(const TCVTipBuffer& source, float angle, bool nearest, TCVTipBuffer& target,
                     float scale);

// As TransformDabMask for a 4-byte image-stamp frame, turned by +workingAngle
// (an angle of 0 scales without turning); bilinear per channel unless hardTip.
void RotateStamp(TBrushDataHolder32& frame, int32_t baseSize, int32_t workingSize, int32_t workingAngle,
                 bool hardTip);

// Fit source into target's Width x Height (target is reallocated, zeroed):
// one factor for both axes taken from the heights, source centred, so a
// wider source is cut at the sides and a narrower one leaves empty borders.
void ScaleMaskBilinear(const TCVTipBuffer& source, TCVTipBuffer& target);
void ScaleMaskNearest(const TCVTipBuffer& source, TCVTipBuffer& target);
void ScaleStampBilinear(const TBrushDataHolder32& source, TBrushDataHolder32& target);
