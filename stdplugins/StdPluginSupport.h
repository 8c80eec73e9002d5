#pragma once

// What both mandatory libraries share: the check of the host record and the
// registration of their items through block 1001.

#include "files/plugins/PluginInterface.h"

#define CV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace stdplugins {

inline bool HostFits(const CVPluginHostRecord* host)
{
    return host != nullptr && host->Version == CV_PLUGIN_HOST_VERSION && host->HostGetBlock != nullptr;
}

// Registers an item without menu entry or file format. A host without the
// registration block, or one that refuses the id because it is known already,
// is no failure; any other answer is.
inline bool RegisterDummy(const CVPluginHostRecord* host, const char* id)
{
    auto dummy = reinterpret_cast<CVRegisterDummyFunc>(
        CVPluginBlockOperation(host->RegistrationBlock, CV_REGISTER_DUMMY));
    if (dummy == nullptr)
        return true;
    const uint8_t status = dummy(id);
    return status == CV_BYTE_DONE || status == CV_BYTE_REFUSED;
}

} // namespace stdplugins
