#pragma once

// Wires the brush variant editor, the preset manager and the preferences
// dialog to the main window and the palettes.
void InstallEditorDialogsWiring();
