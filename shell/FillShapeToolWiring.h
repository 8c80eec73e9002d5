#pragma once

// Connects the gradient, bucket fill and shape tools to the program:
// registers their classes and lets the replay of their recorded events set
// their playback options.
void InstallFillShapeToolWiring();
