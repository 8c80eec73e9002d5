#pragma once
// The brush library in the program: its start-up step (the brush folders
// read, the default pencil selected), the start brushes built before the
// program runs, the settings cache saved at shut-down, and the two icon
// lists the brush pickers show.

struct TCVPresetImageList;

// The category icons (24 x 24) and the selected category's variant icons
// (32 x 32) of the brush library.
TCVPresetImageList& BrushTypePreviewList();
TCVPresetImageList& BrushVariantPreviewList();

// Fills the shell's brush-library seams.
void InstallBrushLibraryWiring();
