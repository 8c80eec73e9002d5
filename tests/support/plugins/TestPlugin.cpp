// A plug-in library for the plug-in host tests. It does what the test's
// control table (block 5999, added by the test) asks of it:
//   slot 1  void Note(const char* id, int32_t command, int32_t value)
//           every call of PLGMain is told (value 0), and at registration the
//           answers of HostAddBlock (ids "add:4999" and "add:6000")
//   slot 2  int32_t Query(int32_t what, int32_t command)
//           what 0: the flags to set at registration; 1: the value to return;
//           2: non-zero to raise an error inside PLGMain
// At registration it registers the items "TEST_PLUGIN_A" and "TEST_PLUGIN_B"
// and adds a table of its own under id 6000 whose slot 1 answers 42.

#include "files/plugins/PluginInterface.h"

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
        const int32_t below = host->HostAddBlock(CV_PLUGIN_FIRST_PLUGIN_BLOCK - 1, &OwnTable);
        const int32_t own = host->HostAddBlock(6000, &OwnTable);
        if (note != nullptr) {
            note("add:4999", command, below);
            note("add:6000", command, own);
        }
    }
    return query != nullptr ? query(1, command) : 0;
}
