// The updater's library: the program asks it whether the user may run the
// updater. Our updater changes nothing on the system (updates come from the
// package manager), so every user may run it in its normal mode.
#include "platform/FileVersionRecord.h"

#include <cstdint>

// The version record the system report reads.
CORVENNA_DEFINE_FILE_VERSION_RECORD();

extern "C" __attribute__((visibility("default"))) int32_t Tolvex_UserRights(int32_t* rights)
{
    if (rights == nullptr)
        return 1;
    *rights = 2;
    return 0;
}
