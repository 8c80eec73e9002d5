#pragma once

// Named palette layouts and custom palettes on the main window: the layout
// commands of the Window menu, the named-layout manager and what the custom
// palettes need of the main menu.

void InstallPaletteLayoutWiring();

// The named-layout manager with its menu items, made right after the palette
// manager (before its palettes), and freed with it.
void CreatePalettePresetManager();
void FreePalettePresetManager();
