#pragma once
// The paint core in the program: the start-up step that creates it, the
// shut-down step that frees it, and what it reads of the program above it
// (the session and tool state, message dialogs, the keyboard-shortcut
// manager, the open documents, the colour and preset libraries).

// Fills the paint core's seams of the shell.
void InstallPaintCoreWiring();
