#pragma once
// The palettes that follow the active document's history, view and values:
// the history palette, the navigator and the info palette.

struct TCVPaletteManagerHooks;

// Adds their frames to the manager's built-in frames.
void InstallDocumentPaletteHooks(TCVPaletteManagerHooks& hooks);
// Their hooks and the shell's seams that reach them.
void InstallDocumentPaletteWiring();
