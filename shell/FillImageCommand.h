#pragma once

// Image > Fill: the fill command of the dialogs' unit in the main window's
// command bracket, with the shell's services it calls.

class TMainForm;

// Fills the Fill dialog's shell services and runs the command in the bracket.
void MenuFillImageClick(TMainForm* form);
