#pragma once

class TCVPaletteManager;

// Creates the layer palette and registers it with the palette manager.
void CreateLayerPaletteFrame(TCVPaletteManager& manager);
// Forgets the program-wide reference to it.
void ClearLayerPaletteFrame();
// Hands the layer palette what it needs of the shell and the shell's layer
// calls to the palette.
void InstallLayerPaletteWiring();
