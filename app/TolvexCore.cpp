// The updater's library: the program asks it whether the user may run the
// updater. Our updater changes nothing on the system (updates come from the
// package manager), so every user may run it in its normal mode.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Tolvex_UserRights(int32_t* rights)
{
    if (rights == nullptr)
        return 1;
    *rights = 2;
    return 0;
}
