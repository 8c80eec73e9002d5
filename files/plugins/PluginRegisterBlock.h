#pragma once

// Block 1001 (registration) and block 1003 (colour selector): the operations
// through which libraries add their plug-ins to the list while registration
// is open, and the colour operations a colour-selector plug-in uses.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildRegistrationBlock();
CVPluginBlockHeader* BuildColorSelectorBlock();
