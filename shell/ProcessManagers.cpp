/*
 * Starts the program's modules and owns the order in which the process-wide managers come and go.
 * One table of slots pairs a Create with a Destroy, and CreatedManagers counts how far creation
 * has got. Start-up walks the table forwards and shutdown walks it backwards from that count, so a
 * start that fails halfway is undone by the same code as a normal exit. The initialisers of
 * tables, messages, environment and shell hooks run before the first manager is made.
 */
#include "shell/ProcessManagers.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_Types.h"
#include "files/ClipboardManager.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/FastRoutines.h"
#include "foundation/LanguageManager.h"
#include "foundation/MessageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ProgressBarManager.h"
#include "operations/TextRendererLib.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "shell/DebugLib.h"
#include "shell/EventWiring.h"
#include "shell/InstanceWiring.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "shell/MenuShortcutManager.h"
#include "shell/SessionManager.h"
#include "shell/ShellWiring.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"
#include "tools/WinTabCursorManager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// A slot that makes the global instance and, going down, clears the global
// before it frees the object.
template <class T>
TProcessManagerSlot GlobalSlot(const char* name, T*& global)
{
    // Both functions keep a reference to the global pointer itself, so they see its value at the
    // time they run. The pointer passed in must outlive the slot table, and a local one would
    // dangle.
    return {name, [&global] { global = new T(); },
            [&global] {
                // The global is cleared first, so code reached from the destructor finds null and
                // not a half-destroyed object.
                T* manager = global;
                global = nullptr;
                delete manager;
            }};
}

// Qt's own texts (the file dialogs' buttons and labels, the standard
// context menus) in the interface's language: German gets Qt's German
// translations, when they are installed.
QTranslator* QtTextsTranslator = nullptr;

// The language manager has to exist before the translator is considered, because its language id
// decides whether one is loaded. Every early return leaves the manager in place and
// QtTextsTranslator null.
void CreateLanguageManager()
{
    LanguageManager = new TCVLanguageManager();
    if (LanguageManager->LanguageId() != GermanLanguageId || QCoreApplication::instance() == nullptr)
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // Ownership moves to the global only after a successful load. Before that the unique_ptr frees
    // the translator on return.
    QtTextsTranslator = translator.release();
    QCoreApplication::installTranslator(QtTextsTranslator);
}

void FreeLanguageManager()
{
    if (QtTextsTranslator != nullptr) {
        // The application holds only a pointer to the translator, so it is taken out before it is
        // deleted.
        QCoreApplication::removeTranslator(QtTextsTranslator);
        delete QtTextsTranslator;
        QtTextsTranslator = nullptr;
    }
    TCVLanguageManager* manager = LanguageManager;
    LanguageManager = nullptr;
    delete manager;
}

std::array<TProcessManagerSlot, ProcessManagerCount> MakeSlots()
{
    // Position is creation order, and the paint core's entry must stay at index
    // PaintCoreManagerSlot (18, counting options as 0). A new entry also needs ProcessManagerCount
    // raised: too many entries fail to compile, while too few leave empty slots at the end that
    // are skipped without notice.
    return {{
        GlobalSlot("options", PreferencesManager),
        {"plug-in string buffers", {}, {}},
        GlobalSlot("system-report recorder", RealtimeDebugger),
        {"language", CreateLanguageManager, FreeLanguageManager},
        {"new-document size presets", {}, {}},
        GlobalSlot("preset preview cache", PresetImgCache),
        GlobalSlot("papers", PaperLibrary),
        GlobalSlot("image stamps", ImageStampLibrary),
        GlobalSlot("captured tips", CapturedLibrary),
        GlobalSlot("gradients", GradientLibrary),
        GlobalSlot("input devices", InputControllerManager),
        GlobalSlot("tools", ToolManager),
        {"session",
         [] {
             SessionManager = new TCVSessionManager();
             SetPaintCoreSession(SessionManager);
         },
         [] {
             TCVSessionManager* manager = SessionManager;
             // The paint core lets go of the session before it is freed, the reverse of the steps
             // in Create.
             SetPaintCoreSession(nullptr);
             SessionManager = nullptr;
             delete manager;
         }},
        {"plug-ins", {}, {}},
        GlobalSlot("colours", ColorManager),
        GlobalSlot("colour set", ColorSetLibrary),
        {"keyboard shortcuts", CreateMenuShortcutManager, FreeMenuShortcutManager},
        {"DDE server", CreateDDEManager, FreeDDEManager},
        {"paint core", {}, {}},
        GlobalSlot("brush library", BrushLibrary),
        {"event recorder", CreateEventManager, FreeEventManager},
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
        GlobalSlot("clipboard", ClipboardManager),
        {"perspective-grid presets", {}, {}},
        GlobalSlot("custom shapes", CustomShapeLibrary),
        {"tablet cursors", CreateWinTabCursorManager, FreeWinTabCursorManager},
    }};
}

// How many managerSlots, from the first, have been created.
int32_t CreatedManagers = 0;

} // namespace

std::array<TProcessManagerSlot, ProcessManagerCount>& ProcessManagerSlots()
{
    // Built on first use and shared from then on. Callers get the table by reference, so a change
    // to a slot is seen by creation and destruction alike.
    static std::array<TProcessManagerSlot, ProcessManagerCount> managerSlots = MakeSlots();
    return managerSlots;
}

void CreateProcessManagers()
{
    auto& managerSlots = ProcessManagerSlots();
    try {
        // The global counter is the loop variable, so during a Create it equals the number of
        // slots already finished. If slot 5 throws, it stays 5 and slots 4 down to 0 are
        // destroyed; slot 5's own Destroy is not run.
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
        // Counting down before the call means no slot is destroyed twice, and a second
        // DestroyProcessManagers finds 0 and does nothing.
        --CreatedManagers;
        if (managerSlots[CreatedManagers].Destroy)
            managerSlots[CreatedManagers].Destroy();
    }
}

void InitializeProgramModules()
{
    // Qt can give this path only once the application object exists, so that must be made first.
    InitializeProgramModules(QCoreApplication::applicationFilePath());
}

void InitializeProgramModules(const QString& programFilePath)
{
    InitFastMemoryRoutines();
    InitFastRoutineHooks();
    InitBlendLookupTables();
    InitCompositeTables();
    InitFastMathRoutines();
    // Text layers draw their lines with the font renderer.
    RegisterTextRenderer();
    EnsureMessageManager();
    InstallMessageEventFilter();
    InitCursorLib();
    InitAppEnvironmentOf(programFilePath);
    InstallShellWiring();
    // An exception from here reaches the caller with the managers already undone, but the steps
    // above stay done.
    CreateProcessManagers();
}

void FinalizeProgramModules()
{
    // The managers go first, while the message manager that was set up before them still exists.
    DestroyProcessManagers();
    DestroyRegisteredCursors();
    DeleteTemporaryProfile();
    FreeMessageManager();
}
