#pragma once

// The colour dialog behind the colour manager's colour selection, and the
// colour-set palette's connections to the shell.
void InstallColorSetPaletteWiring();
