#pragma once

// Connects the move, hand, zoom, view-rotation and crop tools to the
// program: registers their classes and gives them the document window's
// repaint, palette, guide, zoom and rotation routines.
void InstallViewMoveToolWiring();
