#pragma once

// Block 1002: a plug-in's about box and its error messages.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildDialogBlock();
