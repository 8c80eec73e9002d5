#pragma once

// Hands the brushes palette what it needs of the shell: the application
// state and the main window's image lists.
void InstallBrushPaletteWiring();
