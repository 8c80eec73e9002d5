#pragma once

// Block 1009: data-access handles over pixel maps -- a layer's colour or
// relief bitmap, the layer's pixels as the run found them, a flattened copy
// of the image -- read and written by rows, columns and rectangles. Served:
// GetLayerData and GetImageData; the selection slots are NULL until the
// selection blocks exist.

#include "files/plugins/PluginInterface.h"

CVPluginBlockHeader* BuildDataAccessBlock();
