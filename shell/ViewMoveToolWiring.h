#pragma once

// Connects the move, hand, zoom, view-rotation and crop tools to the
// program: registers their classes and gives them the document window's
// repaint, palette, guide, zoom and rotation routines.
void InstallViewMoveToolWiring();

#include <QStringList>

// Disables (or enables again) the menus, the shortcuts, every palette but
// the kept ones and the zoom edit.
void LockMainInterface(bool locked, const QStringList& keptPalettes);
