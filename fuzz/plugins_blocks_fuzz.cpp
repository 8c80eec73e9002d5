// Drives the host's document, layer, pixel, selection, guide, iterator,
// settings, network, preset, dialog and hook blocks with arbitrary
// arguments, as a plug-in could: indexes, sizes, coordinates, flags, texts,
// null pointers, pointers the host never handed out, and handles of a
// document closed in between. Buffers are as large as the interface asks
// (whole rows, columns and areas of the small test document), so a read or
// write past them is the host's fault.

#include "FuzzSupport.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "files/plugins/PluginInterface.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "../tests/history/FakeDocumentWindow.h"
#include "operations/PaintFormHelper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The history tests' document window: a real engine document and selection.
struct TWindow
{
    TFakeDocumentWindow Window {5, 48, 40, 72};
    // Points into the document and selection of Window beside it, so a TWindow must stay at one
    // address once NewWindow has filled it in.
    TCVDocumentContext Context;
};

// Held through unique_ptr so that growing or erasing moves just the pointers. The contexts and the
// lookups by window address depend on the windows themselves staying in place.
std::vector<std::unique_ptr<TWindow>> g_Windows;

// Opens a test document with a background, a bitmap, a text and a group layer, so that the layer
// operations meet each of these kinds. The window goes to the end of g_Windows, and the one at the
// front counts as the active document.
void NewWindow(int32_t id)
{
    auto window = std::make_unique<TWindow>();
    window->Window.Id = id;
    window->Context.Document = &window->Window.Doc();
    window->Context.Selection = &window->Window.View->Sel;
    AddBackgroundLayer(&window->Context, QStringLiteral("Hintergrund"), 0xFFFFFF);
    AddBitmapLayer(&window->Context, QStringLiteral("Ebene"), 40, 30, pfRGBA, 0xFF336699, -1, 255, 0, bmBlend, false);
    AddTextLayer(&window->Context, QStringLiteral("Text"), -1, 255, 0, bmBlend, false);
    AddGroupLayer(&window->Context, QStringLiteral("Gruppe"), -1, 0, false);
    g_Windows.push_back(std::move(window));
}

// Sets up the services and the host on the first call and returns the same host for later inputs.
// The service callbacks look at g_Windows when they are called, so they follow the documents of
// the current input without being set again.
TCVPluginManager& Host()
{
    static std::unique_ptr<TCVPluginManager> manager = [] {
        fuzz::Folder();
        PluginServices.DocumentCount = [] { return int32_t(g_Windows.size()); };
        PluginServices.DocumentAt = [](int32_t i) -> TCVDocumentWindowAccess* {
            // Negative and too large indexes give null, so after one of two documents has closed
            // index 1 finds nothing.
            return i >= 0 && i < int32_t(g_Windows.size()) ? &g_Windows[size_t(i)]->Window : nullptr;
        };
        PluginServices.ActiveDocument = []() -> TCVDocumentWindowAccess* {
            return g_Windows.empty() ? nullptr : &g_Windows.front()->Window;
        };
        // Finds the context by comparing window addresses, without looking into the pointer it is
        // given; a window that has left the list gives null.
        PluginServices.DocumentContext = [](TCVDocumentWindowAccess* w) -> TCVDocumentContext* {
            for (auto& window : g_Windows)
                if (&window->Window == w)
                    return &window->Context;
            return nullptr;
        };
        PluginServices.BlendModeToListIndex = [](uint8_t mode) { return int32_t(mode); };
        // The list index is cut to eight bits, so 256 becomes mode 0 and -1 becomes 255.
        PluginServices.ListIndexToBlendMode = [](int32_t index) { return uint8_t(index); };
        AreaIteratorProcessMessagesHook = [] {};
        // Static because the global pointer keeps referring to it after this setup returns. Its
        // construction ends before that of the host, so at exit the host is destroyed first.
        static TCVPreferencesManager preferences(std::make_unique<TCVNoSecretStore>());
        PreferencesManager = &preferences;
        CreateStringBufferManager();
        auto host = std::make_unique<TCVPluginManager>();
        // The global stays valid after the return, because moving the unique_ptr does not move the
        // manager it owns.
        PluginManager = host.get();
        host->RegisterHostBlocks();
        return host;
    }();
    return *manager;
}

// Reads the input front to back; zeros once it runs out.
class TInput
{
public:
    // Keeps the pointer without copying, so the input must outlive the reader.
    TInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_Pos < m_Size; }
    uint8_t Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
    int32_t Int()
    {
        // Puts four bytes together with the lowest first: 01 02 00 00 gives 513, and four FF bytes
        // give -1. Missing bytes count as zero.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return int32_t(value);
    }
    // Mostly small values around the document's size, sometimes any.
    int32_t Coordinate()
    {
        const uint8_t kind = Byte();
        // A first byte below 200 gives -64 to 191 from the next byte, for example 64 gives 0. From
        // 200 on, four more bytes give any 32-bit value.
        return kind < 200 ? int32_t(Byte()) - 64 : Int();
    }
    // A size of something the host would make: small, negative, or just
    // beyond the limit (large ones are refused or cost only time).
    int32_t Size()
    {
        const uint8_t kind = Byte();
        // A first byte below 250 gives -16 to 239 from the next byte; the other six values give
        // 25000 and use no further byte.
        return kind < 250 ? int32_t(Byte()) - 16 : 25000;
    }
    // A text of the input (null or zero-terminated), kept alive in texts.
    const CVChar16* Text(std::vector<std::vector<CVChar16>>& texts)
    {
        // 255 stands for a null pointer. Any other value modulo 24 is the number of units, so 0
        // and 24 both give an empty text and 23 is the longest.
        const uint8_t length = Byte();
        if (length == 255)
            return nullptr;
        std::vector<CVChar16> text;
        for (uint8_t i = 0; i < length % 24; ++i)
            text.push_back(CVChar16(Byte() | (Byte() << 8)));
        // The drawn units may contain zeros themselves, so a reader that stops at the first zero
        // can see a shorter text than was drawn.
        text.push_back(0);
        texts.push_back(std::move(text));
        // The pointer stays good when texts grows later, because moving an inner vector keeps its
        // storage.
        return texts.back().data();
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

// Fetches an operation from one of the host's blocks and casts it to F. Nothing checks the cast,
// so the caller must name the function type that belongs to the slot.
template<class F>
F BlockOp(int32_t block, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginBlockOperation(HostGetBlock(block), slot));
}

// Takes the operation from the handle itself, so the handle must be one the host made; callers
// pass source, never the handle under test. As in BlockOp, F has to fit the slot.
template<class F>
F HandleOp(const void* handle, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginHandleOperation(handle, slot));
}

// The callback given to the area iterator. Changing the first byte makes it write to the buffer as
// well as read it, except that a format whose low eight bits are zero leaves the value as it was.
void Block(const int32_t*, void* buffer, int32_t format, void*)
{
    static_cast<uint8_t*>(buffer)[0] ^= uint8_t(format);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCVPluginManager& host = Host();
    // Documents are made anew for each input, because the previous run cleared the list and its
    // steps may have closed some.
    NewWindow(1);
    NewWindow(2);
    TInput in(data, size);
    // Keeps the drawn texts until the end of the input, so a pointer passed in one step is still
    // good in later ones.
    std::vector<std::vector<CVChar16>> texts;
    // Handles the host gave, plus null and a record it never made.
    alignas(8) static uint8_t foreign[512];
    std::vector<void*> handles = {nullptr, foreign};
    // The handles by kind: a handle's operations are taken from a real
    // handle of that kind, as a plug-in does, and called with any handle.
    enum { kDocument, kLayer, kData, kFetcher, kChannel, kKinds };
    std::vector<void*> pools[kKinds];
    // Room for 64 by 64 pixels plus 48 by 40 pixels at four bytes each: 16384 + 7680 = 24064
    // bytes. The data and pixel operations below share it.
    std::vector<uint8_t> buffer(64 * 64 * 4 + 48 * 40 * 4);
    // Draws from handles of all kinds together. The list starts with two entries and never
    // shrinks, so the modulo has no zero divisor and handles of closed documents keep turning up.
    auto handle = [&] { return handles[in.Byte() % handles.size()]; };
    // Records a handle in the common list and in the pool of its kind. Null results are dropped,
    // so a pool entry can be used as a source of operations.
    auto keep = [&](int kind, void* h) {
        if (h != nullptr) {
            handles.push_back(h);
            pools[kind].push_back(h);
        }
    };
    // A real handle of the kind to take operations from (null: none yet),
    // and the handle the operation is called with.
    void* source = nullptr;
    // Sets source as a side effect and returns the handle to call with: source itself for a second
    // byte below 200, otherwise one from the common list. With three handles in the pool, a first
    // byte of 7 picks index 1. An empty pool leaves source null, which callers must test before
    // they fetch an operation.
    auto target = [&](int kind) {
        source = pools[kind].empty() ? nullptr : pools[kind][in.Byte() % pools[kind].size()];
        return in.Byte() < 200 ? source : handle();
    };

    // At most 64 operations run for one input. The end of the input is tested just between steps,
    // so a step that has begun finishes on zeros.
    for (int steps = 0; steps < 64 && in.More(); ++steps) {
        switch (in.Byte() % 25) {
        case 0: keep(kDocument, BlockOp<CVDocumentGetFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET)(in.Int())); break;
        case 1: keep(kDocument, BlockOp<CVDocumentGetActiveFunc>(CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET_ACTIVE)()); break;
        case 2: keep(kLayer, BlockOp<CVLayerGetFunc>(CV_BLOCK_LAYER, CV_LAYER_GET)(handle(), in.Int())); break;
        case 3: {
            // The arguments are drawn into locals one after another, because the language does not
            // fix the order in which call arguments are evaluated. This way the same bytes give
            // the same document, name and sizes.
            void* document = handle();
            const CVChar16* name = in.Text(texts);
            const int32_t w = in.Size(), h = in.Size();
            keep(kLayer, BlockOp<CVLayerCreateNewFunc>(CV_BLOCK_LAYER, CV_LAYER_CREATE_NEW)(document, name, w, h, in.Byte() % 5));
            break;
        }
        case 4: BlockOp<CVLayerSetActiveFunc>(CV_BLOCK_LAYER, CV_LAYER_SET_ACTIVE)(handle(), handle()); break;
        case 5: {
            // Any layer-handle operation, by the kind of its arguments.
            void* layer = target(kLayer);
            if (source == nullptr)
                break;
            // Slots count from 1: byte 0 gives slot 1, and the highest slot equals
            // CV_LAYER_HANDLE_OPERATIONS.
            const int32_t slot = 1 + in.Byte() % CV_LAYER_HANDLE_OPERATIONS;
            CVPluginColor colour;
            CVPluginPoint point;
            // Sorts the slots by function type. Slots not named here are called as getters that
            // take just the handle, so a new operation with other arguments needs a case of its
            // own.
            switch (slot) {
            case CV_LAYER_HANDLE_GET_COLOR:
            case CV_LAYER_HANDLE_GET_TEXT_FONT_COLOR:
                HandleOp<CVLayerGetColorFunc>(source, slot)(&colour, layer);
                break;
            case CV_LAYER_HANDLE_GET_POSITION: HandleOp<CVLayerGetPositionFunc>(source, slot)(&point, layer); break;
            case CV_LAYER_HANDLE_SET_POSITION:
                HandleOp<CVLayerSetPositionFunc>(source, slot)(layer, in.Int(), in.Int());
                break;
            case CV_LAYER_HANDLE_SET_GROUPING: HandleOp<CVLayerSetGroupingFunc>(source, slot)(layer, handle()); break;
            case CV_LAYER_HANDLE_GET_NAME:
            case CV_LAYER_HANDLE_GET_TEXT_FONT_NAME:
            case CV_LAYER_HANDLE_GET_TEXT_CONTENT: HandleOp<CVLayerGetTextFunc>(source, slot)(layer); break;
            case CV_LAYER_HANDLE_SET_NAME: HandleOp<CVLayerSetTextFunc>(source, slot)(layer, in.Text(texts)); break;
            case CV_LAYER_HANDLE_SET_TEXT_FONT_NAME:
            case CV_LAYER_HANDLE_SET_TEXT_CONTENT:
                HandleOp<CVLayerSetTextByteFunc>(source, slot)(layer, in.Text(texts));
                break;
            case CV_LAYER_HANDLE_SET_OPACITY:
            case CV_LAYER_HANDLE_SET_BLEND_MODE:
            case CV_LAYER_HANDLE_SET_COLOR:
            case CV_LAYER_HANDLE_SET_PROPERTIES:
            case CV_LAYER_HANDLE_SET_TEXT_FONT_STYLE:
            case CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE:
            case CV_LAYER_HANDLE_SET_TEXT_FONT_COLOR:
            case CV_LAYER_HANDLE_SET_TEXT_ANTI_ALIAS:
                HandleOp<CVLayerSetIntFunc>(source, slot)(layer, in.Int());
                break;
            case CV_LAYER_HANDLE_TEXT_RENDER_CONTENT: break;  // needs a font renderer
            default: HandleOp<CVLayerGetIntFunc>(source, slot)(layer); break;
            }
            break;
        }
        case 6: {
            void* layer = handle();
            // The remainder keeps the sign of the drawn value, so the argument runs from -5 to 5;
            // -7 gives -1.
            keep(kData, BlockOp<CVDataGetLayerDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_LAYER_DATA)(layer, in.Int() % 6));
            break;
        }
        case 7: keep(kData, BlockOp<CVDataGetSelectionDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_SELECTION_DATA)(handle())); break;
        case 8: {
            void* access = target(kData);
            if (source == nullptr)
                break;
            const int32_t slot = 1 + in.Byte() % CV_DATA_HANDLE_OPERATIONS;
            CVPluginSize result;
            // The branches follow the function types: size result, plain integer, area with four
            // coordinates, and single line for the remaining slots. The last two get a null buffer
            // for 8 of the 256 byte values.
            if (slot == CV_DATA_HANDLE_GET_SIZE)
                HandleOp<CVDataGetSizeFunc>(source, slot)(&result, access);
            else if (slot == CV_DATA_HANDLE_GET_COLOR_FORMAT || slot == CV_DATA_HANDLE_GET_BPP)
                HandleOp<CVDataGetIntFunc>(source, slot)(access);
            else if (slot == CV_DATA_HANDLE_GET_AREA || slot == CV_DATA_HANDLE_SET_AREA)
                HandleOp<CVDataAreaFunc>(source, slot)(access, in.Coordinate(), in.Coordinate(), in.Coordinate(),
                                                       in.Coordinate(), in.Byte() < 8 ? nullptr : buffer.data());
            else
                HandleOp<CVDataLineFunc>(source, slot)(access, in.Coordinate(), in.Byte() < 8 ? nullptr : buffer.data());
            break;
        }
        case 9: {
            void* access = handle();
            keep(kFetcher, BlockOp<CVFetcherCreateNewFunc>(CV_BLOCK_PIXEL_FETCHER, CV_FETCHER_CREATE_NEW)(access, in.Byte() & 1));
            break;
        }
        case 10: {
            void* fetcher = target(kFetcher);
            if (source == nullptr)
                break;
            const int32_t slot = 1 + in.Byte() % CV_FETCHER_HANDLE_OPERATIONS;
            // Relies on the slot numbering: slots up to CV_FETCHER_HANDLE_SET_PIXEL take two
            // coordinates and a buffer, the later ones a single integer.
            if (slot <= CV_FETCHER_HANDLE_SET_PIXEL)
                HandleOp<CVFetcherPixelFunc>(source, slot)(fetcher, in.Coordinate(), in.Coordinate(),
                                                            in.Byte() < 8 ? nullptr : buffer.data());
            else
                HandleOp<CVFetcherSetIntFunc>(source, slot)(fetcher, in.Int());
            break;
        }
        case 11: {
            void* document = handle();
            BlockOp<CVSelectionCreateNewFunc>(CV_BLOCK_SELECTION, CV_SELECTION_CREATE_NEW)(
                document, in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Int());
            break;
        }
        case 12: {
            CVPluginSize size;
            CVPluginRect rect;
            // Each of the three queries draws its own handle, so they may ask about different
            // documents or about something that is no document.
            BlockOp<CVSelectionIsPresentFunc>(CV_BLOCK_SELECTION, CV_SELECTION_IS_PRESENT)(handle());
            BlockOp<CVSelectionGetSizeFunc>(CV_BLOCK_SELECTION, CV_SELECTION_GET_SIZE)(&size, handle());
            BlockOp<CVSelectionGetBoundsFunc>(CV_BLOCK_SELECTION, CV_SELECTION_GET_BOUNDS)(&rect, handle());
            break;
        }
        case 13: {
            void* document = handle();
            switch (in.Byte() % 5) {
            case 0: keep(kChannel, BlockOp<CVChannelGetFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_GET)(document, in.Int())); break;
            case 1: keep(kChannel, BlockOp<CVChannelGetActiveFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_GET_ACTIVE)(document)); break;
            case 2: BlockOp<CVChannelSetActiveFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_SET_ACTIVE)(document, handle()); break;
            case 3: {
                const CVChar16* name = in.Text(texts);
                const int32_t w = in.Size(), h = in.Size();
                keep(kChannel, BlockOp<CVChannelCreateNewFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_CREATE_NEW)(document, name, w, h));
                break;
            }
            default: BlockOp<CVChannelGetCountFunc>(CV_BLOCK_SELECTION_CHANNELS, CV_CHANNEL_GET_COUNT)(document); break;
            }
            break;
        }
        case 14: {
            void* channel = target(kChannel);
            if (source == nullptr)
                break;
            CVPluginPoint point;
            switch (in.Byte() % 5) {
            case 0: HandleOp<CVChannelGetNameFunc>(source, CV_CHANNEL_HANDLE_GET_NAME)(channel); break;
            case 1: HandleOp<CVChannelSetNameFunc>(source, CV_CHANNEL_HANDLE_SET_NAME)(channel, in.Text(texts)); break;
            case 2: HandleOp<CVChannelGetPositionFunc>(source, CV_CHANNEL_HANDLE_GET_POSITION)(&point, channel); break;
            case 3: HandleOp<CVChannelSetPositionFunc>(source, CV_CHANNEL_HANDLE_SET_POSITION)(channel, in.Int(), in.Int()); break;
            // Asks for access to the channel's pixels. The result joins the data pool, so later
            // steps can run the data operations on a selection channel as well as on a layer.
            default:
                keep(kData, BlockOp<CVDataGetSelectionChannelDataFunc>(CV_BLOCK_DATA_ACCESS, CV_DATA_GET_SELECTION_CHANNEL_DATA)(channel));
                break;
            }
            break;
        }
        case 15: {
            void* document = handle();
            const int32_t slot = 1 + in.Byte() % 7;
            // Removing all guides is called through the type of the count function, as both take
            // just the document; the result is ignored.
            if (slot == CV_GUIDES_GET_COUNT || slot == CV_GUIDES_REMOVE_ALL)
                BlockOp<CVGuidesGetCountFunc>(CV_BLOCK_GUIDES, slot)(document);
            else if (slot == CV_GUIDES_GET_POSITION || slot == CV_GUIDES_GET_ORIENTATION)
                BlockOp<CVGuidesGetFunc>(CV_BLOCK_GUIDES, slot)(document, in.Int());
            else
                BlockOp<CVGuidesSetFunc>(CV_BLOCK_GUIDES, slot)(document, in.Int(), in.Int());
            break;
        }
        case 16: {
            void* layer = handle();
            const int32_t flags = in.Byte();
            BlockOp<CVIteratorProcessFunc>(CV_BLOCK_AREA_ITERATOR, 1 + in.Byte() % 2)(
                layer, flags, in.Byte() < 8 ? nullptr : &Block, nullptr);
            break;
        }
        case 17: {
            // The settings block is called from two states: bytes 0 to 31, one in eight, leave no
            // command set (-1), the others set the run command.
            PluginLoaderStaticData.CallingCommand = in.Byte() < 32 ? -1 : CV_COMMAND_RUN;
            // The id is 0 to 5 bytes copied from the start of the foreign record, so the default
            // step below also changes which ids are tried.
            PluginLoaderStaticData.CallingId = QByteArray(reinterpret_cast<const char*>(foreign), in.Byte() % 6);
            const CVChar16* name = in.Text(texts);
            const int32_t slot = 1 + in.Byte() % 6;
            if (slot == CV_SETTINGS_GET_STRING)
                BlockOp<CVSettingsGetStringFunc>(CV_BLOCK_SETTINGS_STORAGE, slot)(name, in.Text(texts));
            else if (slot == CV_SETTINGS_SET_STRING)
                BlockOp<CVSettingsSetStringFunc>(CV_BLOCK_SETTINGS_STORAGE, slot)(name, in.Text(texts));
            else
                BlockOp<CVSettingsGetIntFunc>(CV_BLOCK_SETTINGS_STORAGE, slot)(name, in.Int());
            // The loader data is global and outlives the input, so the command is put back to -1
            // before another step runs.
            PluginLoaderStaticData.CallingCommand = -1;
            break;
        }
        case 18: {
            const int32_t slot = 1 + in.Byte() % 10;
            // The two integer getters have to be picked out before the test for odd slots, which
            // treats what is left as text getters. The remaining slots are setters, again with the
            // integer ones first.
            if (slot == CV_NETWORK_GET_USE_PROXY || slot == CV_NETWORK_GET_PROXY_PORT)
                BlockOp<CVNetworkGetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, slot)();
            else if (slot % 2 == 1)
                BlockOp<CVNetworkGetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, slot)();
            else if (slot == CV_NETWORK_SET_USE_PROXY || slot == CV_NETWORK_SET_PROXY_PORT)
                BlockOp<CVNetworkSetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, slot)(in.Int());
            else
                BlockOp<CVNetworkSetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, slot)(in.Text(texts));
            break;
        }
        case 19: {
            // One drawn number serves as the hook kind, the preset kind and the preferences page,
            // so an unknown value reaches all three blocks in one step.
            const int32_t kind = in.Int();
            BlockOp<CVHookSetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_SET_ROUTINE)(kind, nullptr);
            BlockOp<CVHookGetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_GET_ROUTINE)(kind);
            BlockOp<CVHookSetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_SET_ENGINE_ROUTINE)(
                kind, reinterpret_cast<CVPluginRoutine>(&Block));  // refused outside start-up
            BlockOp<CVHookGetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_GET_ENGINE_ROUTINE)(kind);
            BlockOp<CVPresetGetActiveFunc>(CV_BLOCK_PRESETS, CV_PRESET_GET_ACTIVE)(kind);
            BlockOp<CVPresetGetCountFunc>(CV_BLOCK_PRESETS, CV_PRESET_GET_COUNT)(kind);
            BlockOp<CVGuiGetPreferencesPageFunc>(CV_BLOCK_GUI_HANDLES, CV_GUI_GET_PREFERENCES_PAGE)(kind);
            break;
        }
        case 20: {
            // There is no pool for dialogs, so this is null, the foreign record or a handle of
            // another kind. All three calls get the same one.
            void* dialog = handle();
            BlockOp<CVNotifySetCheckBoxFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_SET_CHECK_BOX)(dialog, in.Text(texts), 1, 1);
            BlockOp<CVNotifyAddMessageLineFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_ADD_MESSAGE_LINE)(dialog, in.Text(texts));
            BlockOp<CVNotifyDialogFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_GET_CHECK_BOX_CHECKED)(dialog);
            break;
        }
        // Erasing destroys the window with its document, while handles and pools keep their
        // entries. Once both documents are closed the services report a count of 0 and no active
        // document.
        case 21:
            // A document closes: its handles must find nothing from now on.
            if (!g_Windows.empty())
                g_Windows.erase(g_Windows.begin() + in.Byte() % g_Windows.size());
            break;
        case 22:
            // An odd byte installs a new undo item, an even one passes null.
            host.SetUndoItem(in.Byte() & 1 ? std::make_unique<TCVPluginUndoItem>(QStringLiteral("Filter")) : nullptr);
            break;
        case 23: {
            void* document = target(kDocument);
            if (source == nullptr)
                break;
            const int32_t slot = 1 + in.Byte() % CV_DOCUMENT_HANDLE_OPERATIONS;
            CVPluginSize size;
            CVPluginColor colour;
            // The close slot matches none of these branches, so drawing it calls nothing;
            // documents close through the step that erases a window.
            if (slot == CV_DOCUMENT_HANDLE_GET_SIZE)
                HandleOp<CVDocumentGetSizeFunc>(source, slot)(&size, document);
            else if (slot == CV_DOCUMENT_HANDLE_GET_PAPER_COLOR)
                HandleOp<CVDocumentGetPaperColorFunc>(source, slot)(&colour, document);
            else if (slot == CV_DOCUMENT_HANDLE_GET_FILE_NAME)
                HandleOp<CVDocumentGetFileNameFunc>(source, slot)(document);
            else if (slot == CV_DOCUMENT_HANDLE_SET_FILE_NAME)
                HandleOp<CVDocumentSetFileNameFunc>(source, slot)(document, in.Text(texts));
            else if (slot == CV_DOCUMENT_HANDLE_SET_MODIFIED || slot == CV_DOCUMENT_HANDLE_SET_PAPER_COLOR
                     || slot == CV_DOCUMENT_HANDLE_SET_DPI)
                HandleOp<CVDocumentSetIntFunc>(source, slot)(document, in.Int());
            else if (slot != CV_DOCUMENT_HANDLE_CLOSE)
                HandleOp<CVDocumentGetIntFunc>(source, slot)(document);
            break;
        }
        // Fills all 512 bytes from the input, then with zeros. With 512 bytes or fewer left this
        // is the last step, as the loop finds no more input.
        default:
            // Another plug-in's garbage in the foreign record.
            for (uint8_t& byte : foreign)
                byte = in.Byte();
            break;
        }
    }
    // The host lives on into the next input, so what this one left behind is dropped: collected
    // objects first, while documents still open exist, then the undo item, and the windows last.
    host.ObjectCollector().Release();
    host.SetUndoItem(nullptr);
    g_Windows.clear();
    return 0;
}
