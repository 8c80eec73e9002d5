#pragma once

// Block 1008: the layers of a document window. Served: Get, GetActive and
// GetCount; of the layer handle GetName and GetStyle. The other slots are
// NULL until their operations exist.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

class TCVLayer;

CVPluginBlockHeader* BuildLayerBlock();
// The layer a layer handle stands for (looked up by id); nullptr when gone.
// The window's document id goes to documentId when given.
TCVLayer* PluginHandleLayer(const void* handle, int32_t* documentId = nullptr);
