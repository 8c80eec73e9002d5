/*
 * Registers five view and move tools and gives them the shell's document, palette, message and
 * locking routines through the shared tool link. Tools hand over a general document window, which
 * Form narrows to the shell's own class before the routine is called. While a tool holds the
 * program in its mode, LockMainInterface switches off the rest of the interface and later switches
 * it on again. Crop mode takes the same path but first sees to its context menu, and the last
 * entries serve the replay of recorded crop and move events.
 */
#include "shell/ViewMoveToolWiring.h"

#include "foundation/ui/MessageDialogs.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/CVMenus.h"
#include "shell/MainFormUnit.h"
#include "history/ToolEventServices.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/CropTool.h"
#include "tools/HandTool.h"
#include "tools/MoveTool.h"
#include "tools/RotateCanvasTool.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"
#include "tools/ZoomTool.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

// Gives null for a null window or one of another class; most entries below pass that null on to
// the shell routine.
TPaintForm* Form(TCVDocumentWindow* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

// The crop tool's context menu applies or cancels the pending crop. Its
// menu is made with the main window, so the commands are connected the
// first time crop mode begins.
void ConnectCropMenu()
{
    // Without a crop tool or its menu the function leaves without setting the mark, so the next
    // start of crop mode tries again.
    TCVCropTool* tool = ToolOfClass<TCVCropTool>(tiCrop);
    QMenu* menu = tool != nullptr ? tool->PopupMenu() : nullptr;
    if (menu == nullptr || menu->property("CropCommandsConnected").toBool())
        return;
    // The mark lives on the menu itself, so a newly made menu is connected afresh while the same
    // one is connected once. Without it each start of crop mode would add another connection, and
    // one click would finish the crop several times.
    menu->setProperty("CropCommandsConnected", true);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("MenuCropApply") ||
            action->objectName() == QStringLiteral("MenuCropCancel")) {
            // True for the cancel item and false for the apply item. The value is captured by
            // copy, and the tool is looked up again at the click.
            const bool discard = action->objectName() == QStringLiteral("MenuCropCancel");
            QObject::connect(action, &QAction::triggered, menu, [discard] {
                if (TCVCropTool* crop = ToolOfClass<TCVCropTool>(tiCrop))
                    crop->FinishCrop(discard, nullptr);
            });
        }
    }
}

} // namespace

// Called with true when a mode begins and false when it ends. No count of nested locks is kept
// here: one call with false asks for everything to be enabled again, and keptPalettes then plays
// no part.
void LockMainInterface(bool locked, const QStringList& keptPalettes)
{
    // The menu and the palette manager are tested separately, so a missing one does not keep the
    // other parts from being locked or unlocked.
    if (TCVMainMenu* menu = GetMainMenu()) {
        if (locked)
            menu->DisableAllItems();
        else
            menu->EnableAllItems();
    }
    // Shortcuts are switched apart from the menus, with the opposite sense of locked: locking
    // passes false.
    SeamRun(ShellSeams.Units.SetShortcutsEnabled, !locked);
    if (PaletteManager != nullptr) {
        if (locked)
            PaletteManager->DisablePalettesExcept(keptPalettes);
        else
            PaletteManager->EnableAllPalettes();
    }
    UpdateZoomEdit(GetActiveDocumentForm(), !locked);
}

void InstallViewMoveToolWiring()
{
    RegisterMoveTool();
    RegisterHandTool();
    RegisterZoomTool();
    RegisterRotateCanvasTool();
    RegisterCropTool();

    TCVToolShellLink& link = ToolShellLink;
    // The one entry that tests the form itself, since it calls a member on it; without a form the
    // tool gets a null context.
    link.DocumentContext = [](TCVDocumentWindow* window) -> TCVDocumentContext* {
        TPaintForm* form = Form(window);
        return form != nullptr ? form->Context() : nullptr;
    };
    link.RefreshDocumentView = [](TCVDocumentWindow* window, int32_t mode) { RefreshDocumentView(Form(window), mode); };
    link.RefreshDocumentRect = [](TCVDocumentWindow* window, const TFGERect& rect, int32_t mode) {
        RefreshDocumentRect(Form(window), rect, mode);
    };
    link.UpdatePalettesForDocument = [](TCVDocumentWindow* window, uint8_t flags, uint8_t rebuild) {
        UpdatePalettesForDocument(Form(window), flags, rebuild);
    };
    link.AreGuidesLocked = [](TCVDocumentWindow* window) { return AreGuidesLocked(Form(window)); };
    link.FindGuideAt = [](TCVDocumentWindow* window, int32_t x, int32_t y, int32_t tolerance) {
        return FindGuideAt(Form(window), x, y, tolerance);
    };
    link.SetDocumentZoom = [](TCVDocumentWindow* window, bool resize, float scale) {
        SetDocumentZoom(Form(window), resize, scale);
    };
    // GetZoomStep: shell/CrossLinkWiring.cpp.
    link.NavigatorViewChanged = [] { SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 0); };
    link.SetDocumentViewRotation = [](TCVDocumentWindow* window, int32_t degrees) {
        SetDocumentViewRotation(Form(window), degrees);
    };
    link.GetDocumentViewRotation = [](TCVDocumentWindow* window) { return GetDocumentViewRotation(Form(window)); };
    // UpdateRotateCanvasAngle: ToolPropertiesWiring.
    link.SyncToolPropertiesPalette = [] { SeamRun(ShellSeams.Palettes.SyncToolPropertiesPalette); };
    // Qt answers true here while the application object is being destroyed. The option bar's hook
    // of the same name asks the session's state instead, so the two can differ.
    link.ApplicationClosing = [] { return QCoreApplication::closingDown(); };
    link.ShowMessage = [](const QString& text) { MessageDlg(text, mtError, Btn(mbOK)); };
    link.AskYesNoCancel = [](const QString& text) {
        // The answer is the dialog's result value, handed to the tool as it is.
        return MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
    };
    link.SetToolMode = [](bool on, const QStringList& keptPalettes) { LockMainInterface(on, keptPalettes); };
    link.SetCropMode = [](bool on, const QStringList& keptPalettes) {
        // Connected before the interface is locked, so the crop menu's items already act when the
        // mode begins. Leaving crop mode needs no connection work.
        if (on)
            ConnectCropMenu();
        LockMainInterface(on, keptPalettes);
    };
    // ShowCropButtons: ToolPropertiesWiring; ShowSelectionSize: the selection
    // tools' wiring.

    ToolEventServices.CropDocumentToRect = [](const TFGERect& rect) {
        // Replay crops the window that is active at that moment, with the rectangle from the
        // event.
        CropDocumentToRect(ToolOfClass<TCVCropTool>(tiCrop), GetActiveDocumentForm(), rect);
    };
    ToolEventServices.SetMoveToolPlaybackAutoSelect = [](bool autoSelect) {
        if (auto* tool = ToolOfClass<TCVMoveTool>(tiMove))
            tool->SetPlaybackAutoSelect(autoSelect);
    };
}
