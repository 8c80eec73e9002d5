/*
 * Keeps the named palette layouts on the main window's menus and answers the custom palettes'
 * questions about the main menu. CreatePalettePresetManager builds the global manager, gives it
 * its submenu, loads the presets and connects the three layout commands; each command then runs
 * inside RunLayoutCommand's bracket. FreePalettePresetManager takes the preset items out of the
 * submenu before the manager goes. The hooks read the globals when they are called, so they can be
 * installed earlier.
 */
#include "shell/PaletteLayoutWiring.h"

#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "palettes/AddCustomPaletteFormUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/DeletePalettesArrangementUnit.h"
#include "palettes/ManageCustomPalettesFormUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PalettePresetManagerUnit.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/CursorLib.h"

#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace {

// Kept so that ConnectLayoutCommands can drop the old connections when the manager is made anew;
// otherwise one click would run a command twice.
std::vector<QMetaObject::Connection> LayoutConnections;

QMenu* SubMenu(const char* name)
{
    QAction* item = MainForm != nullptr ? MainForm->FindMenuItem(QString::fromLatin1(name)) : nullptr;
    return item != nullptr ? item->menu() : nullptr;
}

// A command of the main window inside the command bracket; an exception
// goes to the command error dialog.
void RunLayoutCommand(const std::function<void()>& command)
{
    if (MainForm == nullptr)
        return;
    MainForm->BeginCommand();
    try {
        command();
    } catch (...) {
        ShowCommandError();
    }
    // Reached after an exception too, and after an early return inside the command, which leaves
    // only the lambda; the bracket opened above is so closed again.
    MainForm->EndCommand(true);
}

void ShowAddCustomPaletteDialog(int32_t mode, int32_t target)
{
    TAddCustomPaletteForm form(MainForm);
    form.SetMode(mode);
    form.SelectTarget(target);
    form.exec();
}

void SavePalettesArrangementClick()
{
    RunLayoutCommand([] {
        if (PalettePresetManager == nullptr)
            return;
        QString name = TranslateText(QStringLiteral("Neue Anordnung"));
        if (!InputQueryTrimmed(TranslateText(QStringLiteral("Anordnung speichern")),
                               TranslateText(QStringLiteral("Bezeichnung:")), name))
            return;
        QString standard;
        // The default layout's caption is reserved too. The '&' of its shortcut is taken out
        // first: a caption "&Standard" becomes "Standard", so an entered "standard" is refused, as
        // both are "STANDARD" in upper case.
        if (QAction* item = MainForm->FindMenuItem(QStringLiteral("MenuDefaultPalettesPosition")))
            standard = item->text().remove(u'&');
        if (name.toUpper() == standard.toUpper() || PalettePresetManager->IndexOfPreset(name) != -1) {
            MessageDlg(TranslateText(QStringLiteral("Eine Anordnung mit diesem Namen ist schon vorhanden.\rBitte "
                                                    "wählen Sie einen anderen Namen für diese Anordnung.")),
                       mtWarning, Btn(mbOK));
            return;
        }
        BeginWaitCursor();
        PalettePresetManager->SavePreset(name);
        EndWaitCursor();
    });
}

void DeletePalettesArrangementClick()
{
    RunLayoutCommand([] {
        TDeletePalettesArrangementForm form(MainForm);
        if (form.exec() == QDialog::Accepted && PalettePresetManager != nullptr
            && PalettePresetManager->GetPresetCount() > 0)
            PalettePresetManager->DeletePreset(form.GetSelectedIndex());
    });
}

void ManageCustomPalettesClick()
{
    RunLayoutCommand([] {
        TManageCustomPalettesForm form(MainForm);
        // NewResult leads on to the add dialog inside the same command bracket; any other result
        // just ends the command.
        if (form.exec() == TManageCustomPalettesForm::NewResult)
            ShowAddCustomPaletteDialog(2, -1);
    });
}

void ConnectLayoutCommands()
{
    for (const QMetaObject::Connection& connection : LayoutConnections)
        QObject::disconnect(connection);
    LayoutConnections.clear();
    if (MainForm == nullptr)
        return;
    const auto on = [](const char* name, void (*handler)()) {
        if (QAction* item = MainForm->FindMenuItem(QString::fromLatin1(name)))
            LayoutConnections.push_back(QObject::connect(item, &QAction::triggered, item, handler));
    };
    on("MenuSavePalettesArrangement", &SavePalettesArrangementClick);
    on("MenuDeletePalettesArrangement", &DeletePalettesArrangementClick);
    on("MenuManageCustomPalettes", &ManageCustomPalettesClick);
}

} // namespace

void CreatePalettePresetManager()
{
    // Frees an earlier manager first, so its items leave the menu before the new one loads its
    // presets.
    FreePalettePresetManager();
    PalettePresetManager = new TCVPalettePresetManager;
    // The menu is set before the presets are loaded, so the manager has it while reading the list;
    // it may be null.
    PalettePresetManager->SetMenu(SubMenu("MenuPalettesArrangement"));
    PalettePresetManager->LoadPresetList();
    ConnectLayoutCommands();
}

void FreePalettePresetManager()
{
    if (PalettePresetManager == nullptr)
        return;
    // The layout items go with their manager.
    if (QMenu* menu = SubMenu("MenuPalettesArrangement")) {
        // actions() returns a copy of the list, so removing items does not disturb the loop. Only
        // items whose names have this prefix go; the submenu's other entries stay.
        for (QAction* item : menu->actions()) {
            if (item->objectName().startsWith(QStringLiteral("MenuPalettePresetMgr"))) {
                menu->removeAction(item);
                delete item;
            }
        }
    }
    delete PalettePresetManager;
    PalettePresetManager = nullptr;
}

void InstallPaletteLayoutWiring()
{
    TCVCustomPaletteHooks& hooks = CustomPaletteHooks;
    hooks.MainMenuItems = []() -> QList<QAction*> {
        if (MainForm == nullptr || MainForm->MainMenu() == nullptr)
            return {};
        return MainForm->MainMenu()->actions();
    };
    // Emits aboutToShow without opening the menus, so the handlers that set item states at opening
    // run now; for MenuWindow that includes the one ConnectPaletteCommands connects.
    hooks.UpdateMainMenuStates = [] {
        for (const char* name :
             {"MenuFile", "MenuEdit", "MenuImage", "MenuLayer", "MenuSelect", "MenuFilter", "MenuView", "MenuWindow"}) {
            if (QMenu* menu = SubMenu(name))
                emit menu->aboutToShow();
        }
    };
    hooks.ToolActionBusy = [] {
        return SeamCall(ShellSeams.Session.IsToolOperationBusy, false)
               || SeamCall(ShellSeams.Session.IsPointerDragBusy, false);
    };
    hooks.ApplicationClosing = [] {
        return SessionManager != nullptr && SessionManager->ApplicationState() == asClosing;
    };
    // An action that is not a TCVMenuItem counts as dynamic; a TCVMenuItem does so only in mode
    // msDynamic, so one made with msNone gives false.
    hooks.HasDynamicShortcut = [](QAction* item) {
        auto* menuItem = qobject_cast<TCVMenuItem*>(item);
        return menuItem == nullptr || menuItem->ShortcutMode() == msDynamic;
    };
    hooks.ShowAddDialog = [](int32_t mode, int32_t target) { ShowAddCustomPaletteDialog(mode, target); };
}
