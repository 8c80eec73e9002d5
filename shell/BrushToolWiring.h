#pragma once

// Connects the brush tool to the program: registers its class, gives it the
// document windows as the brush engine sees them, and lets the brush engine
// refresh the view it paints in and the brush outline find the current tip.
void InstallBrushToolWiring();
