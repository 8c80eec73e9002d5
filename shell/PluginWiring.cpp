#include "shell/PluginWiring.h"

#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "shell/FileWiring.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellSeams.h"
#include "shell/StartupSequence.h"

#include <cstring>

namespace {

TProcessManagerSlot* FindSlot(const char* name)
{
    for (TProcessManagerSlot& slot : ProcessManagerSlots())
        if (std::strcmp(slot.Name, name) == 0)
            return &slot;
    return nullptr;
}

} // namespace

void InitPluginHost(TMainForm*)
{
    TCVPluginManager* manager = PluginManager;
    if (manager == nullptr)
        return;
    manager->SetRegistrationOpen(1);
    try {
        manager->RegisterHostBlocks();
    } catch (...) {
        ShowUnknownError(true, 21);
        throw;
    }
    manager->LoadPlugins();
    FillDocumentDialogFilters();
    manager->SetRegistrationOpen(0);
}

void InstallPluginWiring()
{
    if (TProcessManagerSlot* slot = FindSlot("plug-in string buffers")) {
        slot->Create = CreateStringBufferManager;
        slot->Destroy = FreeStringBufferManager;
    }
    if (TProcessManagerSlot* slot = FindSlot("plug-ins")) {
        slot->Create = [] { PluginManager = new TCVPluginManager(); };
        slot->Destroy = [] {
            TCVPluginManager* manager = PluginManager;
            PluginManager = nullptr;
            delete manager;
        };
    }
    TShellFileSeams& files = ShellSeams.Files;
    files.InitPlugins = InitPluginHost;
    files.UnloadPlugins = [] {
        if (PluginManager != nullptr)
            PluginManager->UnloadPlugins();
    };
    files.BroadcastCommand = [](int32_t command) {
        if (PluginManager != nullptr)
            PluginManager->BroadcastCommand(command);
    };
    PluginServices.ShowFileError = [](int32_t code, const QString& fileName) { ShowFileError(code, fileName); };
    PluginServices.SetSplashStatusText = SetSplashStatusText;
    PluginServices.ReportCallbackError = ReportCallbackError;
    InstallFileWiring();
}
