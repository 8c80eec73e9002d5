#pragma once
// The palettes that follow the active document's history, view and values:
// the history palette, the navigator and the info palette.

#include <functional>

struct TCVPaletteManagerHooks;

// The zoom tool's option to size the window to the image when it zooms; the
// navigator's zoom (bar, edit, buttons) follows it. Set by
// shell/CrossLinkWiring.cpp; empty means no resizing.
extern std::function<bool()> ZoomToolResizesWindow;

// Adds their frames to the manager's built-in frames.
void InstallDocumentPaletteHooks(TCVPaletteManagerHooks& hooks);
// Their hooks and the shell's seams that reach them.
void InstallDocumentPaletteWiring();
