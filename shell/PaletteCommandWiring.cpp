/*
 * Fills the palettes' service table with lambdas that pass each request on to the session seams,
 * the main window or the document helpers. The lambdas capture nothing and look up MainForm at
 * each call, so the table can be filled before the main window exists.
 */
#include "shell/PaletteCommandWiring.h"

#include "foundation/ui/ErrorDialogs.h"
#include "palettes/PaletteCommandServices.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

namespace {

// Gives null for a null window and for one that is not a TPaintForm; MarkModified, RefreshView and
// UpdatePalettes then do nothing.
TPaintForm* FormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

} // namespace

void WirePaletteCommandServices(TPaletteCommandServices& s)
{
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
    s.UpdatePalettes = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        if (TPaintForm* form = FormOf(window))
            UpdatePalettesForDocument(form, flags, detail);
    };
}
