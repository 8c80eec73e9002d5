// A plug-in library for the plug-in host tests. It does what the test's
// control table (block 5999, added by the test) asks of it:
//   slot 1  void Note(const char* id, int32_t command, int32_t value)
//           every call of PLGMain is told (value 0), and at registration the
//           answers of HostAddBlock (ids "add:4999" and "add:6000")
//   slot 2  int32_t Query(int32_t what, int32_t command)
//           what 0: the flags to set at registration; 1: the value to return;
//           2: non-zero to raise an error inside PLGMain
//           3: at registration, bit 0: also register the filter
//              "TEST_FILTER" (Filter > blur category, name "Test.Filter ",
//              layer formats 3) with an about entry; bit 1: also register
//              300 dummies "TEST_MANY_<n>"
//           4: non-zero to keep parameters: a run (command 2) stores the
//              bytes {value, 2, 3} with SetFilterData (value from query 5);
//              a repeated run (command 3) reads three bytes back with
//              GetFilterData and tells ("data", command, status * 1000 +
//              first byte)
//           6: the filter a run (command 2) plays on the active layer of the
//              active document, each step told as ("filter", step, result):
//              1 inverts the colour bytes of row 20 through the layer's data
//                (twice) and of pixel (30, 25) through a pixel fetcher;
//              2 inverts the colour bytes of every block of the layer's
//                colour bitmap through the area iterator, with the
//                selection (ProcessWidthSel, flags 2)
//              3 inverts the upper half of the layer row by row (the run
//                then returns what query 1 says, a failure for the test)
//              4 as 3, then writes through a null pointer
//              5 writes 64 bytes past the end of every block buffer the
//                area iterator hands it
//              6 as 3, then aborts
//              7 as 3, then divides by zero
//              8 the area iterator's block routine (on several threads)
//                writes through a null pointer
//           7: non-zero to try the host hooks and settings: at every call
//              it replaces the square root (SetRoutine 8) and tells
//              ("hook", command, result), and stores the setting "Zahl"
//              := command + 100 and tells ("setting", command, what
//              GetInteger then reads)
// At registration it registers the items "TEST_PLUGIN_A" and "TEST_PLUGIN_B"
// and adds a table of its own under id 6000 whose slot 1 answers 42.

#include "files/plugins/PluginInterface.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <stdexcept>

namespace {

constexpr int32_t ControlBlock = 5999;
using NoteFunc = void (*)(const char* id, int32_t command, int32_t value);
using QueryFunc = int32_t (*)(int32_t what, int32_t command);

int32_t Answer()
{
    return 42;
}

struct
{
    CVPluginBlockHeader Header;
    CVPluginRoutine Operations[1];
} OwnTable = {{CV_PLUGIN_BLOCK_VERSION, 1}, {reinterpret_cast<CVPluginRoutine>(&Answer)}};

template<class F>
F Operation(const void* table, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginBlockOperation(table, slot));
}

template<class F>
F HandleOperation(const void* handle, int32_t slot)
{
    return reinterpret_cast<F>(CVPluginHandleOperation(handle, slot));
}

// Inverts blue, green and red of each pixel, leaving alpha.
void InvertPixels(uint8_t* pixels, int32_t count, int32_t bpp)
{
    for (int32_t i = 0; i < count; ++i)
        for (int32_t c = 0; c < 3 && c < bpp; ++c)
            pixels[i * bpp + c] = uint8_t(255 - pixels[i * bpp + c]);
}

void InvertBlock(const int32_t* block, void* buffer, int32_t format, void*)
{
    const int32_t bpp = format == 1 ? 1 : format == 3 ? 4 : 3;
    InvertPixels(static_cast<uint8_t*>(buffer), (block[2] - block[0]) * (block[3] - block[1]), bpp);
}

void OverrunBlock(const int32_t* block, void* buffer, int32_t format, void*)
{
    const int32_t bpp = format == 1 ? 1 : format == 3 ? 4 : 3;
    auto* bytes = static_cast<uint8_t*>(buffer);
    const size_t size = size_t(block[2] - block[0]) * size_t(block[3] - block[1]) * size_t(bpp);
    for (size_t i = 0; i < size + 64; ++i)
        bytes[i] = uint8_t(i);
}

// The faults are real faults: the sanitizers of the test builds must not
// report them first.
#define CV_TEST_REAL_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

volatile int32_t Zero = 0;
// Read at run time, so that the compiler cannot see the null pointer.
volatile int32_t* volatile Null = nullptr;

CV_TEST_REAL_FAULT void WriteThroughNull()
{
    *Null = 1;
}

CV_TEST_REAL_FAULT int32_t DivideByZero()
{
    return 100 / Zero;
}

void FaultingBlock(const int32_t*, void*, int32_t, void*)
{
    WriteThroughNull();
}

// Inverts the upper half of the layer through its data handle.
void InvertUpperHalf(const CVPluginHostRecord* host, void* layer, NoteFunc note)
{
    auto getLayerData = Operation<CVDataGetLayerDataFunc>(host->HostGetBlock(CV_BLOCK_DATA_ACCESS),
                                                          CV_DATA_GET_LAYER_DATA);
    void* access = getLayerData != nullptr ? getLayerData(layer, 0) : nullptr;
    if (access == nullptr) {
        note("filter", 1, -100);
        return;
    }
    CVPluginSize size = {0, 0};
    HandleOperation<CVDataGetSizeFunc>(access, CV_DATA_HANDLE_GET_SIZE)(&size, access);
    const int32_t bpp = HandleOperation<CVDataGetIntFunc>(access, CV_DATA_HANDLE_GET_BPP)(access);
    std::vector<uint8_t> row(size_t(size.Width) * size_t(bpp > 0 ? bpp : 1));
    auto getRow = HandleOperation<CVDataLineFunc>(access, CV_DATA_HANDLE_GET_ROW);
    auto setRow = HandleOperation<CVDataLineFunc>(access, CV_DATA_HANDLE_SET_ROW);
    int32_t status = 0;
    for (int32_t y = 0; y < size.Height / 2; ++y) {
        status |= getRow(access, y, row.data());
        InvertPixels(row.data(), size.Width, bpp);
        status |= setRow(access, y, row.data());
    }
    note("filter", 1, status);
}

void RunFilter(const CVPluginHostRecord* host, int32_t scenario, NoteFunc note)
{
    const void* documents = host->HostGetBlock(CV_BLOCK_DOCUMENT);
    const void* layers = host->HostGetBlock(CV_BLOCK_LAYER);
    const void* data = host->HostGetBlock(CV_BLOCK_DATA_ACCESS);
    auto getActive = Operation<CVDocumentGetActiveFunc>(documents, CV_DOCUMENT_GET_ACTIVE);
    auto activeLayer = Operation<CVLayerGetActiveFunc>(layers, CV_LAYER_GET_ACTIVE);
    if (getActive == nullptr || activeLayer == nullptr) {
        note("filter", 0, -100);
        return;
    }
    void* layer = activeLayer(getActive());
    if (scenario == 1) {
        auto getLayerData = Operation<CVDataGetLayerDataFunc>(data, CV_DATA_GET_LAYER_DATA);
        void* access = getLayerData != nullptr ? getLayerData(layer, 0) : nullptr;
        if (access == nullptr) {
            note("filter", 1, -100);
            return;
        }
        CVPluginSize size = {0, 0};
        HandleOperation<CVDataGetSizeFunc>(access, CV_DATA_HANDLE_GET_SIZE)(&size, access);
        const int32_t bpp = HandleOperation<CVDataGetIntFunc>(access, CV_DATA_HANDLE_GET_BPP)(access);
        std::vector<uint8_t> row(size_t(size.Width) * size_t(bpp > 0 ? bpp : 1));
        auto getRow = HandleOperation<CVDataLineFunc>(access, CV_DATA_HANDLE_GET_ROW);
        auto setRow = HandleOperation<CVDataLineFunc>(access, CV_DATA_HANDLE_SET_ROW);
        note("filter", 1, getRow(access, 20, row.data()));
        InvertPixels(row.data(), size.Width, bpp);
        note("filter", 2, setRow(access, 20, row.data()));
        note("filter", 3, setRow(access, 20, row.data()));
        InvertPixels(row.data(), size.Width, bpp);
        note("filter", 4, setRow(access, 20, row.data()));
        auto newFetcher = Operation<CVFetcherCreateNewFunc>(host->HostGetBlock(CV_BLOCK_PIXEL_FETCHER),
                                                            CV_FETCHER_CREATE_NEW);
        void* fetcher = newFetcher != nullptr ? newFetcher(access, 0) : nullptr;
        if (fetcher == nullptr) {
            note("filter", 5, -100);
            return;
        }
        uint8_t pixel[4] = {0, 0, 0, 0};
        note("filter", 5, HandleOperation<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_GET_PIXEL)(fetcher, 30, 25, pixel));
        InvertPixels(pixel, 1, bpp);
        note("filter", 6, HandleOperation<CVFetcherPixelFunc>(fetcher, CV_FETCHER_HANDLE_SET_PIXEL)(fetcher, 30, 25, pixel));
    } else if (scenario == 2) {
        auto process = Operation<CVIteratorProcessFunc>(host->HostGetBlock(CV_BLOCK_AREA_ITERATOR),
                                                        CV_ITERATOR_PROCESS_WITH_SEL);
        note("filter", 1, process != nullptr ? process(layer, 2, &InvertBlock, nullptr) : -100);
    } else if (scenario == 3 || scenario == 4 || scenario == 6 || scenario == 7) {
        InvertUpperHalf(host, layer, note);
        if (scenario == 4)
            WriteThroughNull();
        else if (scenario == 6)
            std::abort();
        else if (scenario == 7)
            note("filter", 2, DivideByZero());
    } else if (scenario == 5 || scenario == 8) {
        auto process = Operation<CVIteratorProcessFunc>(host->HostGetBlock(CV_BLOCK_AREA_ITERATOR),
                                                        CV_ITERATOR_PROCESS_NO_SEL);
        note("filter", 1,
             process != nullptr ? process(layer, scenario == 5 ? 2 : 2 | 1, scenario == 5 ? &OverrunBlock : &FaultingBlock,
                                          nullptr)
                                : -100);
    }
}

float OwnSquareRoot(float)
{
    return 42.0f;
}

void TryHostServices(const CVPluginHostRecord* host, int32_t command, NoteFunc note)
{
    const void* hooks = host->HostGetBlock(CV_BLOCK_HOST_HOOKS);
    if (auto set = Operation<CVHookSetRoutineFunc>(hooks, CV_HOOK_SET_ROUTINE))
        note("hook", command, set(8, reinterpret_cast<CVPluginRoutine>(&OwnSquareRoot)));
    const void* settings = host->HostGetBlock(CV_BLOCK_SETTINGS_STORAGE);
    auto setInt = Operation<CVSettingsSetIntFunc>(settings, CV_SETTINGS_SET_INTEGER);
    auto getInt = Operation<CVSettingsGetIntFunc>(settings, CV_SETTINGS_GET_INTEGER);
    if (setInt != nullptr && getInt != nullptr) {
        const CVChar16 name[] = {'Z', 'a', 'h', 'l', 0};
        setInt(name, command + 100);
        note("setting", command, getInt(name, -7));
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t PLGMain(const char* id, int32_t command,
                                                                  const CVPluginHostRecord* host)
{
    if (host == nullptr || host->Version != CV_PLUGIN_HOST_VERSION)
        return 1;
    const void* control = host->HostGetBlock(ControlBlock);
    auto note = reinterpret_cast<NoteFunc>(CVPluginBlockOperation(control, 1));
    auto query = reinterpret_cast<QueryFunc>(CVPluginBlockOperation(control, 2));
    if (note != nullptr)
        note(id, command, 0);
    if (query != nullptr && query(2, command) != 0)
        throw std::runtime_error("raised inside PLGMain");
    if (command == CV_COMMAND_REGISTER) {
        const CVPluginBlockHeader* registration = host->RegistrationBlock;
        if (auto setFlags = reinterpret_cast<CVRegisterSetFlagsFunc>(
                CVPluginBlockOperation(registration, CV_REGISTER_SET_FLAGS));
            setFlags != nullptr && query != nullptr)
            setFlags(query(0, command));
        if (auto dummy = reinterpret_cast<CVRegisterDummyFunc>(CVPluginBlockOperation(registration, CV_REGISTER_DUMMY))) {
            dummy("TEST_PLUGIN_A");
            dummy("TEST_PLUGIN_B");
        }
        const int32_t extra = query != nullptr ? query(3, command) : 0;
        if (auto filter = reinterpret_cast<CVRegisterFilterFunc>(CVPluginBlockOperation(registration, CV_REGISTER_FILTER));
            filter != nullptr && (extra & 1) != 0) {
            filter("TEST_FILTER", reinterpret_cast<const CVChar16*>(u"MENUPATH_FILTERBLUR"),
                   reinterpret_cast<const CVChar16*>(u"Test.Filter "), 3);
            if (auto about = reinterpret_cast<CVRegisterAboutFunc>(CVPluginBlockOperation(registration, CV_REGISTER_ABOUT)))
                about("TEST_FILTER", reinterpret_cast<const CVChar16*>(u"\u00dcber Testfilter..."));
        }
        if (auto dummy = reinterpret_cast<CVRegisterDummyFunc>(CVPluginBlockOperation(registration, CV_REGISTER_DUMMY));
            dummy != nullptr && (extra & 2) != 0)
            for (int n = 0; n < 300; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "TEST_MANY_%d", n);
                dummy(name);
            }
        const int32_t below = host->HostAddBlock(CV_PLUGIN_FIRST_PLUGIN_BLOCK - 1, &OwnTable);
        const int32_t own = host->HostAddBlock(6000, &OwnTable);
        if (note != nullptr) {
            note("add:4999", command, below);
            note("add:6000", command, own);
        }
    }
    if (query != nullptr && query(4, command) != 0) {
        const void* hostBlock = host->HostBlock;
        if (command == CV_COMMAND_RUN) {
            if (auto set = reinterpret_cast<CVHostSetFilterDataFunc>(CVPluginBlockOperation(hostBlock, CV_HOST_SET_FILTER_DATA))) {
                const uint8_t data[3] = {uint8_t(query(5, command)), 2, 3};
                set(data, 3);
            }
        } else if (command == CV_COMMAND_RUN_AGAIN) {
            if (auto get = reinterpret_cast<CVHostGetFilterDataFunc>(CVPluginBlockOperation(hostBlock, CV_HOST_GET_FILTER_DATA))) {
                uint8_t data[3] = {0, 0, 0};
                const int32_t status = get(data, 3);
                if (note != nullptr)
                    note("data", command, status * 1000 + data[0]);
            }
        }
    }
    if (query != nullptr && note != nullptr && query(7, command) != 0)
        TryHostServices(host, command, note);
    if (command == CV_COMMAND_RUN && query != nullptr && note != nullptr)
        if (const int32_t scenario = query(6, command); scenario != 0)
            RunFilter(host, scenario, note);
    return query != nullptr ? query(1, command) : 0;
}
