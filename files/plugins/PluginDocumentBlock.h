#pragma once

// Block 1007 (the open document windows and document handles) and block
// 1011 (the file of the running loader or saver). A handle names its window
// by document id, so a window closed during the call is simply not found.

#include "files/plugins/PluginInterface.h"

#include <cstdint>

class TCVDocumentContext;
class TCVDocumentWindowAccess;

// Tags of the handle records the host collects.
enum : int32_t {
    kDocumentHandleTag = 1,
    kLayerHandleTag = 2,
    kDataAccessHandleTag = 3,
    kSelectionChannelHandleTag = 4,
    kPixelFetcherHandleTag = 5
};

CVPluginBlockHeader* BuildDocumentBlock();

// Whether the host makes a map of that size for a plug-in: each side from
// least to the largest document side, and memory for bytesPerPixel bytes a
// pixel (the memory guard may ask the user).
bool PluginNewSizeAllowed(int32_t width, int32_t height, int32_t least, int64_t bytesPerPixel);
CVPluginBlockHeader* BuildFileBlock();

// A collected document handle for the window; nullptr for none.
void* NewPluginDocumentHandle(TCVDocumentWindowAccess* window);
// The window a document handle stands for; nullptr when it is gone.
TCVDocumentWindowAccess* PluginHandleWindow(const void* handle);
TCVDocumentWindowAccess* FindPluginDocumentWindow(int32_t documentId);
TCVDocumentContext* PluginWindowContext(TCVDocumentWindowAccess* window);
