#pragma once
// The main window's image lists, answered by name to the palettes and
// dialogs that show pictures in their pickers.

#include <QString>

struct TCVPresetImageList;

// The five tip profiles as the brush engine builds their dabs, dark on white,
// in profile order.
TCVPresetImageList& BrushProfilePreviewList();
// A small picture for each input-controller source, in source order (none,
// pressure, random, direction, sequence, speed, increase, decrease).
TCVPresetImageList& BrushControllerPreviewList();

// "BrushTypePreviewList", "BrushVariantPreviewList",
// "BrushProfilePreviewList", "BrushControllerPreviewList" and the preset
// libraries' previews ("PaperPreviewList", "ImagestampPreviewList",
// "CapturedPreviewList", "GradientPreviewList", "CustomShapePreviewList";
// nullptr while that library does not exist); nullptr for any other name.
const TCVPresetImageList* MainFormImageList(const QString& name);

// Puts MainFormImageList in front of the tool options bar's image-list hook
// (the brushes palette and the brush editor ask MainFormImageList itself).
void InstallPreviewListWiring();
