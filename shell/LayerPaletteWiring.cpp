#include "shell/LayerPaletteWiring.h"

#include "dialogs/FreeRotateImageFormUnit.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/EditCommands.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QAction>

namespace {

TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

} // namespace

void CreateLayerPaletteFrame(TCVPaletteManager& manager)
{
    auto* frame = new TLayerPaletteFrame(manager.MainWindow());
    LayerPaletteFrame = frame;
    manager.RegisterFrame(frame);
}

void ClearLayerPaletteFrame()
{
    LayerPaletteFrame = nullptr;
}

void InstallLayerPaletteWiring()
{
    TLayerPaletteServices& s = LayerPaletteServices;
    s.ActiveDocument = []() -> TLayerPaletteDocument {
        TPaintForm* form = GetActiveDocumentForm();
        if (form == nullptr || form->Context() == nullptr || form->Context()->Document == nullptr)
            return {};
        return {form, form->Context()};
    };
    s.SessionBusy = [] { return SeamCall(ShellSeams.Session.IsToolOperationBusy, false); };
    s.PlayingEvents = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    s.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    s.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(true);
    };
    s.ShowCommandError = [] { ShowCommandError(); };
    s.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    s.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    s.MarkModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
        if (TPaintForm* form = FormOf(window))
            MarkDocumentModified(form, bits);
    };
    s.RefreshView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        if (TPaintForm* form = FormOf(window))
            RefreshDocumentView(form, mode);
    };
    s.RefreshRect = [](TCVDocumentWindowAccess* window, const TFGERect& rect) {
        if (TPaintForm* form = FormOf(window))
            RefreshDocumentRect(form, rect, 1);
    };
    s.UpdatePalettes = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        if (TPaintForm* form = FormOf(window))
            UpdatePalettesForDocument(form, flags, detail);
    };
    s.BroadcastCommand = [](int32_t command) { SeamRun(ShellSeams.Files.BroadcastCommand, command); };
    // The layer-task, new-layer and layer-properties events are recorded once
    // event recording knows them; RecordLayerTaskEvent, RecordNewLayerEvent,
    // RecordLayerPropertiesEvent, RecordSelectLayerContentEvent and
    // PlayedLayerTaskEvent stay empty until then.
    s.FlattenImage = [] { FlattenImageCommand(); };
    s.MergeDown = [](int32_t index) { MergeDownCommand(index); };
    s.MergeVisible = [] { MergeVisibleCommand(); };
    s.RemoveImpasto = [](int32_t index, bool apply) { RemoveImpastoCommand(index, apply); };
    s.MirrorLayer = [](int32_t index, int32_t mode) {
        TPaintForm* form = GetActiveDocumentForm();
        if (form != nullptr && form->Context() != nullptr)
            MirrorLayerCommand(GetLayer(form->Context(), index), uint8_t(mode));
    };
    s.DeleteSelectionContent = [] {
        if (MainForm != nullptr)
            if (QAction* item = MainForm->FindMenuItem(QStringLiteral("MenuDelete")))
                item->trigger();
    };
    s.ConfirmEdits = [] {
        return PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;
    };
    s.Checkerboard = [] {
        TCVCheckerboard board;
        if (PreferencesManager != nullptr) {
            board.SquareSize = PreferencesManager->GetPreferences()->TransparentSquareSize;
            board.Scheme = PreferencesManager->GetPreferences()->TransparentSquareColor;
        }
        return board;
    };
    s.MainMenuItemEnabled = [](const QString& name) {
        QAction* item = MainForm != nullptr ? MainForm->FindMenuItem(name) : nullptr;
        return item == nullptr || item->isEnabled();
    };

    // The shell's calls into the palette; the hooks set before keep running.
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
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
        if (LayerPaletteFrame != nullptr && LayerPaletteFrame->DocumentWindow() != nullptr)
            LayerPaletteFrame->DocumentChanged(rebuild ? 3 : 2);
    };
    palettes.GetLayerColorLabel = [](int32_t index) { return GetLayerColorLabel(index); };
}
