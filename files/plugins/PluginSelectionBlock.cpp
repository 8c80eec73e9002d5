/*
 * Serves plug-ins with a document's selection, its stored selections (channels) and its guides,
 * through one table of operations for each. Every operation turns the handle it is given into a
 * live window, layer or stored selection first and answers with a default or a negative code when
 * that fails. Channel handles keep ids instead of pointers, so PluginHandleStoredSelection
 * searches again on each use. Operations that change the selection or add a channel also set
 * change flags on the manager, and CreateNew records undo data around its change.
 */
#include "files/plugins/PluginSelectionBlock.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginLayerBlock.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoFGESelectionCreation.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoItem.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"

#include <algorithm>
#include <climits>

namespace {

// What a channel handle refers to. Ids are kept because the plug-in may hold the handle longer
// than the document or channel exists; a pointer would then dangle, while an id is simply not
// found.
struct TChannelRef
{
    int32_t DocumentId;
    int32_t SelectionId;  // -1: none
};

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// Gives null when the window has no context or the context no selection object. An object that
// exists may still have nothing selected, so callers also ask HasSelection.
TFGESelection* SelectionOf(TCVDocumentWindowAccess* window)
{
    TCVDocumentContext* context = PluginWindowContext(window);
    return context != nullptr ? context->Selection : nullptr;
}

// Adds bits to those already set, so that changes reported by earlier operations are not lost.
// PluginManager must be set.
void ChangeFlags(uint8_t bits)
{
    PluginManager->SetChangeFlags(uint8_t(PluginManager->ChangeFlags() | bits));
}

// ---- block 1010

int32_t IsPresent(const void* document)
{
    return GuardedPluginCall("Plugin_Selection_IsPresent", int32_t(0), [&] {
        TFGESelection* selection = SelectionOf(PluginHandleWindow(document));
        return selection != nullptr && selection->HasSelection() ? CV_TRUE : CV_FALSE;
    });
}

// Reports the width and height of the selection's mask. The result is zeroed before the guarded
// part, so every early way out leaves a defined size of 0 by 0.
void GetSize(CVPluginSize* result, const void* document)
{
    if (result == nullptr)
        return;
    *result = {0, 0};
    GuardedPluginCall("Plugin_Selection_GetSize", 0, [&] {
        TFGESelection* selection = SelectionOf(PluginHandleWindow(document));
        if (selection != nullptr && selection->HasSelection() && selection->Mask() != nullptr)
            *result = {selection->Mask()->Width(), selection->Mask()->Height()};
        return 0;
    });
}

// Takes a layer handle, not a document handle; the document whose selection is used is found
// through the layer. Failure leaves the empty rectangle set at the start.
void GetBounds(CVPluginRect* result, const void* layerHandle)
{
    if (result == nullptr)
        return;
    *result = {0, 0, 0, 0};
    GuardedPluginCall("Plugin_Selection_GetBounds", 0, [&] {
        int32_t documentId = -1;
        TCVLayer* layer = PluginHandleLayer(layerHandle, &documentId);
        // Groups are turned away here because the case without a selection reads the layer's
        // bitmap.
        if (layer == nullptr || layer->Kind() == kLayerKindGroup)
            return 0;
        // Without a selection the whole layer counts as selected.
        TFGESelection* selection = SelectionOf(FindPluginDocumentWindow(documentId));
        const TFGERect bounds = selection != nullptr && selection->HasSelection()
                                    ? ClipSelectionToLayer(selection, layer)
                                    : layer->Bitmap()->GetBoundsRect();
        *result = {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
        return 0;
    });
}

// This function and the two after it fill slots 4, 5 and 7 with fixed answers. Their parameter
// lists belong to the slots and are kept although the values are ignored.
void NothingWithTwo(const void*, int32_t) {}

int32_t MinusOneWithThree(const void*, int32_t, int32_t)
{
    return -1;
}

int32_t MinusOne()
{
    return -1;
}

// Replaces the document's selection with a rectangle. Undo depends on whether something was
// selected before: an old selection is captured before the change, a new one is recorded after it.
// Unusable documents and sizes give -2 and change nothing.
int32_t CreateNew(const void* document, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t coverage)
{
    return GuardedPluginCall("Plugin_Selection_CreateNew", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr || context->Selection == nullptr)
            return int32_t(-2);
        // The difference is taken in 64 bits because it may not fit in 32: from -2000000000 to
        // 2000000000 is 4000000000, which the INT32_MAX test below then rejects instead of seeing
        // a wrapped number.
        const int64_t width = int64_t(right) - left;
        const int64_t height = int64_t(bottom) - top;
        // An inverted or empty rectangle is as much outside the allowed
        // sizes as a too large one.
        if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX
            || !PluginNewSizeAllowed(int32_t(width), int32_t(height), 1, 1))
            return int32_t(-2);
        // Must be read before SetSelectionRect, since afterwards the old state can no longer be
        // told.
        const bool had = context->Selection->HasSelection();
        TCVPluginUndoItem* undo = PluginManager->UndoItem();
        // The old selection has to be captured now, as the next step overwrites it.
        if (had && undo != nullptr)
            undo->UndoItem->Facet<TCVUndoRedoFGESelectionData>()->Capture(window);
        // Only the low byte of coverage is used.
        SetSelectionRect(context, {left, top, right, bottom}, uint8_t(coverage));
        // With nothing selected before there is no old content to keep. The creation itself is
        // recorded instead, and the data facet captures the new selection with the bounds flag,
        // which must be set before Capture.
        if (!had && undo != nullptr) {
            undo->UndoItem->Facet<TCVUndoRedoFGESelectionCreation>()->Capture(window);
            auto* data = undo->UndoItem->Facet<TCVUndoRedoFGESelectionData>();
            data->SetFlags(kSelectionDataBounds);
            data->Capture(window);
        }
        ChangeFlags(pcSelectionChanged | pcUndoRecorded);
        return int32_t(0);
    });
}

// ---- block 1013 and the channel handle

const CVChar16* ChannelGetName(const void* handle)
{
    return GuardedPluginCall("Plugin_SelectionChannel_GetName", static_cast<const CVChar16*>(nullptr),
                             [&]() -> const CVChar16* {
                                 TCVSelectionHolderItem* item = PluginHandleStoredSelection(handle);
                                 return item != nullptr ? PluginReturnText(item->Name) : nullptr;
                             });
}

// A null name is refused, but a text that is empty is accepted and clears the name. The item is
// changed only after all the checks.
int32_t ChannelSetName(const void* handle, const CVChar16* name)
{
    return GuardedPluginCall("Plugin_SelectionChannel_SetName", int32_t(-1), [&] {
        TCVSelectionHolderItem* item = PluginHandleStoredSelection(handle);
        bool ok = true;
        const QString text = PluginText16(name, ok);
        if (item == nullptr || name == nullptr || !ok)
            return int32_t(-2);
        item->Name = text;
        return int32_t(0);
    });
}

void ChannelGetPosition(CVPluginPoint* result, const void* handle)
{
    // The pair of INT32_MAX stands for no position. Zero would not do, because (0, 0) is an
    // ordinary place for a channel.
    if (result == nullptr)
        return;
    *result = {INT32_MAX, INT32_MAX};
    GuardedPluginCall("Plugin_SelectionChannel_GetPosition", 0, [&] {
        if (TCVSelectionHolderItem* item = PluginHandleStoredSelection(handle))
            *result = {item->Rect.Left, item->Rect.Top};
        return 0;
    });
}

// Moves the channel without resizing it: the right and bottom edges are worked out again from the
// mask. A channel without a mask gets an empty rectangle at the new place.
int32_t ChannelSetPosition(const void* handle, int32_t x, int32_t y)
{
    return GuardedPluginCall("Plugin_SelectionChannel_SetPosition", int32_t(-1), [&] {
        TCVSelectionHolderItem* item = PluginHandleStoredSelection(handle);
        if (item == nullptr)
            return int32_t(-2);
        const int32_t width = item->Mask != nullptr ? item->Mask->Width() : 0;
        const int32_t height = item->Mask != nullptr ? item->Mask->Height() : 0;
        // The far edges are added in 64 bits and limited to the 32-bit range. With x at 2147483600
        // and a width of 100, Right becomes 2147483647 instead of wrapping to a negative number.
        item->Rect = {x, y, int32_t(std::clamp<int64_t>(int64_t(x) + width, INT32_MIN, INT32_MAX)),
                      int32_t(std::clamp<int64_t>(int64_t(y) + height, INT32_MIN, INT32_MAX))};
        return int32_t(0);
    });
}

// Makes a handle even when item is null, storing -1 as the id. The plug-in then holds a recognised
// handle on which reading the name gives null and setting it gives -2. The collector owns both the
// record and the reference behind it.
void* NewChannelHandle(int32_t documentId, const TCVSelectionHolderItem* item)
{
    TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
    CVPluginHandleHeader* record =
        collector.AddTaggedBlock(kSelectionChannelHandleTag, NewPluginHandleRecord(CV_CHANNEL_HANDLE_OPERATIONS));
    record->Object =
        collector.AddObject(std::make_unique<TChannelRef>(TChannelRef {documentId, item != nullptr ? item->Id : -1}));
    auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
    operationSlots[CV_CHANNEL_HANDLE_GET_NAME - 1] = Routine(&ChannelGetName);
    operationSlots[CV_CHANNEL_HANDLE_SET_NAME - 1] = Routine(&ChannelSetName);
    operationSlots[CV_CHANNEL_HANDLE_GET_POSITION - 1] = Routine(&ChannelGetPosition);
    operationSlots[CV_CHANNEL_HANDLE_SET_POSITION - 1] = Routine(&ChannelSetPosition);
    return record;
}

// The index is limited, not refused: with three channels, 7 gives the last and -1 the first. A
// document without channels still yields a handle, one that refers to none. Null is returned when
// the document itself is not found.
void* ChannelGet(const void* document, int32_t index)
{
    return GuardedPluginCall("Plugin_SelectionChannel_Get", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        if (window == nullptr)
            return nullptr;
        const int32_t count = GetStoredSelectionCount(window);
        TCVSelectionHolderItem* item = count > 0 ? GetStoredSelection(window, std::clamp(index, 0, count - 1)) : nullptr;
        return NewChannelHandle(window->DocumentId(), item);
    });
}

void* ChannelGetActive(const void* document)
{
    return GuardedPluginCall("Plugin_SelectionChannel_GetActive", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        if (window == nullptr)
            return nullptr;
        return NewChannelHandle(window->DocumentId(), GetActiveStoredSelection(window));
    });
}

// A channel handle carries its own document id, so it may belong to another document than the one
// passed. Such a channel is missing from this holder and gives -4, while a dead document or
// channel handle gives -2.
int32_t ChannelSetActive(const void* document, const void* channel)
{
    return GuardedPluginCall("Plugin_SelectionChannel_SetActive", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVSelectionHolderItem* item = PluginHandleStoredSelection(channel);
        if (window == nullptr || item == nullptr)
            return int32_t(-2);
        TCVSelectionHolder* holder = window->SelectionHolder();
        const int32_t index = holder != nullptr ? holder->IndexOf(item) : -1;
        if (index < 0)
            return int32_t(-4);
        SetActiveStoredSelection(window, index);
        return int32_t(0);
    });
}

void* ChannelCreateNew(const void* document, const CVChar16* name, int32_t width, int32_t height)
{
    return GuardedPluginCall("Plugin_SelectionChannel_CreateNew", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        if (window == nullptr || window->SelectionHolder() == nullptr)
            return nullptr;
        // The size is checked before anything is added, so a refusal leaves the document
        // unchanged.
        if (!PluginNewSizeAllowed(width, height, 1, 1))
            return nullptr;
        bool ok = true;
        QString text = PluginText16(name, ok);
        if (!ok)
            return nullptr;
        // A channel created without a name gets the document's default name.
        if (text.isEmpty())
            text = GetDefaultSelectionName(window);
        AddStoredSelectionOfSize(window, text, width, height);
        ChangeFlags(pcSelectionChanged | pcStoredSelection);
        // The new channel is fetched as the active one, so this relies on AddStoredSelectionOfSize
        // having made it active.
        return NewChannelHandle(window->DocumentId(), GetActiveStoredSelection(window));
    });
}

int32_t ChannelGetCount(const void* document)
{
    return GuardedPluginCall("Plugin_SelectionChannel_GetCount", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        return window != nullptr ? std::max(GetStoredSelectionCount(window), 0) : int32_t(-2);
    });
}

// ---- block 1012

template<class F>
int32_t GuideCall(const char* errorName, const void* document, F&& body)
{
    // Common frame of the guide operations: body runs only with a window that was found, and its
    // result goes back to the plug-in unchanged. A missing window gives -2, so a body uses other
    // negative values for its own refusals.
    return GuardedPluginCall(errorName, int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        return window != nullptr ? int32_t(body(window)) : int32_t(-2);
    });
}

int32_t GuidesGetCount(const void* document)
{
    return GuideCall("Plugin_Guides_GetCount", document, [](TCVDocumentWindowAccess* w) { return w->GetGuideCount(); });
}

// The index is handed to the window as it came; this function does no range check.
int32_t GuidesGetPosition(const void* document, int32_t index)
{
    return GuideCall("Plugin_Guides_GetPosition", document,
                     [&](TCVDocumentWindowAccess* w) { return w->GetGuidePosition(index); });
}

int32_t GuidesSetPosition(const void* document, int32_t index, int32_t position)
{
    return GuideCall("Plugin_Guides_SetPosition", document, [&](TCVDocumentWindowAccess* w) {
        w->SetGuidePosition(index, position);
        return 0;
    });
}

int32_t GuidesGetOrientation(const void* document, int32_t index)
{
    return GuideCall("Plugin_Guides_GetOrientation", document, [&](TCVDocumentWindowAccess* w) {
        const uint8_t kind = w->GetGuideKind(index);
        // A kind that is neither vertical nor horizontal is reported as -4, so a plug-in sees no
        // other orientation value.
        return kind == kGuideVertical || kind == kGuideHorizontal ? int32_t(kind) : int32_t(-4);
    });
}

int32_t GuidesSetOrientation(const void* document, int32_t index, int32_t orientation)
{
    return GuideCall("Plugin_Guides_SetOrientation", document, [&](TCVDocumentWindowAccess* w) {
        // The test is made on the full 32-bit value before it is narrowed to a byte. Otherwise a
        // number such as 256 plus a valid kind would pass as that kind.
        if (orientation != kGuideVertical && orientation != kGuideHorizontal)
            return -4;
        w->SetGuideKind(index, uint8_t(orientation));
        return 0;
    });
}

int32_t GuidesCreateNew(const void* document, int32_t orientation, int32_t position)
{
    return GuideCall("Plugin_Guides_CreateNew", document, [&](TCVDocumentWindowAccess* w) {
        if (orientation != kGuideVertical && orientation != kGuideHorizontal)
            return -4;
        // The window takes the position first, the reverse of the order in which the plug-in
        // passes the two values.
        w->AddGuide(position, uint8_t(orientation));
        return 0;
    });
}

int32_t GuidesRemoveAll(const void* document)
{
    return GuideCall("Plugin_Guides_RemoveAll", document, [](TCVDocumentWindowAccess* w) {
        // Guides are removed from the end until none is left. The count is compared after each
        // deletion, because a deletion that removes nothing would otherwise keep the loop running
        // for ever.
        while (w->GetGuideCount() > 0) {
            const int32_t before = w->GetGuideCount();
            w->DeleteLastGuide();
            if (w->GetGuideCount() >= before)
                break;
        }
        return 0;
    });
}

} // namespace

// Resolves a channel handle to the stored selection that exists now. Once the handle is
// recognised, documentId is filled even if the document or channel turns out to be gone; with an
// unknown handle it is not touched. Callers must therefore go by the returned pointer.
TCVSelectionHolderItem* PluginHandleStoredSelection(const void* handle, int32_t* documentId)
{
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle),
                                                        kSelectionChannelHandleTag))
        return nullptr;
    const auto* ref = static_cast<const TChannelRef*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
    if (documentId != nullptr)
        *documentId = ref->DocumentId;
    TCVDocumentWindowAccess* window = FindPluginDocumentWindow(ref->DocumentId);
    // A negative id marks a handle made without a channel, so there is nothing to search for.
    if (window == nullptr || ref->SelectionId < 0)
        return nullptr;
    return FindStoredSelectionById(window, ref->SelectionId);
}

// The table is built with bare numbers for slots 4, 5 and 7, the ones with fixed answers. Each
// number must match the parameter list of the function put there, since Routine hides a mismatch
// from the compiler.
CVPluginBlockHeader* BuildSelectionBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(CV_SELECTION_OPERATIONS);
    SetPluginBlockOperation(table, CV_SELECTION_IS_PRESENT, Routine(&IsPresent));
    SetPluginBlockOperation(table, CV_SELECTION_GET_SIZE, Routine(&GetSize));
    SetPluginBlockOperation(table, CV_SELECTION_GET_BOUNDS, Routine(&GetBounds));
    SetPluginBlockOperation(table, 4, Routine(&NothingWithTwo));
    SetPluginBlockOperation(table, 5, Routine(&MinusOneWithThree));
    SetPluginBlockOperation(table, CV_SELECTION_CREATE_NEW, Routine(&CreateNew));
    SetPluginBlockOperation(table, 7, Routine(&MinusOne));
    return table;
}

// These operations start from a document handle. Those on a single channel, such as its name and
// position, are reached through the slots of the handle that NewChannelHandle fills.
CVPluginBlockHeader* BuildSelectionChannelBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_CHANNEL_GET, Routine(&ChannelGet));
    SetPluginBlockOperation(table, CV_CHANNEL_GET_ACTIVE, Routine(&ChannelGetActive));
    SetPluginBlockOperation(table, CV_CHANNEL_SET_ACTIVE, Routine(&ChannelSetActive));
    SetPluginBlockOperation(table, CV_CHANNEL_CREATE_NEW, Routine(&ChannelCreateNew));
    SetPluginBlockOperation(table, CV_CHANNEL_GET_COUNT, Routine(&ChannelGetCount));
    return table;
}

// Guides have no handles of their own: the operations on a single guide name it by document and
// index.
CVPluginBlockHeader* BuildGuidesBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(7);
    SetPluginBlockOperation(table, CV_GUIDES_GET_COUNT, Routine(&GuidesGetCount));
    SetPluginBlockOperation(table, CV_GUIDES_GET_POSITION, Routine(&GuidesGetPosition));
    SetPluginBlockOperation(table, CV_GUIDES_SET_POSITION, Routine(&GuidesSetPosition));
    SetPluginBlockOperation(table, CV_GUIDES_GET_ORIENTATION, Routine(&GuidesGetOrientation));
    SetPluginBlockOperation(table, CV_GUIDES_SET_ORIENTATION, Routine(&GuidesSetOrientation));
    SetPluginBlockOperation(table, CV_GUIDES_CREATE_NEW, Routine(&GuidesCreateNew));
    SetPluginBlockOperation(table, CV_GUIDES_REMOVE_ALL, Routine(&GuidesRemoveAll));
    return table;
}
