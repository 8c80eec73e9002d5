#pragma once
// Brush import and export and the perspective-grid presets in the program:
// the messages of brush import (message boxes and the notification dialog), the
// perspective-grid preset manager among the process managers, its start-up
// load, and the grid values the document windows take from it and store back.

// Fills the brush-import services, the perspective-grid manager's slot and
// the shell's perspective-grid seams.
void InstallBrushImportWiring();
