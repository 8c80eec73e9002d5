/*
 * Builds the tables through which plug-ins call host services, translation, memory and menu items.
 * The Build functions fill the slots with the local routines, and a plug-in then calls these
 * through the slots. Except for Translate, which catches exceptions itself, the operations run
 * inside GuardedPluginCall with their name and a fallback result. They reach the program through
 * the PluginServices hooks, PluginManager and PluginLoaderStaticData, and check for a missing hook
 * or object before using it. The memory operations share one set of handed-out addresses.
 */
#include "files/plugins/PluginHostBlock.h"

#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/LanguageManager.h"
#include "foundation/ProgressBarManager.h"
#include "history/DocumentWindowAccess.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace {

// The cast drops the signature, so the compiler can't check it: the routine must match the
// operation's typedef in PluginInterface.h, to which the plug-in casts the slot back before
// calling.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

TCVPluginItem* RunningPlugin()
{
    return PluginManager != nullptr ? PluginLoaderStaticData.CurrentPlugin : nullptr;
}

// ---- block 1000

void WriteColor(CVPluginColor* result, uint32_t colour)
{
    // The low byte is blue: 0xFF8000 gives Blue 0, Green 128, Red 255. Bits 24 to 31 are dropped.
    result->Blue = uint8_t(colour);
    result->Green = uint8_t(colour >> 8);
    result->Red = uint8_t(colour >> 16);
}

void GetColor(CVPluginColor* result, bool foreground, const char* errorName)
{
    GuardedPluginCall(errorName, 0, [&] {
        if (result == nullptr)
            return 0;
        uint32_t fg = 0, bg = 0xFFFFFF;
        // A replayed plug-in event brings the colours it was recorded with.
        if (!(PluginServices.PlaybackEventColors && PluginServices.PlaybackEventColors(fg, bg))) {
            // Both colours are set again here, so nothing a declined playback hook may have
            // written to them survives. Without the hooks the answer is black on white.
            fg = PluginServices.GetForegroundColor ? PluginServices.GetForegroundColor() : 0u;
            bg = PluginServices.GetBackgroundColor ? PluginServices.GetBackgroundColor() : 0xFFFFFFu;
        }
        WriteColor(result, foreground ? fg : bg);
        return 0;
    });
}

void GetFGColor(CVPluginColor* result)
{
    GetColor(result, true, "Plugin_Host_GetFGColor");
}

void GetBGColor(CVPluginColor* result)
{
    GetColor(result, false, "Plugin_Host_GetBGColor");
}

int32_t SetCursor(int32_t mode)
{
    return GuardedPluginCall("Plugin_Host_SetCursor", int32_t(CV_STATUS_UNSUPPORTED), [&] {
        if (mode == 0) {
            // A missing cursor hook still counts as success; just an unknown mode is reported as
            // unsupported.
            if (PluginServices.ResetWaitCursor)
                PluginServices.ResetWaitCursor();
        } else if (mode == 1) {
            if (PluginServices.BeginWaitCursor)
                PluginServices.BeginWaitCursor();
        } else {
            return int32_t(CV_STATUS_UNSUPPORTED);
        }
        return int32_t(CV_STATUS_OK);
    });
}

const CVChar16* GetFilterName()
{
    return GuardedPluginCall("Plugin_Host_GetFilterName", static_cast<const CVChar16*>(nullptr),
                             []() -> const CVChar16* {
                                 // The name is the caption of the open undo item, so there is none
                                 // to return when no undo item exists.
                                 const TCVPluginUndoItem* undo =
                                     PluginManager != nullptr ? PluginManager->UndoItem() : nullptr;
                                 return undo != nullptr ? PluginReturnText(undo->Caption) : nullptr;
                             });
}

int32_t SetFilterName(const CVChar16* name)
{
    return GuardedPluginCall("Plugin_Host_SetFilterName", int32_t(CV_STATUS_UNSUPPORTED), [&] {
        TCVPluginUndoItem* undo = PluginManager != nullptr ? PluginManager->UndoItem() : nullptr;
        bool ok = true;
        const QString caption = PluginText16(name, ok);
        // The caption is replaced only after both checks, so a text that can't be converted leaves
        // the old name in place.
        if (undo == nullptr || !ok)
            return int32_t(CV_STATUS_UNSUPPORTED);
        undo->Caption = caption;
        return int32_t(CV_STATUS_OK);
    });
}

int32_t GetFilterData(void* buffer, int32_t size)
{
    return GuardedPluginCall("Plugin_Host_GetFilterData", int32_t(CV_STATUS_BAD_ARGUMENT), [&] {
        const TCVPluginItem* item = RunningPlugin();
        // The size must equal the stored size exactly; a shorter buffer gets no partial copy. With
        // nothing stored, size 0 and a null buffer succeed.
        if (item == nullptr || size < 0 || size > CV_FILTER_DATA_LIMIT || size != item->ParameterSize
            || (size > 0 && buffer == nullptr))
            return int32_t(CV_STATUS_BAD_ARGUMENT);
        if (size > 0)
            std::memcpy(buffer, item->Parameters.get(), size_t(size));
        return int32_t(CV_STATUS_OK);
    });
}

int32_t SetFilterData(const void* data, int32_t size)
{
    return GuardedPluginCall("Plugin_Host_SetFilterData", int32_t(CV_STATUS_BAD_ARGUMENT), [&] {
        TCVPluginItem* item = RunningPlugin();
        if (item == nullptr || size < 0 || size > CV_FILTER_DATA_LIMIT || (size > 0 && data == nullptr))
            return int32_t(CV_STATUS_BAD_ARGUMENT);
        // The copy is complete before the stored parameters are touched, so a failed allocation
        // keeps the old ones. Size 0 stores a null pointer and thereby clears them.
        std::unique_ptr<uint8_t[]> copy(size > 0 ? new uint8_t[size_t(size)] : nullptr);
        if (size > 0)
            std::memcpy(copy.get(), data, size_t(size));
        item->Parameters = std::move(copy);
        // The limit check above keeps the size within 16 bits.
        item->ParameterSize = uint16_t(size);
        return int32_t(CV_STATUS_OK);
    });
}

int32_t UpdateProgressBar(const void* document, int32_t percent)
{
    return GuardedPluginCall("Plugin_Host_UpdateProgressBar", int32_t(CV_STATUS_UNSUPPORTED), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVProgressBarManager* progress = ProgressBarManager;
        if (window == nullptr || progress == nullptr)
            return int32_t(CV_STATUS_UNSUPPORTED);
        const int32_t id = window->DocumentId();
        // The first report starts the progress display, so a plug-in needs no separate begin call.
        if (!progress->Active())
            progress->BeginProgress(id);
        QObject* target = progress->Hooks.FindTarget ? progress->Hooks.FindTarget(id) : nullptr;
        // A progress that is already running may belong to another document. Comparing the targets
        // keeps this plug-in from moving that one's bar.
        if (target == nullptr || progress->Target() != target)
            return int32_t(CV_STATUS_UNSUPPORTED);
        progress->SetPosition(uint8_t(percent));
        return int32_t(CV_STATUS_OK);
    });
}

uint8_t ShowColorSelector(CVPluginColor* colour, const CVChar16* caption)
{
    return GuardedPluginCall("Plugin_Host_ShowColorSelector", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        bool ok = true;
        const QString text = PluginText16(caption, ok);
        if (colour == nullptr || !ok || !PluginServices.SelectColor)
            return uint8_t(CV_BYTE_HOST_ERROR);
        // Packs the record the way WriteColor unpacks it, so the selector opens on the caller's
        // colour: Red 255, Green 128, Blue 0 become 0xFF8000.
        uint32_t value = uint32_t(colour->Red) << 16 | uint32_t(colour->Green) << 8 | colour->Blue;
        // Cancelling returns before WriteColor, which leaves the caller's record as it was.
        if (!PluginServices.SelectColor(text, value))
            return uint8_t(CV_BYTE_CANCELLED);
        WriteColor(colour, value);
        return uint8_t(CV_BYTE_DONE);
    });
}

const CVChar16* GetFullName()
{
    return GuardedPluginCall("Plugin_Host_GetFullName", static_cast<const CVChar16*>(nullptr), [] {
        return PluginReturnText(QString::fromLatin1(kPluginHostFullName));
    });
}

// ---- block 1004

const CVChar16* Translate(const char* text)
{
    // The language block reports nothing of its own.
    try {
        if (text == nullptr)
            return static_cast<const CVChar16*>(nullptr);
        bool ok = true;
        const QByteArray checked = PluginText8(text, ok, 32767);
        if (!ok)
            return static_cast<const CVChar16*>(nullptr);
        return reinterpret_cast<const CVChar16*>(TranslatePluginText(checked.constData()));
    } catch (...) {
        // The caller is C code behind a function pointer, so no exception may leave this routine;
        // null stands for every failure.
        return static_cast<const CVChar16*>(nullptr);
    }
}

// ---- block 1005

// The blocks handed out; ReAlloc and Release take only these, so a stray
// pointer of a plug-in never reaches the allocator.
std::unordered_set<void*>& HandedOut()
{
    // Holds addresses alone. Alloc, ReAlloc and Release must keep it in step with the heap, as it
    // decides which pointers may be resized or freed.
    static std::unordered_set<void*> blocks;
    return blocks;
}

int32_t Alloc(void** variable, int64_t size)
{
    return GuardedPluginCall("Plugin_Memory_Alloc", int32_t(-1), [&] {
        if (variable == nullptr)
            return int32_t(-1);
        *variable = nullptr;
        if (size < 0)
            return int32_t(-1);
        // malloc may answer a request for 0 bytes with null, which would look like a failure.
        // Asking for 1 byte gives even an empty block an address of its own.
        void* block = std::malloc(size_t(size > 0 ? size : 1));
        if (block == nullptr)
            return int32_t(-1);
        HandedOut().insert(block);
        *variable = block;
        return int32_t(0);
    });
}

int32_t ReAlloc(void** variable, int64_t size)
{
    return GuardedPluginCall("Plugin_Memory_ReAlloc", int32_t(-1), [&] {
        if (variable == nullptr)
            return int32_t(-1);
        void* old = *variable;
        // A null variable is allowed and makes this call act like Alloc, since realloc then
        // allocates. An unknown pointer is refused and the variable cleared, but its memory isn't
        // touched.
        if (size < 0 || (old != nullptr && HandedOut().count(old) == 0)) {
            *variable = nullptr;
            return int32_t(-1);
        }
        // As in Alloc, size 0 becomes 1, because realloc with 0 may free the block and return
        // null.
        void* block = std::realloc(old, size_t(size > 0 ? size : 1));
        if (block == nullptr) {
            // The old block stays the plug-in's; only the variable is cleared.
            *variable = nullptr;
            return int32_t(-1);
        }
        // Erase before insert: realloc often returns the same address, and the reverse order would
        // then remove the block just recorded, so that a later Release would refuse it.
        if (old != nullptr)
            HandedOut().erase(old);
        HandedOut().insert(block);
        *variable = block;
        return int32_t(0);
    });
}

int32_t Release(void** variable)
{
    return GuardedPluginCall("Plugin_Memory_Release", int32_t(-1), [&] {
        if (variable == nullptr)
            return int32_t(-1);
        void* block = *variable;
        // erase both looks the address up and removes it. A second Release of the same block
        // therefore finds nothing and returns -1 instead of freeing twice.
        if (block == nullptr || HandedOut().erase(block) == 0) {
            *variable = nullptr;
            return int32_t(-1);
        }
        std::free(block);
        return int32_t(0);
    });
}

TFGEMemoryManager* MemoryManager()
{
    return PluginServices.GetMemoryManager ? PluginServices.GetMemoryManager() : nullptr;
}

int32_t Reserve(int64_t bytes)
{
    return GuardedPluginCall("Plugin_Memory_Reserve", int32_t(-1), [&] {
        TFGEMemoryManager* manager = MemoryManager();
        if (manager == nullptr || bytes < 0)
            return int32_t(-1);
        // This only asks the memory manager to make room. Nothing is allocated for the plug-in,
        // and 0 says that the request was passed on, not that the bytes are free.
        manager->MakeRoomFor(uint64_t(bytes));
        return int32_t(0);
    });
}

int64_t Available()
{
    return GuardedPluginCall("Plugin_Memory_Available", int64_t(-1), [] {
        TFGEMemoryManager* manager = MemoryManager();
        if (manager == nullptr)
            return int64_t(-1);
        // Both values are made signed before subtracting, so use above the limit gives a negative
        // number and not a huge one: a limit of 100 with 130 in use gives -30.
        return int64_t(manager->MaxMemoryByte()) - int64_t(PagingGetBytesInMemory());
    });
}

// ---- block 1006

TCVPluginItem* ItemOf(const char* id, bool& ok)
{
    // ok turns false only for an id that can't be converted. An empty or unknown id is told by the
    // null result, so callers must test the item and not rely on ok.
    ok = true;
    const QByteArray key = PluginText8(id, ok);
    if (!ok || key.isEmpty() || PluginManager == nullptr)
        return nullptr;
    return PluginManager->Plugins().GetItem(PluginManager->Plugins().IndexOfId(key));
}

uint8_t SetItemEnabled(const char* id, int32_t enabled)
{
    return GuardedPluginCall("Plugin_Menu_SetItemEnabled", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        bool ok = true;
        TCVPluginItem* item = ItemOf(id, ok);
        if (item == nullptr || item->MenuItem == nullptr)
            return uint8_t(CV_BYTE_REFUSED);
        // Any non-zero value counts as enabled. The action is touched only when its state differs,
        // and an unchanged state is still reported as done.
        if (item->MenuItem->isEnabled() != (enabled != 0))
            item->MenuItem->setEnabled(enabled != 0);
        return uint8_t(CV_BYTE_DONE);
    });
}

int32_t GetItemEnabled(const char* id)
{
    return GuardedPluginCall("Plugin_Menu_GetItemEnabled", int32_t(CV_FALSE), [&] {
        bool ok = true;
        TCVPluginItem* item = ItemOf(id, ok);
        // False also covers an unknown id and a plug-in without a menu item; the caller can't tell
        // these from a disabled item.
        return item != nullptr && item->MenuItem != nullptr && item->MenuItem->isEnabled() ? int32_t(CV_TRUE)
                                                                                            : int32_t(CV_FALSE);
    });
}

uint8_t SetItemCaption(const char* id, const CVChar16* caption)
{
    return GuardedPluginCall("Plugin_Menu_SetItemCaption", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        bool ok = true;
        TCVPluginItem* item = ItemOf(id, ok);
        if (item == nullptr || item->MenuItem == nullptr)
            return uint8_t(CV_BYTE_REFUSED);
        // Reuses ok, which is still true here because ItemOf returned an item. A bad text leaves
        // the caption unchanged.
        const QString text = PluginText16(caption, ok);
        if (!ok)
            return uint8_t(CV_BYTE_REFUSED);
        item->MenuItem->setText(text);
        return uint8_t(CV_BYTE_DONE);
    });
}

const CVChar16* GetItemCaption(const char* id)
{
    return GuardedPluginCall("Plugin_Menu_GetItemCaption", static_cast<const CVChar16*>(nullptr),
                             [&]() -> const CVChar16* {
                                 bool ok = true;
                                 TCVPluginItem* item = ItemOf(id, ok);
                                 if (item == nullptr || item->MenuItem == nullptr)
                                     return nullptr;
                                 return PluginReturnText(item->MenuItem->text());
                             });
}

} // namespace

CVPluginBlockHeader* BuildHostBlock()
{
    // calloc zeroes the reserved fields too. The block is allocated here and not by
    // NewPluginBlockTable because fixed values follow its operation slots.
    auto* block = static_cast<CVPluginHostBlock*>(std::calloc(1, sizeof(CVPluginHostBlock)));
    if (block == nullptr)
        throw std::bad_alloc();
    block->Header.Version = CV_PLUGIN_BLOCK_VERSION;
    block->Header.OperationCount = CV_HOST_OPERATIONS;
    // The order is the interface: entry n must be slot n + 1 of the CV_HOST_ list, so SetCursor at
    // index 2 is slot 3. Inserting a routine in the middle would make existing plug-ins call the
    // wrong one.
    const CVPluginRoutine operations[CV_HOST_OPERATIONS] = {
        Routine(&GetFGColor),        Routine(&GetBGColor),    Routine(&SetCursor),         Routine(&GetFilterName),
        Routine(&SetFilterName),     Routine(&GetFilterData), Routine(&SetFilterData),     Routine(&UpdateProgressBar),
        Routine(&ShowColorSelector), Routine(&GetFullName),
    };
    std::memcpy(block->Operations, operations, sizeof operations);
    block->HostVersion = CV_HOST_PROGRAM_VERSION;
    block->Signature = CV_HOST_SIGNATURE;
    block->BlockWidth = 64;
    block->BlockHeight = 64;
    block->MainWindow = PluginServices.MainWindowHandle ? PluginServices.MainWindowHandle() : 0;
    // Header is the first member, so this is also the address calloc returned.
    return &block->Header;
}

CVPluginBlockHeader* BuildLanguageBlock()
{
    auto* block = static_cast<CVPluginLanguageBlock*>(std::calloc(1, sizeof(CVPluginLanguageBlock)));
    if (block == nullptr)
        throw std::bad_alloc();
    block->Header.Version = CV_PLUGIN_BLOCK_VERSION;
    block->Header.OperationCount = 1;
    // Translate has to follow the header directly, since CVPluginBlockOperation looks for slot 1
    // there; the language id comes behind it.
    block->Translate = Routine(&Translate);
    // Read once while building: a block already handed out keeps its id when another language is
    // loaded later.
    block->LanguageId = LanguageManager != nullptr && LanguageManager->Loaded() ? LanguageManager->LanguageId()
                                                                                : GermanLanguageId;
    return &block->Header;
}

CVPluginBlockHeader* BuildMemoryBlock()
{
    // The count must reach the highest slot number, CV_MEMORY_AVAILABLE, which is 5. A new
    // operation needs a larger count as well as its own line.
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_MEMORY_ALLOC, Routine(&Alloc));
    SetPluginBlockOperation(table, CV_MEMORY_REALLOC, Routine(&ReAlloc));
    SetPluginBlockOperation(table, CV_MEMORY_RELEASE, Routine(&Release));
    SetPluginBlockOperation(table, CV_MEMORY_RESERVE, Routine(&Reserve));
    SetPluginBlockOperation(table, CV_MEMORY_AVAILABLE, Routine(&Available));
    return table;
}

CVPluginBlockHeader* BuildMenuItemBlock()
{
    // The slots run from 1 to CV_MENU_GET_ITEM_CAPTION, which is 4.
    CVPluginBlockHeader* table = NewPluginBlockTable(4);
    SetPluginBlockOperation(table, CV_MENU_SET_ITEM_ENABLED, Routine(&SetItemEnabled));
    SetPluginBlockOperation(table, CV_MENU_GET_ITEM_ENABLED, Routine(&GetItemEnabled));
    SetPluginBlockOperation(table, CV_MENU_SET_ITEM_CAPTION, Routine(&SetItemCaption));
    SetPluginBlockOperation(table, CV_MENU_GET_ITEM_CAPTION, Routine(&GetItemCaption));
    return table;
}

int64_t PluginMemoryBlockCount()
{
    // ReAlloc swaps one address for another, so resizing an existing block leaves this count
    // unchanged.
    return int64_t(HandedOut().size());
}
