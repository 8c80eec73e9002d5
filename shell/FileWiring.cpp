/*
 * Fills the callback tables through which the plug-in host, the document writers and the main
 * window's open and save commands reach the shell. InstallFileWiring only stores callbacks; those
 * that use MainForm or PluginManager look it up when they run, so the wiring does not depend on
 * either existing yet. Windows arrive as TCVDocumentWindowAccess and are turned back into paint
 * forms by FormOf. The dialog filters live in two function statics, which
 * FillDocumentDialogFilters sets and the two filter getters read at each call.
 */
#include "shell/FileWiring.h"

#include "dialogs/CVFileDialogs.h"
#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "files/plugins/FileOpenSaveLib.h"
#include "files/plugins/PluginFileHandler.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/LanguageManager.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {


// Gives null for a null window and for one that is not a paint form, so the callbacks below either
// test the result or hand it on to a shell routine.
TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

void ShowError(const QString& text)
{
    MessageDlg(text, mtError, Btn(mbOK));
}

// Empty until FillDocumentDialogFilters has run, which DocumentOpenDialogFilter takes as the sign
// to use the initial filter. Being local to the function, the string is constructed at first use,
// whatever the order of static initialisation.
QString& OpenFilter()
{
    static QString filter;
    return filter;
}

QString& SaveFilter()
{
    static QString filter;
    return filter;
}

// The document open dialog: several files at once, in the start folder.
bool RunDocumentOpenDialog(QStringList& files, const QString& folder)
{
    TCVOpenDialog dialog(MainForm);
    dialog.SetMultiSelect(true);
    dialog.SetInitialDir(folder);
    dialog.SetFilter(DocumentOpenDialogFilter());
    // On a cancelled dialog the caller's list stays as it was.
    if (!dialog.Execute())
        return false;
    files = dialog.Files();
    // An accepted dialog that names no file counts as cancelled.
    return !files.isEmpty();
}

} // namespace

QString DocumentOpenDialogFilter()
{
    return OpenFilter().isEmpty() ? InitialOpenDialogFilter() : OpenFilter();
}

QString DocumentSaveDialogFilter()
{
    return SaveFilter().isEmpty() ? InitialSaveDialogFilter() : SaveFilter();
}

void FillDocumentDialogFilters()
{
    // Both start again from the initial filters, so a second call replaces the plug-ins' entries
    // instead of listing them twice. Without a plug-in manager the initial filters are stored as
    // they are.
    TCVFileDialogFilter open {InitialOpenDialogFilter()};
    TCVFileDialogFilter save {InitialSaveDialogFilter()};
    if (PluginManager != nullptr)
        PluginManager->FileHandler().AddDialogFilters(&open, &save);
    OpenFilter() = open.Filter;
    SaveFilter() = save.Filter;
}

void InstallFileWiring()
{
    TCVPluginServices& s = PluginServices;
    s.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    s.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(false);
    };
    s.DisableInterface = [] {
        if (MainForm != nullptr)
            MainForm->DisableInterface();
    };
    s.EnableInterface = [] {
        if (MainForm != nullptr)
            MainForm->EnableInterface();
    };
    s.ProcessMessages = [] { QApplication::processEvents(); };
    s.ShowCommandError = [] { ShowCommandError(); };
    s.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    s.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    s.ResetWaitCursor = [] { SeamRun(ShellSeams.Tools.ResetWaitCursor); };
    s.EndProgress = [] { SeamRun(ShellSeams.Units.EndProgress); };
    s.IsPlayingEvents = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    s.ShowErrorMessage = ShowError;
    // Any answer but Yes gives false.
    s.AskWarningYesNo = [](const QString& text) { return MessageDlg(text, mtWarning, Btn(mbYes) | Btn(mbNo)) == mrYes; };
    s.ShowPluginAboutBox = [](const QString& a, const QString& b, const QString& c) { ShowPluginAboutBox(a, b, c); };

    s.DocumentCount = [] { return GetDocumentCount(); };
    s.DocumentAt = [](int32_t index) -> TCVDocumentWindowAccess* {
        if (MainForm == nullptr)
            return nullptr;
        // The window list is fetched anew for each call, so an index holds only until a window is
        // opened or closed. With two windows 0 and 1 are valid, while -1 and 2 give null.
        const QList<TPaintForm*> windows = MainForm->DocumentWindows();
        return index >= 0 && index < windows.size() ? windows.at(index) : nullptr;
    };
    s.ActiveDocument = []() -> TCVDocumentWindowAccess* { return GetActiveDocumentForm(); };
    s.DocumentContext = [](TCVDocumentWindowAccess* window) -> TCVDocumentContext* {
        TPaintForm* form = FormOf(window);
        return form != nullptr ? form->Context() : nullptr;
    };
    s.DocumentFileName = [](TCVDocumentWindowAccess* window) { return GetDocumentFileName(FormOf(window)); };
    s.SetDocumentFileName = [](TCVDocumentWindowAccess* window, const QString& name) {
        SetDocumentFileName(FormOf(window), name);
    };
    s.BringToFront = [](TCVDocumentWindowAccess* window) {
        // A form is activated through the MDI area that holds its sub-window; without a sub-window
        // nothing happens.
        if (TPaintForm* form = FormOf(window); form != nullptr && form->SubWindow() != nullptr)
            form->SubWindow()->mdiArea()->setActiveSubWindow(form->SubWindow());
    };
    s.CloseDocument = [](TCVDocumentWindowAccess* window) {
        if (TPaintForm* form = FormOf(window))
            form->CloseDocument(false);
    };
    s.RefreshView = [](TCVDocumentWindowAccess* window, int32_t mode) { RefreshDocumentView(FormOf(window), mode); };
    s.UpdatePalettes = [](TCVDocumentWindowAccess* window, uint8_t palettes, uint8_t detail) {
        UpdatePalettesForDocument(FormOf(window), palettes, detail);
    };
    s.CreateDocument = [](const QString& name, int32_t width, int32_t height, int32_t firstLayerKind,
                          const QString& caption, int32_t resolution) -> TCVDocumentWindowAccess* {
        // The parameters change places on the way: height goes to the end and the caption moves
        // ahead of the layer kind. The numbers are plain integers, so the compiler would accept a
        // swap without complaint.
        return CreateDocumentWindow(MainForm, name, width, false, caption, WhitePaperColor, firstLayerKind, resolution,
                                    height);
    };
    s.AdoptDocument = [](std::unique_ptr<TCVDDocument> document,
                         const QString& fileName) -> TCVDocumentWindowAccess* {
        // The callback owns the document wrapper, which is destroyed when the call is over,
        // whether or not a window was made. The window therefore has to take over what it keeps
        // while AdoptDocument runs.
        if (document == nullptr || document->Document() == nullptr)
            return nullptr;
        // Width, height, resolution and paper colour of the new window come from the document that
        // was read, and they are taken before the window adopts it.
        TFGEDocument* built = document->Document();
        TPaintForm* window =
            CreateDocumentWindow(MainForm, fileName, built->Width(), true, TranslateText(QStringLiteral("Öffnen")),
                                 document->PaperColor(), 0, built->Resolution(), built->Height());
        if (window != nullptr)
            window->AdoptDocument(*document);
        return window;
    };
    s.CountOpenedDocument = CountOpenedFile;
    s.MakeUntitledName = MakeUntitledName;

    // The active window's view for the writer is set by the main window.
    CVDSaveHooks.CurrentFileName = [] { return PluginManager != nullptr ? PluginManager->CurrentFileName() : QString(); };
    CVDSaveHooks.ShowFileError = [](int32_t code, const QString& name) { ShowFileError(code, name); };
    CVDSaveHooks.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    CVDSaveHooks.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };

    TShellFileSeams& files = ShellSeams.Files;
    files.OpenImageFile = [](const QString& fileName) { return OpenImageFile(fileName); };
    files.SaveImageFile = [](TPaintForm* window, const QString& fileName) { return SaveImageFile(window, fileName); };
    files.SaveDialogFilter = DocumentSaveDialogFilter;
    files.OpenDialogFilter = DocumentOpenDialogFilter;
    // A dialog runner set before this call is kept, unlike the seams above, which are overwritten.
    if (!files.RunOpenDialog)
        files.RunOpenDialog = RunDocumentOpenDialog;
    ShellSeams.Dialogs.OpenCommand = [](TMainForm* form) {
        if (form != nullptr)
            form->MenuOpenClick();
    };
}
