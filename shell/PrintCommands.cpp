/*
 * Connects the printing library to the main window and the active document. InstallPrintCommands
 * fills the hooks through which printing reaches back into the shell. The menu handlers go through
 * the main form's RunCommand and look up the active window only when that command runs. With a
 * null form they do nothing.
 */
#include "shell/PrintCommands.h"

#include "dialogs/ImagePrintLib.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/CursorLib.h"

namespace {

// The cursor the move tool shows.
constexpr TCursor MoveCursorId = 9998;

} // namespace

void InstallPrintCommands()
{
    // The interface hooks read MainForm when they are called, so they can be installed before the
    // window exists.
    ImagePrintServices.DisableInterface = [] {
        if (MainForm != nullptr)
            MainForm->DisableInterface();
    };
    ImagePrintServices.EnableInterface = [] {
        if (MainForm != nullptr)
            MainForm->EnableInterface();
    };
    ImagePrintServices.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    ImagePrintServices.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    ImagePrintServices.MainWindow = []() -> QWidget* { return MainForm; };
    ImagePrintServices.MoveCursor = [] { return CursorById(MoveCursorId); };
}

TCVPrintDocument PrintDocumentOf(TPaintForm* window)
{
    TCVPrintDocument document;
    if (window == nullptr)
        return document;
    // The view makes a new composite when the document changes size; the
    // context must name the one it shows now.
    if (TFGERotableImageViewer* viewer = GetDocumentViewer(window))
        window->Context()->Projection = viewer->Projection();
    // Context is read again after its Projection was refreshed above, so printing sees the
    // viewer's current composite.
    document.Context = window->Context();
    document.FileName = window->FileName();
    document.Settings = window->PrintSettings();
    const TCVPaperColor paper = window->PaperColor();
    // The braces fill TRGBTriple by position, so the order blue, green, red matters: another order
    // would still compile and swap colours.
    document.PaperColor = TRGBTriple {paper.Blue, paper.Green, paper.Red};
    return document;
}

void MenuPageSetupClick(TMainForm* form)
{
    if (form != nullptr)
        form->RunCommand([] { RunPageSetup(); });
}

void MenuPrintWithPreviewClick(TMainForm* form)
{
    if (form != nullptr)
        form->RunCommand([] { ShowPrintPreview(PrintDocumentOf(GetActiveDocumentForm())); });
}

void MenuPrintClick(TMainForm* form)
{
    if (form != nullptr)
        form->RunCommand([] { PrintDocument(PrintDocumentOf(GetActiveDocumentForm())); });
}
