#pragma once

// The option page of the transform tool: the scale and skew values shown as
// percentages (value x 100), the rotation in whole degrees, and the apply and
// cancel buttons.

#include <cstdint>

class TToolPropertiesPaletteFrame;

// The value an edit of the page shows for a transform value of the kind
// (0 scale x, 1 scale y, 2 rotation, 3 skew x, 4 skew y) and the value an
// edit's number gives back; rounding is to the nearest, ties to even.
int32_t ShownTransformValue(int32_t kind, float value);
float TransformValueOfShown(int32_t kind, int32_t shown);

// Shows the transform tool's five values.
void UpdateTransformValues(TToolPropertiesPaletteFrame& frame);
void TransformApplyBtnClick(TToolPropertiesPaletteFrame& frame);
void TransformCancelBtnClick(TToolPropertiesPaletteFrame& frame);

// Registers the transform page (17).
void RegisterTransformToolOptionPage();
