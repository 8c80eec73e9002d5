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
// At registration it registers the items "TEST_PLUGIN_A" and "TEST_PLUGIN_B"
// and adds a table of its own under id 6000 whose slot 1 answers 42.

#include "files/plugins/PluginInterface.h"

#include <cstdio>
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
    return query != nullptr ? query(1, command) : 0;
}
