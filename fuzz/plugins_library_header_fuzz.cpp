// Feeds arbitrary bytes to the check a plug-in library's header must pass
// before the library is loaded, and to the block-table slot lookup.

#include "files/plugins/PluginLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IsLoadablePluginImage(data, size);
    // A table header as a plug-in could hand it over, with its slotCount: no slot
    // outside the given count is ever read.
    if (size >= sizeof(CVPluginBlockHeader) + sizeof(int32_t)) {
        CVPluginBlockHeader header;
        std::memcpy(&header, data, sizeof header);
        int32_t slot = 0;
        std::memcpy(&slot, data + sizeof header, sizeof slot);
        const size_t slotCount = (size - sizeof header - sizeof slot) / sizeof(CVPluginRoutine);
        if (header.OperationCount >= 0 && size_t(header.OperationCount) <= slotCount) {
            std::vector<unsigned char> table(sizeof header + slotCount * sizeof(CVPluginRoutine));
            std::memcpy(table.data(), &header, sizeof header);
            std::memcpy(table.data() + sizeof header, data + sizeof header + sizeof slot,
                        slotCount * sizeof(CVPluginRoutine));
            CVPluginBlockOperation(table.data(), slot);
        }
    }
    return 0;
}
