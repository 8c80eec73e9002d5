/*
 * Connects the shell's palette seams to the life cycle of the palette manager. CreatePalettes
 * makes the manager and the preset manager, fills the manager's hooks, has it build the palettes
 * and then connects the Window menu; SaveAndFreePalettes takes this down in a fixed order. Menu
 * commands run through RunPaletteCommand, and opening the Window menu either refreshes or locks
 * its items. They share the global PaletteManager and return early while it is null.
 */
#include "shell/PaletteWiring.h"

#include "foundation/ui/ErrorDialogs.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/CVPaletteFormMgr.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "shell/CVMenus.h"
#include "shell/LayerPaletteWiring.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/ColorSetPaletteWiring.h"
#include "shell/MainFormUnit.h"
#include "shell/PaletteLayoutWiring.h"
#include "shell/SelectionPaletteWiring.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "shell/ToolColorPaletteWiring.h"

#include <QMenu>
#include <QPointer>

#include <vector>

namespace {

// The main window's client area with room for the docks around its work
// area (made once, around the window's central widget).
TCVDockSite* MainDockSite()
{
    if (MainForm == nullptr)
        return nullptr;
    if (auto* site = qobject_cast<TCVDockSite*>(MainForm->centralWidget()))
        return site;
    // takeCentralWidget hands the old widget over without deleting it; setCentralWidget on its own
    // would dispose of it. The widget then becomes the dock site's client, and the next call finds
    // the site by its type.
    QWidget* work = MainForm->takeCentralWidget();
    auto* site = new TCVDockSite(MainForm);
    site->setObjectName(QStringLiteral("DockSite"));
    MainForm->setCentralWidget(site);
    site->SetClient(work);
    return site;
}

// The main menu's Window menu (the pop-up of its item "MenuWindow").
QMenu* WindowMenu()
{
    QAction* item = MainForm != nullptr ? MainForm->FindMenuItem(QStringLiteral("MenuWindow")) : nullptr;
    return item != nullptr ? item->menu() : nullptr;
}

bool PalettesBusy()
{
    return SeamCall(ShellSeams.Session.IsToolOperationBusy, false) || SeamCall(ShellSeams.Session.IsPointerDragBusy, false)
           || SeamCall(ShellSeams.Session.IsPlayingEvents, false);
}

// A palette command of the main window inside the command bracket; an
// exception goes to the command error dialog.
void RunPaletteCommand(const std::function<void(TCVPaletteManager&)>& command)
{
    if (PaletteManager == nullptr || MainForm == nullptr)
        return;
    MainForm->BeginCommand();
    try {
        command(*PaletteManager);
    } catch (...) {
        ShowCommandError();
    }
    // Comes after the catch, so a command that throws still closes the bracket opened above.
    MainForm->EndCommand(true);
}

// Holds the connections of the last ConnectPaletteCommands call. If they were not dropped, a
// second CreatePalettes would make one click call ToggleAllPalettes twice, and the second toggle
// could cancel the first.
std::vector<QMetaObject::Connection> CommandConnections;

// The Window menu's palette commands and the captions of its palette items.
void ConnectPaletteCommands()
{
    for (const QMetaObject::Connection& connection : CommandConnections)
        QObject::disconnect(connection);
    CommandConnections.clear();
    if (MainForm == nullptr)
        return;
    if (QAction* item = MainForm->FindMenuItem(QStringLiteral("MenuDefaultPalettesPosition"))) {
        CommandConnections.push_back(QObject::connect(item, &QAction::triggered, item, [] {
            RunPaletteCommand([](TCVPaletteManager& manager) { manager.ResetLayout(); });
        }));
    }
    if (QAction* item = MainForm->FindMenuItem(QStringLiteral("MenuShowHideAllPalettes"))) {
        CommandConnections.push_back(QObject::connect(item, &QAction::triggered, item, [] {
            RunPaletteCommand([](TCVPaletteManager& manager) { manager.ToggleAllPalettes(); });
        }));
    }
    if (QMenu* menu = WindowMenu()) {
        CommandConnections.push_back(QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            if (PaletteManager == nullptr)
                return;
            // Shared by every opening of the menu: holds the items that were switched off while
            // the menu was locked. A QPointer turns null when its item is deleted in between, so
            // the loop below skips it.
            static QList<QPointer<QAction>> disabled;
            const bool running = SessionManager == nullptr || SessionManager->ApplicationState() == asRunning;
            if (running && !SeamCall(ShellSeams.Session.IsPointerDragBusy, false)) {
                // What an earlier opening disabled is usable again.
                for (const QPointer<QAction>& item : disabled) {
                    if (item != nullptr)
                        item->setEnabled(true);
                }
                disabled.clear();
                // Runs after the items are enabled again, so the states it sets are not
                // overwritten.
                PaletteManager->UpdateWindowMenu(menu);
                return;
            }
            for (QAction* item : menu->actions()) {
                // Only items still enabled are switched off and remembered. With three items of
                // which one was already disabled, two are stored and two come back later; the
                // third keeps its state.
                if (item->isEnabled()) {
                    item->setEnabled(false);
                    disabled.append(item);
                }
            }
        }));
    }
}

} // namespace

void InstallPaletteWiring()
{
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    palettes.CreatePalettes = [](bool useStoredLayout) {
        delete PaletteManager;
        PaletteManager = new TCVPaletteManager(MainForm);
        CreatePalettePresetManager();
        TCVPaletteManagerHooks& hooks = PaletteManager->Hooks;
        hooks.BeginCommand = [] {
            if (MainForm != nullptr)
                MainForm->BeginCommand();
        };
        hooks.EndCommand = [] {
            if (MainForm != nullptr)
                MainForm->EndCommand(true);
        };
        // With noShortcut the item gets msNone, for which the HasDynamicShortcut hook of the
        // custom palettes answers false.
        hooks.CreateMenuItem = [](QObject* owner, bool noShortcut) -> QAction* {
            auto* item = new TCVMenuItem(owner);
            if (noShortcut)
                item->SetShortcutMode(msNone);
            return item;
        };
        hooks.ApplyShortcutsToMainMenu = [] { SeamRun(ShellSeams.Units.ApplyShortcutsToMainMenu); };
        hooks.PalettesBusy = [] { return PalettesBusy(); };
        hooks.CreatePaletteFrames = [](TCVPaletteManager& manager) {
            CreateBrushPaletteFrame(manager);
            CreateToolPropertiesPaletteFrame(manager);
            CreateLayerPaletteFrame(manager);
            CreateSelectionPaletteFrame(manager);
        };
        // Clears the references of the same four frames that CreatePaletteFrames makes; a frame
        // added there needs its line here as well.
        hooks.ClearFrameReferences = [] {
            ClearBrushPaletteFrameReference();
            ClearToolPropertiesPaletteFrame();
            ClearLayerPaletteFrame();
            ClearSelectionPaletteFrame();
        };
        InstallToolColorPaletteHooks(hooks);
        InstallDocumentPaletteHooks(hooks);
        InstallColorSetPaletteHooks(hooks);
        hooks.CreateDocks = [](TCVPaletteManager& manager) {
            if (TCVDockSite* site = MainDockSite())
                manager.CreateDocks(site);
        };
        QMenu* windowMenu = nullptr;
        if (MainForm != nullptr) {
            PaletteManager->SetShowHideAllItem(MainForm->FindMenuItem(QStringLiteral("MenuShowHideAllPalettes")));
            windowMenu = WindowMenu();
        }
        // The hooks and the show/hide item are set before this call, so they are in place while
        // the palettes are built. The menu is null without a main window.
        PaletteManager->CreatePalettes(useStoredLayout, windowMenu);
        ConnectPaletteCommands();
    };
    palettes.SaveAndFreePalettes = [](bool storeLayout) {
        if (PaletteManager == nullptr)
            return;
        // Saving comes first, while the manager and the presets still exist. The preset manager
        // then takes its menu items away, and the global is set to null so that later seam calls
        // and menu handlers find no manager and return.
        PaletteManager->SaveAndFreePalettes(storeLayout);
        FreePalettePresetManager();
        delete PaletteManager;
        PaletteManager = nullptr;
    };
    palettes.EnableAllPalettes = [] {
        if (PaletteManager != nullptr)
            PaletteManager->EnableAllPalettes();
    };
    palettes.DisableAllPalettes = [] {
        if (PaletteManager != nullptr)
            PaletteManager->DisableAllPalettes();
    };
    palettes.FormCreated = [] { PaletteFormMgr.FormCreated(MainForm); };
    palettes.FormDestroyed = [] { PaletteFormMgr.FormDestroyed(MainForm); };
    palettes.AppActivated = [] { PaletteFormMgr.AppActivated(); };
    palettes.AppDeactivated = [] { PaletteFormMgr.AppDeactivated(); };
    palettes.RestoreTopMosts = [] { PaletteFormMgr.RestoreTopMosts(); };
    palettes.NormalizeTopMosts = [] { PaletteFormMgr.NormalizeTopMosts(); };
}
