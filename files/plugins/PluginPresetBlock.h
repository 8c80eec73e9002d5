#pragma once

// Block 1014: the active item of the five preset libraries and their item
// counts, through PluginServices.ActivePreset and PresetCount.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildPresetBlock();
