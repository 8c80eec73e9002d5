#pragma once

class TCVPaletteManager;

// Creates the selection palette and registers it with the palette manager.
void CreateSelectionPaletteFrame(TCVPaletteManager& manager);
// Forgets the program-wide reference to it.
void ClearSelectionPaletteFrame();
// Hands the selection palette and the selection dialogs what they need of
// the shell, and the shell's selection calls (Select menu, attach, detach,
// document changes, the plug-ins' selection check) to the palette.
void InstallSelectionPaletteWiring();
