#pragma once

// The options bar's gradient page follows the brushes palette's gradient
// picker: the kind button of the active gradient goes down with its glyph.

void InstallGradientPageWiring();
