/*
 * Fills the service tables through which the preset commands, preset libraries and event replay
 * reach the shell. InstallPresetCommandWiring stores small functions that turn a general window
 * pointer into a TPaintForm, call the shell and hand back a plain result. They read MainForm and
 * the palette frames at the time of the call, so the wiring can be installed before these exist.
 * Where the form, document or frame is missing, the guarded functions do nothing or give back an
 * empty value, null or false.
 */
#include "shell/PresetCommandWiring.h"

#include "dialogs/BrushEditorFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"

#include "CVControls/CVResourceBtn.h"
#include "dialogs/CVFileDialogs.h"
#include "foundation/LanguageManager.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/PresetCommandsLib.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/PresetServices.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QCoreApplication>

namespace {

// The cast gives null both for a null window and for a window of another class, so the callers
// below need just one test.
TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

// Form, context and document must all be present; otherwise the result is an empty
// TPresetDocument, never one that is half filled.
TPresetDocument DocumentOf(TPaintForm* form)
{
    if (form == nullptr || form->Context() == nullptr || form->Context()->Document == nullptr)
        return {};
    return {form, form->Context()};
}

// The filters of the palettes' file dialogs.
struct TFileDialogEntry
{
    const char* Name;
    const char* Title;
    const char* Filter;
    const char* DefaultExt;
};

// Title and Filter are German source texts that RunFileDialog translates. A filter is a
// description and its patterns, divided by a bar, with semicolons between patterns.
const TFileDialogEntry FileDialogs[] = {
    {"CapturedImportDialog", "Bildteile importieren", "Bildteile (*.cbr, *.jpg)|*.cbr;*.jpg;*.jpeg", ""},
    {"ImagestampImportDialog", "Bildstempel importieren", "Bildstempel (*.ims)|*.ims", ""},
    {"GradientImportDialog", "Verläufe importieren", "Verläufe (*.grd)|*.grd", ""},
    {"CustomShapeImportDialog", "Eigene Formen importieren", "Eigene Formen (*.cvh)|*.cvh", ""},
    {"PaperImportDialog", "Papierstrukturen importieren", "Papierstrukturen (*.pap)|*.pap", ""},
    {"BrushImportDialog", "Pinsel importieren", "Pinsel (*.pbv, *.abr)|*.pbv;*.abr", ""},
    {"BrushExportDialog", "Pinsel exportieren", "Pinselvarianten (*.pbv)|*.pbv", "pbv"},
};

bool RunFileDialog(TCVFileDialog& dialog, const QString& name, QString& fileName)
{
    // The names in the table are distinct, so at most one entry applies. With a name that is not
    // in the table the dialog still opens, but without a title, filter or extension set here.
    for (const TFileDialogEntry& entry : FileDialogs) {
        if (name == QLatin1String(entry.Name)) {
            // Read as UTF-8 because the captions contain umlauts; the extensions are plain ASCII.
            dialog.SetTitle(TranslateText(QString::fromUtf8(entry.Title)));
            dialog.SetFilter(TranslateText(QString::fromUtf8(entry.Filter)));
            dialog.SetDefaultExt(QString::fromLatin1(entry.DefaultExt));
        }
    }
    // Cancelling leaves the caller's fileName as it was.
    if (!dialog.Execute(MainForm))
        return false;
    fileName = dialog.FileName();
    return !fileName.isEmpty();
}

} // namespace

void InstallPresetCommandWiring()
{
    TPresetCommandServices& s = PresetCommandServices;
    s.ActiveDocument = [] { return DocumentOf(GetActiveDocumentForm()); };
    // BeginCommand and EndCommand form a bracket, and each tests MainForm for itself.
    s.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    s.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(true);
    };
    s.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    s.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    s.PlayingEvents = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    // Runs pending Qt events before it returns, so other handlers can change the active document
    // or the palettes meanwhile. A caller should not rely on state it read before the call.
    s.ProcessMessages = [] { QCoreApplication::processEvents(); };
    s.OpenFileDialog = [](const QString& name, QString& fileName) {
        TCVOpenDialog dialog;
        return RunFileDialog(dialog, name, fileName);
    };
    s.SaveFileDialog = [](const QString& name, QString& fileName) {
        TCVSaveDialog dialog;
        return RunFileDialog(dialog, name, fileName);
    };
    s.CreateDocument = [](int32_t width, int32_t height, bool transparentLayer) {
        // Width and height are not neighbours in this call: width is the third argument, height
        // the last. The layer choice is passed as 3 for transparent and 2 otherwise.
        TPaintForm* form = CreateDocumentWindow(MainForm, MakeUntitledName(), width, false,
                                                TranslateText(QStringLiteral("Neu")), TCVPaperColor {},
                                                transparentLayer ? 3 : 2, 72, height);
        // DocumentOf turns a window that was not created, or has no document, into an empty
        // result.
        return DocumentOf(form);
    };
    s.ClearModified = [](TCVDocumentWindowAccess* window) {
        if (TPaintForm* form = FormOf(window))
            ClearDocumentModified(form);
    };
    s.MarkModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
        if (TPaintForm* form = FormOf(window))
            MarkDocumentModified(form, bits);
    };
    s.RefreshView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        if (TPaintForm* form = FormOf(window))
            RefreshDocumentView(form, mode);
    };
    s.UpdatePalettes = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        if (TPaintForm* form = FormOf(window))
            UpdatePalettesForDocument(form, flags, detail);
    };
    s.ShowPresetManagerForm = [](int32_t kind) { ShowPresetManagerDialog(MainForm, kind); };
    s.EditBrushVariant = [](QWidget* owner) { EditBrushVariant(owner); };
    // The current variant offered to a custom palette (the add dialog in its
    // first mode, the first target chosen).
    s.AddVariantToCustomPalette = [](QWidget*) {
        if (CustomPaletteHooks.ShowAddDialog)
            CustomPaletteHooks.ShowAddDialog(0, 0);
    };

    // The libraries capture from the pixels of a document window.
    PresetServices.CopySelectedLayerPixels = [](void* window, TCVSelectedPixels& pixels) {
        // A void pointer carries no type, so it must have been made from a TCVDocumentWindowAccess
        // pointer. One made straight from a derived class could hold a different address, and the
        // static_cast would not notice.
        TPaintForm* form = FormOf(static_cast<TCVDocumentWindowAccess*>(window));
        if (form == nullptr || form->Context() == nullptr || !HasSelection(form->Context()))
            return false;
        int32_t width = 0, height = 0, bytes = 0;
        // Reached only with a selection; before that point pixels is left untouched. The sizes
        // come back through the three locals, and an empty copy counts as failure even though
        // pixels has been written.
        pixels.Pixels = CopySelectedLayerPixels(form->Context(), width, height, bytes);
        pixels.Width = width;
        pixels.Height = height;
        pixels.BytesPerPixel = bytes;
        return !pixels.Pixels.empty();
    };

    // The brushes palette's paper picker is the child of the tools palette's.
    ToolPaletteHooks.ChildPaperSelector = []() -> TCVCustomResourceBtn* {
        // Asked anew at each call, so the tools palette gets null as long as the brushes palette
        // does not exist.
        return BrushPaletteFrame != nullptr ? BrushPaletteFrame->ChildPaperSelector : nullptr;
    };
    // Actions 1 and 2 go to the brushes palette and 3 to the tools palette. Other numbers, or a
    // palette that does not exist, are ignored.
    EventServices.ReplayNewPreset = [](uint8_t action) {
        if (action == 1 && BrushPaletteFrame != nullptr)
            BrushPaletteFrame->ReplayNewPresetA();
        else if (action == 2 && BrushPaletteFrame != nullptr)
            BrushPaletteFrame->ReplayNewPresetB();
        else if (action == 3 && ToolPaletteFrame != nullptr)
            ToolPaletteFrame->ReplayNewPaper();
    };
}
