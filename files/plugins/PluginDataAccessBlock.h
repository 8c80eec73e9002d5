#pragma once

// Block 1009: data-access handles over pixel maps -- a layer's colour or
// relief bitmap, the layer's pixels as the run found them, a flattened copy
// of the image, the selection mask, a stored selection's mask -- read and
// written by rows, columns and rectangles.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

struct TTileManager;
class TCVLayer;

CVPluginBlockHeader* BuildDataAccessBlock();

// The map behind a data-access handle now, for the pixel fetcher.
struct TCVPluginMapRef
{
    TTileManager* Tiles = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Format = 0;  // the map format (1 gray, 2 RGB, 3 BGRA, 4 relief)
    int32_t Bpp = 0;
    bool ReadOnly = false;
    // The layer the pixels belong to (-1: none).
    int32_t DocumentId = -1;
    int32_t LayerId = -1;
};
// False for a handle the host did not make or whose map is gone.
bool PluginDataAccessMap(const void* handle, TCVPluginMapRef& map);
// Before the first write through a handle or fetcher: the layer (when there
// is one and the run has undo data) is recorded into the run's undo data,
// its relief or colour data by the map format; the change flags get the
// undo bit.
void PluginRecordLayerBeforeWrite(TCVLayer* layer, uint8_t mapFormat);
// The layer of a document by ids; nullptr when either is gone.
TCVLayer* PluginFindLayer(int32_t documentId, int32_t layerId);
