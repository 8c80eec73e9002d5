// The dialog-manager library: loaded first of all plug-in libraries.

#include "platform/FileVersionRecord.h"
#include "stdplugins/StdPluginSupport.h"

// The version record the system report reads.
CORVENNA_DEFINE_FILE_VERSION_RECORD();

CV_PLUGIN_EXPORT int32_t PLGMain(const char* id, int32_t command, const CVPluginHostRecord* host)
{
    (void)id;
    if (!stdplugins::HostFits(host))
        return 1;
    if (command == CV_COMMAND_REGISTER)
        return stdplugins::RegisterDummy(host, "VELLUMKIT_DIALOG_MANAGER") ? 0 : 1;
    return 1;
}
