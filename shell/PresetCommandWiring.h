#pragma once

// Hands the preset and brush commands of the brushes and tools palettes what
// they need of the shell: the active document, the command bracket, the file
// dialogs, new document windows, the selected pixels of a layer and the
// replays of the edit-preset event.
void InstallPresetCommandWiring();
