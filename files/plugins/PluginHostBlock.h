#pragma once

// The small host blocks every kind of plug-in uses: block 1000 (host
// services: colours, cursor, the running filter's caption and stored
// parameters, progress, the colour selector, the host's name), block 1004
// (translation of a plug-in's German texts), block 1005 (memory) and block
// 1006 (the plug-in's own menu item).

#include "files/plugins/PluginInterface.h"

#include <cstdint>

CVPluginBlockHeader* BuildHostBlock();
CVPluginBlockHeader* BuildLanguageBlock();
CVPluginBlockHeader* BuildMemoryBlock();
CVPluginBlockHeader* BuildMenuItemBlock();

// The text GetFullName answers.
inline constexpr const char* kPluginHostFullName = "Corvenna Studio 2.04 [110702.7304]";

// The blocks handed out by block 1005 and not yet released (tests).
int64_t PluginMemoryBlockCount();
