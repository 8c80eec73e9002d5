#include "shell/ProcessManagers.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Types.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/FastRoutines.h"
#include "foundation/LanguageManager.h"
#include "foundation/MessageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ProgressBarManager.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "shell/MenuShortcutManager.h"
#include "shell/SessionManager.h"
#include "shell/ShellWiring.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"
#include "tools/WinTabCursorManager.h"

#include <cstring>

namespace {

const TDefaultSetColor DefaultColorSetTable[DefaultColorSetSize] = {
    {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {230, 230, 230},
    {217, 217, 217}, {204, 204, 204}, {191, 191, 191}, {179, 179, 179}, {166, 166, 166}, {153, 153, 153}, {140, 140, 140}, {128, 128, 128},
    {223, 0, 41}, {249, 244, 0}, {0, 159, 98}, {0, 178, 235}, {61, 17, 123}, {226, 0, 127}, {115, 115, 115}, {102, 102, 102},
    {89, 89, 89}, {77, 77, 77}, {64, 64, 64}, {51, 51, 51}, {38, 38, 38}, {26, 26, 26}, {13, 13, 13}, {0, 0, 0},
    {243, 158, 119}, {246, 181, 128}, {249, 205, 138}, {255, 249, 157}, {199, 225, 158}, {168, 213, 157}, {137, 202, 157}, {140, 204, 202},
    {141, 207, 244}, {148, 170, 214}, {149, 149, 198}, {150, 129, 183}, {174, 136, 184}, {199, 144, 186}, {244, 160, 189}, {244, 159, 155},
    {234, 107, 72}, {240, 148, 80}, {245, 183, 87}, {253, 246, 102}, {169, 212, 109}, {120, 196, 112}, {47, 180, 114}, {60, 184, 181},
    {63, 187, 239}, {95, 138, 197}, {102, 110, 176}, {106, 79, 154}, {142, 86, 155}, {175, 93, 156}, {237, 107, 158}, {236, 107, 118},
    {223, 0, 41}, {231, 101, 26}, {238, 156, 0}, {249, 244, 0}, {125, 198, 34}, {0, 176, 59}, {0, 159, 98}, {0, 164, 158},
    {0, 178, 235}, {0, 105, 179}, {50, 67, 149}, {61, 17, 123}, {102, 9, 123}, {146, 0, 123}, {226, 0, 127}, {225, 0, 87},
    {150, 0, 24}, {155, 65, 14}, {160, 104, 0}, {168, 164, 0}, {82, 132, 19}, {0, 117, 36}, {0, 105, 63}, {0, 109, 105},
    {0, 119, 158}, {0, 68, 119}, {30, 42, 99}, {38, 7, 81}, {66, 4, 81}, {97, 0, 81}, {152, 0, 83}, {151, 0, 56},
    {108, 0, 14}, {112, 45, 7}, {116, 74, 0}, {122, 119, 0}, {58, 95, 11}, {0, 84, 24}, {0, 75, 44}, {0, 78, 75},
    {0, 85, 114}, {0, 47, 85}, {19, 28, 70}, {25, 4, 57}, {46, 2, 57}, {68, 0, 57}, {110, 0, 59}, {109, 0, 38},
    {203, 185, 156}, {185, 139, 117}, {118, 100, 85}, {82, 68, 60}, {51, 42, 41}, {200, 164, 110}, {169, 131, 79}, {140, 102, 54},
    {115, 77, 34}, {91, 55, 20},
};

std::array<TProcessManagerSlot, ProcessManagerCount> MakeSlots()
{
    return {{
        {"options",
         [] { PreferencesManager = new TCVPreferencesManager(); },
         [] {
             TCVPreferencesManager* manager = PreferencesManager;
             PreferencesManager = nullptr;
             delete manager;
         }},
        {"plug-in string buffers", {}, {}},
        {"system-report recorder", {}, {}},
        {"language",
         [] { LanguageManager = new TCVLanguageManager(); },
         [] {
             TCVLanguageManager* manager = LanguageManager;
             LanguageManager = nullptr;
             delete manager;
         }},
        {"new-document size presets", {}, {}},
        {"preset preview cache", {}, {}},
        {"papers", {}, {}},
        {"image stamps", {}, {}},
        {"captured tips", {}, {}},
        {"gradients", {}, {}},
        {"input devices",
         [] { InputControllerManager = new TCVInputControllerManager(); },
         [] {
             TCVInputControllerManager* manager = InputControllerManager;
             InputControllerManager = nullptr;
             delete manager;
         }},
        {"tools",
         [] { ToolManager = new TCVToolManager(); },
         [] {
             TCVToolManager* manager = ToolManager;
             ToolManager = nullptr;
             delete manager;
         }},
        {"session",
         [] {
             SessionManager = new TCVSessionManager();
             SetPaintCoreSession(SessionManager);
         },
         [] {
             TCVSessionManager* manager = SessionManager;
             SetPaintCoreSession(nullptr);
             SessionManager = nullptr;
             delete manager;
         }},
        {"plug-ins", {}, {}},
        {"colours", {}, {}},
        {"colour set", {}, {}},
        {"keyboard shortcuts", CreateMenuShortcutManager, FreeMenuShortcutManager},
        {"DDE server", {}, {}},
        {"paint core", {}, {}},
        {"brush library", {}, {}},
        {"event recorder", {}, {}},
        {"progress bar",
         [] {
             ProgressBarManager = new TCVProgressBarManager();
             WireProgressBarManager(*ProgressBarManager);
         },
         [] {
             TCVProgressBarManager* manager = ProgressBarManager;
             ProgressBarManager = nullptr;
             delete manager;
         }},
        {"clipboard", {}, {}},
        {"perspective-grid presets", {}, {}},
        {"custom shapes", {}, {}},
        {"tablet cursors", CreateWinTabCursorManager, FreeWinTabCursorManager},
    }};
}

// How many managerSlots, from the first, have been created.
int32_t CreatedManagers = 0;

} // namespace

std::array<TDefaultSetColor, DefaultColorSetSize> DefaultColorSet {};

std::array<TProcessManagerSlot, ProcessManagerCount>& ProcessManagerSlots()
{
    static std::array<TProcessManagerSlot, ProcessManagerCount> managerSlots = MakeSlots();
    return managerSlots;
}

void CreateProcessManagers()
{
    auto& managerSlots = ProcessManagerSlots();
    try {
        for (CreatedManagers = 0; CreatedManagers < ProcessManagerCount; ++CreatedManagers)
            if (managerSlots[CreatedManagers].Create)
                managerSlots[CreatedManagers].Create();
    } catch (...) {
        DestroyProcessManagers();
        throw;
    }
}

void DestroyProcessManagers()
{
    auto& managerSlots = ProcessManagerSlots();
    while (CreatedManagers > 0) {
        --CreatedManagers;
        if (managerSlots[CreatedManagers].Destroy)
            managerSlots[CreatedManagers].Destroy();
    }
}

void FillDefaultColorSet()
{
    std::memcpy(DefaultColorSet.data(), DefaultColorSetTable, sizeof(DefaultColorSetTable));
}

void InitializeProgramModules()
{
    InitFastMemoryRoutines();
    InitFastRoutineHooks();
    InitBlendLookupTables();
    InitCompositeTables();
    InitFastMathRoutines();
    EnsureMessageManager();
    InstallMessageEventFilter();
    FillDefaultColorSet();
    InitCursorLib();
    InitAppEnvironment();
    InstallShellWiring();
    CreateProcessManagers();
}

void FinalizeProgramModules()
{
    DestroyProcessManagers();
    DestroyRegisteredCursors();
    DeleteTemporaryProfile();
    FreeMessageManager();
}
