#pragma once

// The tool options bar: what the tools, the brushes palette, the menus, the
// document windows and the event playback tell it, and what it asks of the
// session, the main window and the document windows.

void InstallToolPropertiesWiring();
