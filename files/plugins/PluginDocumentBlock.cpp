/*
 * Gives plug-ins the open document windows, handles to work on them, and the name of the current
 * file. Get, GetActive and CreateNew each end in NewPluginDocumentHandle, which builds a record
 * carrying its own routine slots. When the plug-in calls one of those slots it passes the handle
 * back, and PluginHandleWindow looks the window up again by id. The handles live in the object
 * collector of PluginManager, and the windows are reached through the PluginServices callbacks.
 * SetModified, SetPaperColor, SetDPI, Repaint and Close share their results: 0 for done, -2 when
 * the target is not found, -1 when the guard caught an error.
 */
#include "files/plugins/PluginDocumentBlock.h"

#include "engine/FGE_Document.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "foundation/LanguageManager.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"

#include <algorithm>

namespace {

// What the Object of a document handle points to. The object collector owns it, and it keeps an id
// rather than a window pointer so that nothing in it can dangle.
struct TDocumentRef
{
    int32_t DocumentId;
};

// Brings routines of different signatures to the one pointer type the tables store. The caller has
// to cast back to the real signature before calling, so changing a routine's parameters here
// breaks plug-ins without any compile error.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// A missing callback or a negative count both become 0. The loops and index checks built on this
// then never ask for a window.
int32_t WindowCount()
{
    return PluginServices.DocumentCount ? std::max(PluginServices.DocumentCount(), 0) : 0;
}

void* Get(int32_t index)
{
    return GuardedPluginCall("Plugin_Document_Get", static_cast<void*>(nullptr), [&]() -> void* {
        const int32_t count = WindowCount();
        if (count == 0)
            return nullptr;
        // An index out of range is moved to the nearest window: with three windows open, 7 gives
        // window 2 and -1 gives window 0. The clamp needs a count of at least 1, which is why 0 is
        // handled first.
        return NewPluginDocumentHandle(PluginServices.DocumentAt(std::clamp(index, 0, count - 1)));
    });
}

void* GetActive()
{
    return GuardedPluginCall("Plugin_Document_GetActive", static_cast<void*>(nullptr), [&]() -> void* {
        return NewPluginDocumentHandle(PluginServices.ActiveDocument ? PluginServices.ActiveDocument() : nullptr);
    });
}

void* CreateNew(const CVChar16* name, int32_t width, int32_t height, int32_t type)
{
    return GuardedPluginCall("Plugin_Document_CreateNew", static_cast<void*>(nullptr), [&]() -> void* {
        // The size is checked at 4 bytes a pixel whatever the type, and before anything is
        // created.
        if (!PluginNewSizeAllowed(width, height, 1, 4))
            return nullptr;
        bool ok = true;
        QString title = PluginText16(name, ok);
        if (!ok)
            return nullptr;
        if (title.isEmpty() && PluginServices.MakeUntitledName)
            title = PluginServices.MakeUntitledName();
        // The caption depends on the kind of the running plug-in: a document made by a file loader
        // counts as opened, one made by any other plug-in, or with none running, as new.
        const TCVPluginItem* running = PluginLoaderStaticData.CurrentPlugin;
        const bool loader = running != nullptr && running->Kind == CV_KIND_FILE_LOADER;
        const QString caption = TranslateText(loader ? QStringLiteral("Öffnen") : QStringLiteral("Neu"));
        if (!PluginServices.CreateDocument)
            return nullptr;
        TCVDocumentWindowAccess* window =
            PluginServices.CreateDocument(title, width, height, type == 1 || type == 2 ? 3 : 2, caption, 72);
        if (window == nullptr)
            return nullptr;
        // The bits are added to the flags already gathered, and only once a window exists, so a
        // failed creation leaves no trace in them.
        PluginManager->SetChangeFlags(uint8_t(PluginManager->ChangeFlags() | pcDocumentCreated | pcDocumentMade));
        return NewPluginDocumentHandle(window);
    });
}

int32_t GetCount()
{
    return GuardedPluginCall("Plugin_Document_GetCount", int32_t(-1), [] { return WindowCount(); });
}

// A null window passes straight through PluginWindowContext, so callers can hand over the result
// of PluginHandleWindow unchecked.
TFGEDocument* DocumentOf(TCVDocumentWindowAccess* window)
{
    TCVDocumentContext* context = PluginWindowContext(window);
    return context != nullptr ? context->Document : nullptr;
}

// The result is set to 0 by 0 before the lookup, so a plug-in with a dead handle reads zeros and
// not whatever its memory held.
void GetSize(CVPluginSize* result, const void* handle)
{
    GuardedPluginCall("Plugin_Document_GetSize", 0, [&] {
        if (result == nullptr)
            return 0;
        *result = {0, 0};
        if (TFGEDocument* document = DocumentOf(PluginHandleWindow(handle)))
            *result = {document->Width(), document->Height()};
        return 0;
    });
}

const CVChar16* GetFileName(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_GetFileName", static_cast<const CVChar16*>(nullptr),
                             [&]() -> const CVChar16* {
                                 TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
                                 if (window == nullptr || !PluginServices.DocumentFileName)
                                     return nullptr;
                                 return PluginReturnText(PluginServices.DocumentFileName(window));
                             });
}

uint8_t SetFileName(const void* handle, const CVChar16* name)
{
    return GuardedPluginCall("Plugin_Document_SetFileName", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        bool ok = true;
        const QString text = PluginText16(name, ok);
        // A null name is refused on its own account, apart from the conversion result. An empty
        // but valid text is passed on.
        if (window == nullptr || name == nullptr || !ok)
            return uint8_t(CV_BYTE_REFUSED);
        if (PluginServices.SetDocumentFileName)
            PluginServices.SetDocumentFileName(window, text);
        return uint8_t(CV_BYTE_DONE);
    });
}

int32_t GetModified(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_GetModified", int32_t(0), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        // Any set bit counts as modified, not just the two that SetModified adds.
        return window != nullptr && window->ChangeFlags() != 0 ? CV_TRUE : CV_FALSE;
    });
}

int32_t SetModified(const void* handle, int32_t)
{
    return GuardedPluginCall("Plugin_Document_SetModified", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        if (window == nullptr)
            return int32_t(-2);
        // Adds the two lowest bits and keeps the others, so flags of 4 become 7.
        window->SetChangeFlags(uint8_t(window->ChangeFlags() | 3));
        return int32_t(0);
    });
}

// White is written before the guarded part starts, so the plug-in gets a usable colour even when
// the handle is dead or the lookup throws. The bytes go out in the order blue, green, red.
void GetPaperColor(CVPluginColor* result, const void* handle)
{
    if (result == nullptr)
        return;
    *result = {255, 255, 255};
    GuardedPluginCall("Plugin_Document_GetPaperColor", 0, [&] {
        if (TCVDocumentWindowAccess* window = PluginHandleWindow(handle)) {
            const TCVPaperColor paper = window->PaperColor();
            *result = {paper.Blue, paper.Green, paper.Red};
        }
        return 0;
    });
}

int32_t SetPaperColor(const void* handle, int32_t colour)
{
    return GuardedPluginCall("Plugin_Document_SetPaperColor", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        if (window == nullptr)
            return int32_t(-2);
        // The lowest byte fills the first member of the paper colour: 0x112233 is stored as 0x33,
        // 0x22, 0x11. The top byte is dropped.
        window->SetPaperColor({uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
        return int32_t(0);
    });
}

int32_t GetDPI(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_GetDPI", int32_t(0), [&] {
        TFGEDocument* document = DocumentOf(PluginHandleWindow(handle));
        return document != nullptr ? document->Resolution() : int32_t(0);
    });
}

int32_t SetDPI(const void* handle, int32_t dpi)
{
    return GuardedPluginCall("Plugin_Document_SetDPI", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        TFGEDocument* document = DocumentOf(window);
        if (GetDocumentViewer(window) == nullptr || document == nullptr)
            return int32_t(-2);
        // Width and height are passed back unchanged, so only the resolution differs. Zero and
        // negative values become 72 and large ones stop at 1000: -5 gives 72, 300 stays, 5000
        // gives 1000.
        document->SetSize(document->Width(), document->Height(), dpi <= 0 ? 72 : std::min(dpi, 1000));
        return int32_t(0);
    });
}

int32_t Repaint(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_Repaint", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        if (window == nullptr)
            return int32_t(-2);
        if (PluginServices.RefreshView)
            PluginServices.RefreshView(window, 1);
        return int32_t(0);
    });
}

int32_t Close(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_Close", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        if (window == nullptr)
            return int32_t(-2);
        if (PluginServices.CloseDocument)
            PluginServices.CloseDocument(window);
        return int32_t(0);
    });
}

// Gives -1 both for a handle without a window and for a caught error.
int32_t GetIdentID(const void* handle)
{
    return GuardedPluginCall("Plugin_Document_GetIdentID", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(handle);
        return window != nullptr ? window->DocumentId() : int32_t(-1);
    });
}

// Catches exceptions itself, since none may pass into the plug-in, and gives nullptr then. Without
// a manager the text returned is an empty one.
const CVChar16* FileGetFileName()
{
    try {
        return PluginReturnText(PluginManager != nullptr ? PluginManager->CurrentFileName() : QString());
    } catch (...) {
        return nullptr;
    }
}

int32_t FileNothing()
{
    return 0;
}

} // namespace

// The sides are tested first, so an impossible size never reaches the memory guard and its
// possible question to the user. The product is formed in 64 bits because 30000 by 30000 at 4
// bytes is 3,600,000,000, more than an int32_t holds.
bool PluginNewSizeAllowed(int32_t width, int32_t height, int32_t least, int64_t bytesPerPixel)
{
    if (width < least || height < least || width > kMaxDocumentSide || height > kMaxDocumentSide)
        return false;
    return CheckMemoryForCommand(2, int64_t(width) * height * bytesPerPixel);
}

// Searches the windows open at this moment and skips empty entries. DocumentAt is called without a
// test of its own, so it has to be set whenever DocumentCount is.
TCVDocumentWindowAccess* FindPluginDocumentWindow(int32_t documentId)
{
    const int32_t count = WindowCount();
    for (int32_t i = 0; i < count; ++i)
        if (TCVDocumentWindowAccess* window = PluginServices.DocumentAt(i);
            window != nullptr && window->DocumentId() == documentId)
            return window;
    return nullptr;
}

TCVDocumentContext* PluginWindowContext(TCVDocumentWindowAccess* window)
{
    return window != nullptr && PluginServices.DocumentContext ? PluginServices.DocumentContext(window) : nullptr;
}

// The collector takes both the record, under the document tag, and the id object it points to, so
// the plug-in has nothing to free. Each call makes a new record, even for a window that already
// has one.
void* NewPluginDocumentHandle(TCVDocumentWindowAccess* window)
{
    if (window == nullptr || PluginManager == nullptr)
        return nullptr;
    TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
    CVPluginHandleHeader* record = collector.AddTaggedBlock(kDocumentHandleTag, NewPluginHandleRecord(CV_DOCUMENT_HANDLE_OPERATIONS));
    record->Object = collector.AddObject(std::make_unique<TDocumentRef>(TDocumentRef {window->DocumentId()}));
    // The routine slots lie directly behind the header, so record + 1 is the first of them.
    auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
    // A plug-in picks a routine by its position, so this order is part of the interface and must
    // not change. A new routine also needs a higher CV_DOCUMENT_HANDLE_OPERATIONS, which sizes the
    // record too.
    const CVPluginRoutine operations[CV_DOCUMENT_HANDLE_OPERATIONS] = {
        Routine(&GetSize),     Routine(&GetFileName),   Routine(&SetFileName), Routine(&GetModified),
        Routine(&SetModified), Routine(&GetPaperColor), Routine(&SetPaperColor), Routine(&GetDPI),
        Routine(&SetDPI),      Routine(&Repaint),       Routine(&Close),       Routine(&GetIdentID),
    };
    std::copy(std::begin(operations), std::end(operations), operationSlots);
    return record;
}

TCVDocumentWindowAccess* PluginHandleWindow(const void* handle)
{
    // The collector is asked about the pointer before Object is read through it. The tag matters
    // as much as the address: a layer handle is collected as well, but its object must not be read
    // as a TDocumentRef.
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle), kDocumentHandleTag))
        return nullptr;
    const auto* ref = static_cast<const TDocumentRef*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
    return ref != nullptr ? FindPluginDocumentWindow(ref->DocumentId) : nullptr;
}

CVPluginBlockHeader* BuildDocumentBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(4);
    SetPluginBlockOperation(table, CV_DOCUMENT_GET, Routine(&Get));
    SetPluginBlockOperation(table, CV_DOCUMENT_GET_ACTIVE, Routine(&GetActive));
    SetPluginBlockOperation(table, CV_DOCUMENT_CREATE_NEW, Routine(&CreateNew));
    SetPluginBlockOperation(table, CV_DOCUMENT_GET_COUNT, Routine(&GetCount));
    return table;
}

// Slot 2 gets a routine that just returns 0, so both slots of the table are filled.
CVPluginBlockHeader* BuildFileBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(2);
    SetPluginBlockOperation(table, CV_FILE_GET_FILE_NAME, Routine(&FileGetFileName));
    SetPluginBlockOperation(table, 2, Routine(&FileNothing));
    return table;
}
