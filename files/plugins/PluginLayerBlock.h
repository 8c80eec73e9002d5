#pragma once

// Block 1008: the layers of a document window and layer handles. A handle
// names its layer by document id and layer id, looked up on every call.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

class TCVLayer;

CVPluginBlockHeader* BuildLayerBlock();
// The layer a layer handle stands for (looked up by id); nullptr when gone.
// The window's document id goes to documentId when given.
TCVLayer* PluginHandleLayer(const void* handle, int32_t* documentId = nullptr);
