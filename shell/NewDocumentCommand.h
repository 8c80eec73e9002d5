#pragma once

// File > New: the new image dialog, the size and memory checks and the new
// document window; and the wiring of the new-document size presets into the
// global managers and the start-up.

class TMainForm;

// Fills the managers' slot of the size presets, the start-up step that loads
// them, the main window's New command and the dialog's services of the shell.
void InstallNewDocumentCommand();

// The New command of the main window, in the command bracket.
void MenuNewClick(TMainForm* form);
