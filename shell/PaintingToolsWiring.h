#pragma once

// Connects the eraser, the clone-stamp tool, the dropper and the
// perspective-grid tool to the program: registers their classes, gives the
// brush library the active tool's own brush, the tools the document windows'
// grids, the stamp tool its message, and the main window and the info
// palette the colour under a point and the clone source.
void InstallPaintingToolsWiring();
