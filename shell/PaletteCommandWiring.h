#pragma once

struct TPaletteCommandServices;

// Gives a document-changing palette the session's flags, the main window's
// command bracket and error dialog, the wait cursor and the document
// window's modified bits, view and palette refreshes.
void WirePaletteCommandServices(TPaletteCommandServices& services);
