#pragma once

// File > Page Setup, Print Preview and Print: the main window's commands on
// the active document window, and the wiring of printing into the shell
// (the document windows' print settings, the interface lock, the wait and
// move cursors).

class TMainForm;
class TPaintForm;
struct TCVPrintDocument;

// Fills the print-settings hooks of the document windows and the services
// of printing.
void InstallPrintCommands();

// What printing needs of a document window.
TCVPrintDocument PrintDocumentOf(TPaintForm* window);

void MenuPageSetupClick(TMainForm* form);
void MenuPrintWithPreviewClick(TMainForm* form);
void MenuPrintClick(TMainForm* form);
