#include "shell/PaletteWiring.h"

#include "palettes/CVPaletteFormMgr.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/ShellSeams.h"

#include <QMenu>

void InstallPaletteWiring()
{
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    palettes.CreatePalettes = [](bool useStoredLayout) {
        delete PaletteManager;
        PaletteManager = new TCVPaletteManager(MainForm);
        TCVPaletteManagerHooks& hooks = PaletteManager->Hooks;
        hooks.BeginCommand = [] {
            if (MainForm != nullptr)
                MainForm->BeginCommand();
        };
        hooks.EndCommand = [] {
            if (MainForm != nullptr)
                MainForm->EndCommand(true);
        };
        hooks.CreateMenuItem = [](QObject* owner, bool noShortcut) -> QAction* {
            auto* item = new TCVMenuItem(owner);
            if (noShortcut)
                item->SetShortcutMode(msNone);
            return item;
        };
        hooks.ApplyShortcutsToMainMenu = [] { SeamRun(ShellSeams.Units.ApplyShortcutsToMainMenu); };
        QMenu* windowMenu = nullptr;
        if (MainForm != nullptr) {
            PaletteManager->SetShowHideAllItem(MainForm->FindMenuItem(QStringLiteral("MenuShowHideAllPalettes")));
            windowMenu = MainForm->FindPopupMenu(QStringLiteral("MenuWindow"));
        }
        PaletteManager->CreatePalettes(useStoredLayout, windowMenu);
    };
    palettes.SaveAndFreePalettes = [](bool storeLayout) {
        if (PaletteManager == nullptr)
            return;
        PaletteManager->SaveAndFreePalettes(storeLayout);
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
