#pragma once

// Connects the plug-in host to the shell: the string ring and the plug-in
// manager among the application managers, the start-up step that loads the
// plug-ins, the shut-down that unloads them, and the host's messages.

class TMainForm;

void InstallPluginWiring();

// The main window's plug-in step: registration opened, host blocks built
// (a failure ends the program with error 21), plug-ins loaded, registration
// closed. Raises when loading fails (the start-up step shows error 20).
void InitPluginHost(TMainForm* form);

// The plug-in menus of the main window: the menu creator bound to its main
// menu, the window's resolver of menu paths to click handlers, and the host
// block's window id.
void InstallPluginMenus(TMainForm* form);
