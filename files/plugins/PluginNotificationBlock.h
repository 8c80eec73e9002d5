#pragma once

// Block 4003: a plug-in shows the program's message dialog with its own
// caption, icon, message lines and check box. The dialog itself comes from
// the dialogs through PluginServices.CreateNotificationDialog; a dialog made
// for a plug-in is freed when the outermost plug-in call returns.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildNotificationDialogBlock();
