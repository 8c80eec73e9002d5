#pragma once

// Connects the shell to the subsystems the program has: fills the shell's
// hooks (ShellSeams) with the tool manager, the input devices and the
// cursors, and hands the tools' popup menus over. The main window installs
// the lower subsystems' own hooks (tool host, active document window and
// context, available memory, error message) while it exists.

class TMainForm;
class TCVProgressBarManager;

// Fills the tool, cursor, device, session, document-file, progress and preset
// hooks of ShellSeams and of the lower subsystems. Hooks of subsystems the
// program does not have yet stay as they are.
void InstallShellWiring();

// Start-up step 16's second half: each tool gets its context menu of the
// main window.
void AssignToolPopupMenus(TMainForm* form);

// The progress manager reaches the document windows' status bars, the wait
// cursor and the screen cursor.
void WireProgressBarManager(TCVProgressBarManager& manager);
