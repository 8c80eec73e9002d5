#pragma once

// Block 1010 (the document's selection), block 1013 (its stored selections,
// through selection-channel handles) and block 1012 (its guide lines). A
// channel handle names its stored selection by document id and selection
// id, so one deleted or a window closed during the call is not found.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

struct TCVSelectionHolderItem;

CVPluginBlockHeader* BuildSelectionBlock();
CVPluginBlockHeader* BuildSelectionChannelBlock();
CVPluginBlockHeader* BuildGuidesBlock();

// The stored selection a channel handle stands for; nullptr when it is gone.
// The window's document id goes to documentId when given.
TCVSelectionHolderItem* PluginHandleStoredSelection(const void* handle, int32_t* documentId = nullptr);
