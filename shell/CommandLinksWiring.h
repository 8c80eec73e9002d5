#pragma once

// The last links between the main window and the subsystems that own the
// work: the commands of the Edit, View and Help menus and of the shape and
// brush tools' context menus that had no handler,
// the colour manager's colour-selector plug-in runs, the active tool's idle
// answer for the document windows, and the preferences dialog's pages for
// plug-ins.

#include <cstdint>

class QWidget;
class TMainForm;

// Fills the shell's hooks named above; called by InstallShellWiring.
void InstallCommandLinksWiring();
// Connects the menu items named above; called when the main window builds
// its menus.
void ConnectCommandLinks(TMainForm* form);

// The colour manager's colour-selector plug-in: a run without a document
// (command 2, no event recording, nothing prepared); true when it succeeded.
bool RunColorSelectorPlugin(int32_t pluginIndex);

// Edit > Purge > All: after the warning question, the internal clipboard
// (when it holds content) and the active document's history are cleared.
void MenuPurgeAllClick(TMainForm* form);
// View > Impasto: the active view's relief display is switched.
void MenuShowHideImpastoClick(TMainForm* form);
// Help > online: the maker's web site in the desktop's browser; every
// failure is ignored.
void MenuCorvennaOnlineClick();

// The container of a preferences page (0 general, 1 painting, 2 tablet
// calibration, 3 file handling, 4 speed, 5 units, 6 guides and grid,
// 7 network, 8 language) of the open preferences dialog; nullptr while no
// dialog is open and for any other page.
QWidget* PreferencesPageContainer(int32_t page);
