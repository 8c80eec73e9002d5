/*
 * Joins the layer palette and the shell by filling tables of callbacks in both directions. The
 * palette's services get the active document, the image commands, the dialogs and the options; the
 * shell's seams get calls that lead into the palette. The callbacks look up the main window, the
 * palette and the managers when they run, not when they are installed. Clearing the palette's
 * global pointer therefore turns the attach, detach and document-changed calls and the two
 * keyboard commands into no-ops.
 */
#include "shell/LayerPaletteWiring.h"

#include "dialogs/FreeRotateImageFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/LayerColorLabelControls.h"
#include "dialogs/LayerPropertiesFormUnit.h"
#include "dialogs/LockAllGroupedLayersFormUnit.h"
#include "dialogs/NewLayerFormUnit.h"
#include "dialogs/NewLayerGroupFormUnit.h"
#include "foundation/LanguageManager.h"
#include "presets/ColorManager.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/EditCommands.h"
#include "shell/MainFormUnit.h"
#include "shell/MenuShortcutManager.h"
#include "shell/MenuStateRules.h"
#include "shell/PaletteCommandWiring.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QAction>

namespace {

// Gives nullptr for a null window as well as for a window access that is not a document window, so
// callers need one test.
TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

// The Layer menu's commands that the palette carries out; the connections
// end with the frame.
void ConnectLayerMenu(TLayerPaletteFrame* frame)
{
    if (MainForm == nullptr)
        return;
    // A name the menus don't have is passed over. The frame is the connection's context object,
    // which is what ends the connection with it.
    const auto on = [frame](const char* name, void (TLayerPaletteFrame::*command)()) {
        if (QAction* item = MainForm->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, frame, [frame, command] { (frame->*command)(); });
    };
    on("MenuNewLayer", &TLayerPaletteFrame::MenuNewLayerClick);
    on("MenuNewLayerGroup", &TLayerPaletteFrame::MenuLayerGroupClick);
    on("MenuDuplicateLayer", &TLayerPaletteFrame::MenuDuplicateLayerClick);
    on("MenuDeleteLayer", &TLayerPaletteFrame::DeleteLayerBtnClick);
    on("MenuLayerProperties", &TLayerPaletteFrame::MenuLayerPropertiesClick);
    on("MenuRasterize", &TLayerPaletteFrame::MenuRasterizeLayerClick);
    on("MenuMoveLayerToBack", &TLayerPaletteFrame::MoveLayerToBack);
    on("MenuMoveLayerToFront", &TLayerPaletteFrame::MoveLayerToFront);
    on("MenuMoveLayerOneDown", &TLayerPaletteFrame::MoveLayerDownBtnClick);
    on("MenuMoveLayerOneUp", &TLayerPaletteFrame::MoveLayerUpBtnClick);
    on("MenuUngroupLayers", &TLayerPaletteFrame::UngroupActiveLayer);
    on("MenuLockLayersInGroup", &TLayerPaletteFrame::LockGroupedLayers);
    // This item stands in the selection tool's context menu rather than the menu bar; FindMenuItem
    // searches both.
    on("MenuSelectLayerContent", &TLayerPaletteFrame::MenuSelectLayerAlphaClick);
}

QWidget* DialogOwner()
{
    return MainForm;
}

} // namespace

void CreateLayerPaletteFrame(TCVPaletteManager& manager)
{
    auto* frame = new TLayerPaletteFrame();
    LayerPaletteFrame = frame;
    manager.RegisterFrame(frame);
    ConnectLayerMenu(frame);
    // The keyboard-shortcut commands without menu items.
    SeamRun(ShellSeams.Units.RegisterCustomCommand, 3, TranslateText(QStringLiteral("Ebeneninhalt auswählen")),
            std::function<void()>([] {
                // The command stays registered after the palette is gone, so the pointer is tested
                // at each call.
                if (LayerPaletteFrame != nullptr)
                    LayerPaletteFrame->MenuSelectLayerAlphaClick();
            }));
    SeamRun(ShellSeams.Units.RegisterCustomCommand, 4, TranslateText(QStringLiteral("Auswahlinhalt löschen")),
            std::function<void()>([] {
                if (LayerPaletteFrame != nullptr)
                    LayerPaletteFrame->DeleteSelectionContent();
            }));
}

void ClearLayerPaletteFrame()
{
    // Only the pointer is reset; the frame itself is not deleted here.
    LayerPaletteFrame = nullptr;
}

void InstallLayerPaletteWiring()
{
    TLayerPaletteServices& s = LayerPaletteServices;
    // The result is filled only when window, context and document all exist, so a context that
    // comes back has a document.
    s.ActiveDocument = []() -> TLayerPaletteDocument {
        TPaintForm* form = GetActiveDocumentForm();
        if (form == nullptr || form->Context() == nullptr || form->Context()->Document == nullptr)
            return {};
        return {form, form->Context()};
    };
    WirePaletteCommandServices(s);
    s.RefreshRect = [](TCVDocumentWindowAccess* window, const TFGERect& rect) {
        if (TPaintForm* form = FormOf(window))
            RefreshDocumentRect(form, rect, 1);
    };
    s.BroadcastCommand = [](int32_t command) { SeamRun(ShellSeams.Files.BroadcastCommand, command); };
    // The layer events are recorded and played back through
    // shell/DocumentEventWiring.cpp. TextLayerActivated waits for the text
    // tool's options page.
    // The Layer menu's merge, flatten and impasto commands and the layer
    // mirrors record their layer tasks through the palette's recorder too.
    EditCommandServices.RecordLayerTaskEvent = [](uint8_t task, int32_t arg1, int32_t arg2) {
        // The recorder is looked up when a command runs, so it may be set after this wiring, and
        // without one nothing is recorded. The command's two arguments go to the second and third
        // field; the fourth stays 0.
        if (LayerPaletteServices.RecordLayerTaskEvent)
            LayerPaletteServices.RecordLayerTaskEvent(TCVLayerTaskEventData{task, arg1, arg2, 0});
    };
    // Here the layer index is the one argument: task 5 on layer 2 would be recorded as {5, 2, 0,
    // 0}.
    ImageCommandServices.RecordLayerTaskEvent = [](uint8_t task, int32_t layerIndex) {
        if (LayerPaletteServices.RecordLayerTaskEvent)
            LayerPaletteServices.RecordLayerTaskEvent(TCVLayerTaskEventData{task, layerIndex, 0, 0});
    };
    s.FlattenImage = [] { FlattenImageCommand(); };
    s.MergeDown = [](int32_t index) { MergeDownCommand(index); };
    s.MergeVisible = [] { MergeVisibleCommand(); };
    s.RemoveImpasto = [](int32_t index, bool apply) { RemoveImpastoCommand(index, apply); };
    s.MirrorLayer = [](int32_t index, int32_t mode) {
        TPaintForm* form = GetActiveDocumentForm();
        if (form != nullptr && form->Context() != nullptr)
            MirrorLayerCommand(GetLayer(form->Context(), index), uint8_t(mode));
    };
    // Deletion goes through the Edit menu's item instead of calling a command, so it does whatever
    // that item does, and nothing while the item is disabled.
    s.DeleteSelectionContent = [] {
        if (MainForm != nullptr)
            if (QAction* item = MainForm->FindMenuItem(QStringLiteral("MenuDelete")))
                item->trigger();
    };
    // Without preferences the answer is to ask.
    s.ConfirmEdits = [] {
        return PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;
    };
    s.Checkerboard = [] {
        // Without preferences the board keeps its default square size and colours.
        TCVCheckerboard board;
        if (PreferencesManager != nullptr) {
            board.SquareSize = PreferencesManager->GetPreferences()->TransparentSquareSize;
            board.Scheme = PreferencesManager->GetPreferences()->TransparentSquareColor;
        }
        return board;
    };
    // The name is both proposal and result. The references are written only after the dialog was
    // accepted, so a cancelled dialog leaves the caller's values as they were.
    s.NewLayerDialog = [](QString& name, uint8_t& opacity, TFGEBlendMode& mode, uint32_t& label) {
        TNewLayerForm form(DialogOwner());
        form.SetLayerName(name);
        if (form.exec() != QDialog::Accepted)
            return false;
        name = form.GetLayerName();
        opacity = form.GetOpacity();
        mode = form.GetBlendMode();
        label = form.GetColorLabel();
        return true;
    };
    s.NewLayerGroupDialog = [](QString& name, uint32_t& label) {
        TNewLayerGroupForm form(DialogOwner());
        form.SetLayerName(name);
        if (form.exec() != QDialog::Accepted)
            return false;
        name = form.GetLayerName();
        label = form.GetColorLabel();
        return true;
    };
    // Layers and groups share this dialog and differ in the title. The present name and label are
    // shown first, and both are written back only on acceptance.
    s.LayerPropertiesDialog = [](bool group, QString& name, uint32_t& label) {
        TLayerPropertiesForm form(DialogOwner());
        if (group)
            form.setWindowTitle(TranslateText(QStringLiteral("Ebenengruppeneigenschaften")));
        form.SetLayerName(name);
        form.SetColorLabel(label);
        if (form.ShowModal() != QDialog::Accepted)
            return false;
        name = form.Event().Name;
        label = form.Event().ColorLabel;
        return true;
    };
    s.LockGroupedLayersDialog = [](uint8_t& flags) {
        TLockAllGroupedLayersForm form(DialogOwner());
        if (form.exec() != QDialog::Accepted)
            return false;
        flags = form.GetLockFlags();
        return true;
    };
    LayerPropertiesFormServices.PlaybackActive = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    LayerDialogSelectColorHook = [](const QString& caption, TRGBTriple& colour) {
        return ColorManager != nullptr && ColorManager->SelectColor(caption, colour, 0);
    };
    s.IsCustomCommandKey = [](int32_t command, uint16_t key, Qt::KeyboardModifiers modifiers) {
        if (MenuShortcutManager == nullptr)
            return false;
        // Only Shift, Ctrl and Alt are carried over; other Qt modifiers, such as the keypad flag,
        // don't affect the comparison.
        const TShiftState shift = ((modifiers & Qt::ShiftModifier) ? ssShift : 0)
                                  | ((modifiers & Qt::ControlModifier) ? ssCtrl : 0)
                                  | ((modifiers & Qt::AltModifier) ? ssAlt : 0);
        return MenuShortcutManager->IsCustomCommandKey(command, key, shift);
    };
    s.UpdateMainLayerMenu = [] {
        if (MainForm != nullptr)
            MenuLayerClick(MainForm, nullptr);
    };
    s.MainMenuItemEnabled = [](const QString& name) {
        QAction* item = MainForm != nullptr ? MainForm->FindMenuItem(name) : nullptr;
        // An item that cannot be found counts as enabled, so a missing menu doesn't block the
        // palette's command.
        return item == nullptr || item->isEnabled();
    };

    // The shell's calls into the palette; the hooks set before keep running.
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    // The old hook is copied into the lambda before the assignment replaces it, and runs first.
    // Each further run of this installation would add another call to the palette, so it belongs
    // in the start-up once.
    palettes.AttachActiveDocument = [previous = palettes.AttachActiveDocument] {
        SeamRun(previous);
        if (LayerPaletteFrame != nullptr)
            LayerPaletteFrame->AttachActiveDocument();
    };
    palettes.DetachDocument = [previous = palettes.DetachDocument] {
        SeamRun(previous);
        if (LayerPaletteFrame != nullptr)
            LayerPaletteFrame->DetachDocument();
    };
    // The seam carries only the thumbnail bit of the detail value; the rows
    // are rebuilt every time.
    palettes.LayerPaletteDocumentChanged = [](bool rebuild) {
        // A rebuild passes 3, that is bits 1 and 2, anything else 2 alone. Unlike the two hooks
        // above, this one replaces what was set before.
        if (LayerPaletteFrame != nullptr && LayerPaletteFrame->DocumentWindow() != nullptr)
            LayerPaletteFrame->DocumentChanged(rebuild ? 3 : 2);
    };
    palettes.GetLayerColorLabel = [](int32_t index) { return GetLayerColorLabel(index); };
}
