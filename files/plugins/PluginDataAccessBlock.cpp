/*
 * Gives plug-ins access to the pixels of layers, selection masks and composed images through
 * opaque handles. A getter checks its source, describes it in a TCVPluginDataAccess, and
 * NewAccessHandle leaves that with the manager's object collector and returns a record carrying
 * the handle's operations. Each later call goes from the handle through AccessOf to MapOf, which
 * finds the current pixel map again. Row, column and area calls all end in Transfer, which checks
 * the rectangle and has undo data recorded before a handle's first write. PluginDataAccessMap
 * offers the same lookup to other code of the program.
 */
#include "files/plugins/PluginDataAccessBlock.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginLayerBlock.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "engine/FGE_Selection.h"
#include "files/plugins/PluginSelectionBlock.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoItem.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"

#include <algorithm>

namespace {

// What a handle reaches: a layer's bitmap, the selection mask or a stored
// selection's mask (each looked up again on every call), a snapshot's tiles
// or a bitmap of its own.
struct TCVPluginDataAccess
{
    // Set for snapshots and composed images; Transfer then refuses to write.
    uint8_t ReadOnly = 0;
    // Cleared by SnapshotBeforeWrite, so a handle records its undo data once and not on each row
    // it writes.
    uint8_t SnapshotPending = 1;
    // An id of -1 means not used. MapOf tests LayerId, then SelectionMask, then ChannelId, and
    // falls back to Own or Tiles, so a getter sets just one of these sources.
    int32_t DocumentId = -1;
    int32_t LayerId = -1;
    uint8_t Which = 0;  // 0 colour, 2 relief
    bool SelectionMask = false;  // the document's selection mask
    int32_t ChannelId = -1;      // a stored selection's mask
    TTileManager* Tiles = nullptr;  // snapshot tiles (held by the run's undo item)
    // Size and format belong to Tiles; where there is a bitmap, MapOf asks the bitmap instead.
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Format = 0;
    std::unique_ptr<TFGEBitmap> Own;
};

// The pixel map as found for a single call. Its pointers are borrowed and must not be kept, since
// the layer or selection may be gone by the next call. Layer stays null unless the handle refers
// to a live layer.
struct TMap
{
    TTileManager* Tiles = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Format = 0;
    int32_t Bpp = 0;
    TCVLayer* Layer = nullptr;
};

template<class F>
CVPluginRoutine Routine(F* f)
{
    // The table stores one pointer type for operations of different signatures; a caller has to
    // cast back to the exact signature before calling.
    return reinterpret_cast<CVPluginRoutine>(f);
}

int32_t BytesPerPixelOf(uint8_t format)
{
    switch (format) {
    case pfGray: return 1;
    case pfRGB: return 3;
    case pfRGBA: return 4;
    case pfRelief: return 3;
    // A result of 0 makes MapOf reject a map of an unknown format.
    default: return 0;
    }
}

TCVPluginDataAccess* AccessOf(const void* handle)
{
    // The pointer comes from a plug-in, so Object is read only after the collector confirms that
    // it holds this block under the data access tag. Otherwise the result is nullptr, which MapOf
    // turns into false.
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle),
                                                        kDataAccessHandleTag))
        return nullptr;
    return static_cast<TCVPluginDataAccess*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
}

// The map behind the handle now; false when it is gone or holds no pixels.
bool MapOf(TCVPluginDataAccess* access, TMap& map)
{
    if (access == nullptr)
        return false;
    TFGEBitmap* bitmap = access->Own.get();
    if (access->LayerId >= 0) {
        // Looked up by id each time, so a layer deleted since the handle was made ends the call
        // with false instead of leaving a dangling pointer.
        map.Layer = PluginFindLayer(access->DocumentId, access->LayerId);
        if (map.Layer == nullptr)
            return false;
        bitmap = access->Which == 2 ? map.Layer->ReliefBitmap() : map.Layer->Bitmap();
    } else if (access->SelectionMask) {
        TCVDocumentContext* context = PluginWindowContext(FindPluginDocumentWindow(access->DocumentId));
        // The handle stops working while the document has no selection and works again when there
        // is one, because it names the document and not a particular mask.
        if (context == nullptr || context->Selection == nullptr || !context->Selection->HasSelection())
            return false;
        bitmap = context->Selection->Mask();
    } else if (access->ChannelId >= 0) {
        TCVDocumentWindowAccess* window = FindPluginDocumentWindow(access->DocumentId);
        TCVSelectionHolderItem* item = window != nullptr ? FindStoredSelectionById(window, access->ChannelId) : nullptr;
        if (item == nullptr || item->Mask == nullptr)
            return false;
        bitmap = item->Mask.get();
    }
    // Reached with neither when, for instance, a layer has no relief bitmap.
    if (bitmap == nullptr && access->Tiles == nullptr)
        return false;
    if (bitmap != nullptr) {
        map.Tiles = bitmap->TileManager();
        map.Width = bitmap->Width();
        map.Height = bitmap->Height();
        map.Format = bitmap->Format();
    } else {
        map.Tiles = access->Tiles;
        map.Width = access->Width;
        map.Height = access->Height;
        map.Format = access->Format;
    }
    map.Bpp = BytesPerPixelOf(map.Format);
    // After true, callers can rely on a positive width, height and pixel size, which Transfer
    // needs for its stride.
    return map.Tiles != nullptr && map.Width > 0 && map.Height > 0 && map.Bpp > 0;
}

// Declared ahead because the getters need it, while its body needs the addresses of the operations
// defined after them.
void* NewAccessHandle(std::unique_ptr<TCVPluginDataAccess> access);

void* GetLayerData(const void* layerHandle, int32_t which)
{
    return GuardedPluginCall("Plugin_DataAccess_GetLayerData", static_cast<void*>(nullptr), [&]() -> void* {
        int32_t documentId = -1;
        TCVLayer* layer = PluginHandleLayer(layerHandle, &documentId);
        // Values 0 and 2 select the live colour and relief pixels, 1 and 3 the same two as they
        // were when the run began. Groups are refused for all four.
        if (layer == nullptr || layer->Kind() == kLayerKindGroup || which < 0 || which > 3)
            return nullptr;
        auto access = std::make_unique<TCVPluginDataAccess>();
        // The undo data numbers its maps differently: 0 for colour, 1 for relief. So which 1 gives
        // 0 and which 3 gives 1.
        const uint8_t data = uint8_t(which >= 2 ? 1 : 0);
        if (which == 0 || which == 2) {
            TFGEBitmap* bitmap = which == 2 ? layer->ReliefBitmap() : layer->Bitmap();
            if (bitmap == nullptr || bitmap->IsEmpty())
                return nullptr;
            // Stores ids and not the bitmap, so that MapOf can notice when the layer has gone.
            // LayerId also marks the handle as a live one; the snapshot branch below leaves it at
            // -1.
            access->DocumentId = documentId;
            access->LayerId = layer->Id();
            access->Which = uint8_t(which);
            return NewAccessHandle(std::move(access));
        }
        // The pixels the layer had when the run began, from the run's undo data.
        TCVPluginUndoItem* undo = PluginManager->UndoItem();
        if (undo == nullptr)
            return nullptr;
        auto* facet = undo->UndoItem->Facet<TCVUndoRedoBitmapLayerData>();
        int32_t index = facet->IndexOfKey(BitmapLayerDataKey(layer->Id(), data));
        // An earlier write through a handle has already recorded the layer. Without an entry it is
        // added now, before such a write can change the pixels, and the lookup is repeated to get
        // its index.
        if (index < 0) {
            facet->AddLayer(layer, data);
            index = facet->IndexOfKey(BitmapLayerDataKey(layer->Id(), data));
        }
        const TCVUndoBitmapLayerData* snapshot = facet->GetEntry(index);
        if (snapshot == nullptr || snapshot->Tiles == nullptr)
            return nullptr;
        // These tiles are the undo data itself; writing to them would change what undo brings
        // back.
        access->ReadOnly = 1;
        access->Tiles = snapshot->Tiles.get();
        access->Width = snapshot->Width;
        access->Height = snapshot->Height;
        access->Format = snapshot->Format;
        return NewAccessHandle(std::move(access));
    });
}

void* GetImageData(const void* document, int32_t flags)
{
    return GuardedPluginCall("Plugin_DataAccess_GetImageData", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        TFGEDocument* doc = context != nullptr ? context->Document : nullptr;
        // The size is tested before the bitmap is allocated; a refused size gives nullptr.
        if (doc == nullptr || !PluginNewSizeAllowed(doc->Width(), doc->Height(), 1, 4))
            return nullptr;
        auto bitmap = std::make_unique<TFGEBitmap>();
        // Bit 1 asks for transparency and bit 0 for the view's composite. Flags 3 thus gives RGBA
        // from the view, flags 0 gives RGB over the paper colour, composed afresh.
        const bool transparent = (flags & 2) != 0;
        bitmap->SetSize(doc->Width(), doc->Height(), transparent ? pfRGBA : pfRGB);
        if (transparent) {
            bitmap->FillRGBA(0);
        } else {
            const TCVPaperColor paper = window->PaperColor();
            // Packs the paper colour as 0xRRGGBB: red 255, green 128, blue 0 become 0xFF8000.
            bitmap->FillRGB((uint32_t(paper.Red) << 16) | (uint32_t(paper.Green) << 8) | paper.Blue);
        }
        // Without bit 0 the layers are composed afresh: the view's projection
        // may not show what a running plug-in has just written.
        RenderImageToBitmap(context, bitmap.get(), (flags & 1) ? kRenderViewComposite : kRenderAlwaysFresh);
        auto access = std::make_unique<TCVPluginDataAccess>();
        // The handle owns this bitmap, a picture of the moment of the call: later changes to the
        // document do not appear in it.
        access->ReadOnly = 1;
        access->Own = std::move(bitmap);
        return NewAccessHandle(std::move(access));
    });
}

void* GetSelectionData(const void* document)
{
    return GuardedPluginCall("Plugin_DataAccess_GetSelectionData", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr || context->Selection == nullptr || !context->Selection->HasSelection())
            return nullptr;
        auto access = std::make_unique<TCVPluginDataAccess>();
        // Only the document is remembered. If the selection is dropped later, MapOf fails and the
        // transfers return -2.
        access->DocumentId = window->DocumentId();
        access->SelectionMask = true;
        return NewAccessHandle(std::move(access));
    });
}

void* GetSelectionChannelData(const void* channel)
{
    return GuardedPluginCall("Plugin_DataAccess_GetSelectionChannelData", static_cast<void*>(nullptr),
                             [&]() -> void* {
                                 int32_t documentId = -1;
                                 TCVSelectionHolderItem* item = PluginHandleStoredSelection(channel, &documentId);
                                 if (item == nullptr || item->Mask == nullptr || item->Mask->IsEmpty())
                                     return nullptr;
                                 auto access = std::make_unique<TCVPluginDataAccess>();
                                 access->DocumentId = documentId;
                                 // The stored selection is found again by this id on later calls,
                                 // so deleting it makes the handle fail rather than point at a
                                 // freed mask.
                                 access->ChannelId = item->Id;
                                 return NewAccessHandle(std::move(access));
                             });
}

void GetSize(CVPluginSize* result, const void* handle)
{
    // The result is set to 0 by 0 before the lookup, so a handle without a map reports an empty
    // size and not whatever the caller's memory held.
    if (result == nullptr)
        return;
    *result = {0, 0};
    GuardedPluginCall("Plugin_DataAccess_GetSize", 0, [&] {
        TMap map;
        if (MapOf(AccessOf(handle), map))
            *result = {map.Width, map.Height};
        return 0;
    });
}

int32_t GetColorFormat(const void* handle)
{
    return GuardedPluginCall("Plugin_DataAccess_GetColorFormat", int32_t(-1), [&] {
        TMap map;
        if (!MapOf(AccessOf(handle), map))
            return int32_t(-2);
        // Plug-ins see format numbers one below the internal ones; negative results are errors, -2
        // meaning that there is no map behind the handle.
        return map.Format >= pfGray && map.Format <= pfRelief ? int32_t(map.Format - 1) : int32_t(-4);
    });
}

int32_t GetBpp(const void* handle)
{
    return GuardedPluginCall("Plugin_DataAccess_GetBpp", int32_t(-1), [&] {
        TMap map;
        return MapOf(AccessOf(handle), map) ? map.Bpp : int32_t(-2);
    });
}

// Records the layer into the run's undo data before the first write.
void SnapshotBeforeWrite(TCVPluginDataAccess& access, const TMap& map)
{
    if (!access.SnapshotPending)
        return;
    // A plug-in that writes into the selection mask changes the selection:
    // its state before goes into the run's undo data as well.
    if (TCVPluginUndoItem* undo = PluginManager->UndoItem(); undo != nullptr && access.SelectionMask) {
        auto* selection = undo->UndoItem->Facet<TCVUndoRedoFGESelectionData>();
        // Captured only while the facet is empty. A second handle on the mask has its own pending
        // mark and would otherwise replace the state before the run with an already changed mask.
        if (!selection->HasData())
            selection->Capture(FindPluginDocumentWindow(access.DocumentId));
    }
    // For a selection mask map.Layer is null, so this call stores no layer and just sets the
    // change flag.
    PluginRecordLayerBeforeWrite(map.Layer, map.Format);
    // Cleared last, so that an exception during recording leaves the mark set for the next write.
    access.SnapshotPending = 0;
}

// One transfer of the rectangle (right and bottom outside it) between the map
// and the buffer; every coordinate is checked against the map first.
int32_t Transfer(const char* errorName, const void* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 void* buffer, bool write)
{
    return GuardedPluginCall(errorName, int32_t(-1), [&] {
        TCVPluginDataAccess* access = AccessOf(handle);
        TMap map;
        if (!MapOf(access, map) || buffer == nullptr)
            return int32_t(-2);
        if (left < 0 || top < 0 || right > map.Width || bottom > map.Height || left >= right || top >= bottom)
            return int32_t(-2);
        // Rows lie in the buffer without padding: columns 10 to 20 of an RGB map take 10 * 3 = 30
        // bytes per row. The caller's buffer must hold that many bytes for each row of the
        // rectangle.
        const std::ptrdiff_t stride = std::ptrdiff_t(right - left) * map.Bpp;
        if (!write) {
            // The tile functions take the last column and row as part of the rectangle, hence the
            // -1.
            TileManagerReadRect(map.Tiles, left, top, right - 1, bottom - 1, buffer, stride);
            return int32_t(0);
        }
        if (access->ReadOnly)
            return int32_t(-2);
        // Has to come before the write, or the undo data would receive the changed pixels.
        SnapshotBeforeWrite(*access, map);
        TileManagerWriteRect(map.Tiles, left, top, right - 1, bottom - 1, buffer, stride);
        return int32_t(0);
    });
}

int32_t GetRow(const void* h, int32_t y, void* b)
{
    TMap map;
    // A handle without a map gives width 0, an empty rectangle that Transfer answers with -2.
    const int32_t width = MapOf(AccessOf(h), map) ? map.Width : 0;
    return Transfer("Plugin_DataAccess_GetRow", h, 0, y, width, y + 1, b, false);
}
int32_t SetRow(const void* h, int32_t y, void* b)
{
    TMap map;
    const int32_t width = MapOf(AccessOf(h), map) ? map.Width : 0;
    return Transfer("Plugin_DataAccess_SetRow", h, 0, y, width, y + 1, b, true);
}
int32_t GetCol(const void* h, int32_t x, void* b)
{
    TMap map;
    const int32_t height = MapOf(AccessOf(h), map) ? map.Height : 0;
    // A column is a rectangle one pixel wide, so its pixels follow each other directly in the
    // buffer: 50 rows of RGB need 150 bytes.
    return Transfer("Plugin_DataAccess_GetCol", h, x, 0, x + 1, height, b, false);
}
int32_t SetCol(const void* h, int32_t x, void* b)
{
    TMap map;
    const int32_t height = MapOf(AccessOf(h), map) ? map.Height : 0;
    return Transfer("Plugin_DataAccess_SetCol", h, x, 0, x + 1, height, b, true);
}
int32_t GetArea(const void* h, int32_t l, int32_t t, int32_t r, int32_t b, void* buffer)
{
    return Transfer("Plugin_DataAccess_GetArea", h, l, t, r, b, buffer, false);
}
int32_t SetArea(const void* h, int32_t l, int32_t t, int32_t r, int32_t b, void* buffer)
{
    return Transfer("Plugin_DataAccess_SetArea", h, l, t, r, b, buffer, true);
}

void* NewAccessHandle(std::unique_ptr<TCVPluginDataAccess> access)
{
    // Both the record and the access object pass to the collector, so the returned pointer is
    // borrowed and a plug-in must not free it.
    TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
    CVPluginHandleHeader* record =
        collector.AddTaggedBlock(kDataAccessHandleTag, NewPluginHandleRecord(CV_DATA_HANDLE_OPERATIONS));
    record->Object = collector.AddObject(std::move(access));
    // The operation slots start directly behind the header; the record was created with room for
    // CV_DATA_HANDLE_OPERATIONS of them.
    auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
    // The position is the operation's number for plug-ins, from 0 for GetSize to 8 for SetArea, so
    // the order must not change. A forgotten entry would still compile and leave a null slot at
    // the end.
    const CVPluginRoutine operations[CV_DATA_HANDLE_OPERATIONS] = {
        Routine(&GetSize), Routine(&GetColorFormat), Routine(&GetBpp),  Routine(&GetRow), Routine(&SetRow),
        Routine(&GetCol),  Routine(&SetCol),         Routine(&GetArea), Routine(&SetArea),
    };
    std::copy(std::begin(operations), std::end(operations), operationSlots);
    return record;
}

} // namespace

TCVLayer* PluginFindLayer(int32_t documentId, int32_t layerId)
{
    TCVDocumentContext* context = PluginWindowContext(FindPluginDocumentWindow(documentId));
    // Searches by id because a layer's index shifts when others are added, moved or removed. A
    // missing context or a negative id ends the loop before its first pass.
    for (int32_t i = 0; context != nullptr && layerId >= 0 && i < GetLayerCount(context); ++i)
        if (TCVLayer* layer = GetLayer(context, i); layer != nullptr && layer->Id() == layerId)
            return layer;
    return nullptr;
}

void PluginRecordLayerBeforeWrite(TCVLayer* layer, uint8_t mapFormat)
{
    TCVPluginManager& manager = *PluginManager;
    // Without an undo item or a layer nothing is stored, yet the flag below is still set. The key
    // is 1 for relief and 0 for the rest, as in GetLayerData.
    if (manager.UndoItem() != nullptr && layer != nullptr)
        manager.UndoItem()->UndoItem->Facet<TCVUndoRedoBitmapLayerData>()->AddLayer(
            layer, uint8_t(mapFormat == pfRelief ? 1 : 0));
    manager.SetChangeFlags(uint8_t(manager.ChangeFlags() | pcUndoRecorded));
}

bool PluginDataAccessMap(const void* handle, TCVPluginMapRef& ref)
{
    TCVPluginDataAccess* access = AccessOf(handle);
    TMap map;
    // On false, ref is left untouched.
    if (!MapOf(access, map))
        return false;
    ref.Tiles = map.Tiles;
    ref.Width = map.Width;
    ref.Height = map.Height;
    ref.Format = map.Format;
    ref.Bpp = map.Bpp;
    // Writing through ref.Tiles bypasses Transfer, so the caller has to respect this flag and
    // record the undo data itself beforehand.
    ref.ReadOnly = access->ReadOnly != 0;
    ref.DocumentId = access->DocumentId;
    ref.LayerId = map.Layer != nullptr ? access->LayerId : -1;
    return true;
}

CVPluginBlockHeader* BuildDataAccessBlock()
{
    // The count must cover the operations set below; adding another one means raising it.
    CVPluginBlockHeader* table = NewPluginBlockTable(4);
    SetPluginBlockOperation(table, CV_DATA_GET_LAYER_DATA, Routine(&GetLayerData));
    SetPluginBlockOperation(table, CV_DATA_GET_SELECTION_DATA, Routine(&GetSelectionData));
    SetPluginBlockOperation(table, CV_DATA_GET_IMAGE_DATA, Routine(&GetImageData));
    SetPluginBlockOperation(table, CV_DATA_GET_SELECTION_CHANNEL_DATA, Routine(&GetSelectionChannelData));
    return table;
}
