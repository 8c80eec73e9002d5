#pragma once

// Block 4008: resident plug-ins may replace the program's and the engine's
// fast routine pointers while they handle command 10 or 16. Every pointer a
// plug-in replaced is put back by RestorePluginHostRoutines before the
// libraries are freed.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildHostHookBlock();
void RestorePluginHostRoutines();
