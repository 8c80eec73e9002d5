#pragma once

struct TCVPaletteManagerHooks;

// The colour dialog behind the colour manager's colour selection, and the
// colour-set palette's connections to the shell.
void InstallColorSetPaletteWiring();
// Adds the colour-set palette to the frames the palette manager creates
// (after those of the hook's earlier owner) and to the references it clears.
void InstallColorSetPaletteHooks(TCVPaletteManagerHooks& hooks);
