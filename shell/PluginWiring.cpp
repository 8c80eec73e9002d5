/*
 * Connects the plug-in host to the application in two stages. InstallPluginWiring only stores
 * functions: creation and destruction in the process manager slots, start-up and shut-down steps
 * in ShellSeams, and colour, cache and error services in PluginServices. InitPluginHost runs later
 * through the InitPlugins seam, when the manager exists, and installs the menus before it loads
 * the plug-ins. The stored functions look up the global managers when called, so they can be
 * installed before those objects exist.
 */
#include "shell/PluginWiring.h"

#include "files/plugins/PluginCache.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/PreferencesManager.h"
#include "presets/ColorManager.h"
#include "shell/CVMenus.h"
#include "shell/FileWiring.h"
#include "shell/MainFormUnit.h"
#include "shell/PluginMenuCommands.h"
#include "shell/PluginMenuCreator.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellSeams.h"
#include "shell/StartupSequence.h"

#include <cstring>

namespace {

// Slots are found by exact name. For an unknown name the result is null, and InstallPluginWiring
// then skips that slot.
TProcessManagerSlot* FindSlot(const char* name)
{
    for (TProcessManagerSlot& slot : ProcessManagerSlots())
        if (std::strcmp(slot.Name, name) == 0)
            return &slot;
    return nullptr;
}

// Red goes to bits 16 to 23, green to 8 to 15, blue to 0 to 7: 255, 128, 0 gives 0xFF8000.
uint32_t TripleToRGB(const TRGBTriple& colour)
{
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

} // namespace

// A second call keeps the creator and its counter and only binds it to the new form's menu. The
// functions stored here hold the plain form pointer, so the form must outlive their use.
void InstallPluginMenus(TMainForm* form)
{
    if (PluginMenuCreator == nullptr)
        PluginMenuCreator = new TCVPluginMenuCreator();
    PluginMenuCreator->SetMainMenu(form != nullptr ? form->MainMenu() : nullptr);
    PluginMenuHandlerResolver = [form](const QString& keyword) { return ChoosePluginMenuHandler(form, keyword); };
    PluginServices.AddPluginMenuItem = [](const QString& path, const QString& caption, int32_t index) {
        if (PluginMenuCreator != nullptr)
            PluginMenuCreator->AddPluginMenuItem(path, caption, index);
    };
    PluginServices.MainWindowHandle = [form]() -> uint64_t { return form != nullptr ? uint64_t(form->winId()) : 0; };
}

void InitPluginHost(TMainForm* form)
{
    TCVPluginManager* manager = PluginManager;
    if (manager == nullptr)
        return;
    // The menus come first, so that an item requested while the plug-ins load finds the creator
    // and the handler resolver in place.
    InstallPluginMenus(form);
    manager->SetRegistrationOpen(1);
    try {
        manager->RegisterHostBlocks();
    } catch (...) {
        ShowUnknownError(true, 21);
        // Passed on after the message, so neither LoadPlugins nor the steps after it run.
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
            // The global is cleared before the delete, so code that checks PluginManager during
            // the destruction finds null.
            PluginManager = nullptr;
            delete manager;
            delete PluginMenuCreator;
            PluginMenuCreator = nullptr;
            PluginMenuHandlerResolver = nullptr;
        };
    }
    TShellFileSeams& files = ShellSeams.Files;
    files.InitPlugins = InitPluginHost;
    // Unloads the plug-ins but keeps the manager, which the slot's Destroy deletes later.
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
    PluginServices.CreatePluginCache = []() -> std::unique_ptr<TCVPluginCacheAccess> {
        // The preference is read at each request; without preferences the cache counts as enabled.
        const TCVPreferences* options = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
        return std::make_unique<TCVPluginCache>(PluginCacheFileName(), options == nullptr || options->PluginCacheEnabled);
    };
    PluginServices.GetForegroundColor = [] { return ColorManager != nullptr ? TripleToRGB(ColorManager->Foreground()) : 0u; };
    PluginServices.GetBackgroundColor = [] {
        return ColorManager != nullptr ? TripleToRGB(ColorManager->Background()) : 0xFFFFFFu;
    };
    PluginServices.SelectColor = [](const QString& caption, uint32_t& colour) {
        if (ColorManager == nullptr)
            return false;
        TRGBTriple triple {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
        // On a refused choice the caller's colour stays unchanged.
        if (!ColorManager->SelectColor(caption, triple, 0))
            return false;
        colour = TripleToRGB(triple);
        return true;
    };
    PluginServices.GetMemoryManager = []() -> TFGEMemoryManager* {
        return MainForm != nullptr ? MainForm->FGEMemoryManager() : nullptr;
    };
    InstallFileWiring();
}
