#pragma once

// Hands the shell's palette calls to the palette manager and the
// palette-window manager.
void InstallPaletteWiring();
