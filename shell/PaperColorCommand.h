#pragma once

class TMainForm;

// The Image menu's paper-colour command on the active document: the
// paper-colour dialog, then the new colour under one undo step, recorded as a
// paper-colour event.
void SetPaperColorCommand();
// Connects the menu item to the command.
void ConnectPaperColorCommand(TMainForm* form);
// The dialogs' colour selection and playback, the paper-colour replay and
// the add-guide dialog of the New Guide command.
void InstallPaperColorWiring();
