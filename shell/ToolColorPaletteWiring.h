#pragma once

// The tools and colour palettes: their frames in the palette manager, the
// tool palette's layout and button sync, and what the two palettes ask of
// the session and the info palette.

struct TCVPaletteManagerHooks;

// Adds the two frames to the manager's frame creation (after what was there)
// and sets the tool palette's layout hook.
void InstallToolColorPaletteHooks(TCVPaletteManagerHooks& hooks);
void InstallToolColorPaletteWiring();
