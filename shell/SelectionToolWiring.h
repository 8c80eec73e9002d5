#pragma once

// Connects the shape selection, lasso and magic wand tools to the program:
// registers their classes, lets replayed records set their playback options
// and gives the polygon lasso the interface lock.
void InstallSelectionToolWiring();
