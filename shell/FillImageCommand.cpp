/*
 * Runs the image fill command from the main window's menu. A click fills the service table that
 * the dialogs' unit calls back into, then starts the command through the form's RunCommand. The
 * callbacks receive windows as TCVDocumentWindowAccess and hand them to the shell's routines as
 * paint forms.
 */
#include "shell/FillImageCommand.h"

#include "dialogs/FillLayerFormUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

namespace {

// Null when the window is null or is not a paint form; the callbacks pass the result straight on.
TPaintForm* PaintFormOf(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

void InstallFillServices()
{
    // The fill event, the fill event being replayed and the playback data's
    // gradient are wired with the event recording (shell/EventWiring.cpp,
    // shell/DocumentEventWiring.cpp).
    FillLayerFormServices.PlaybackActive = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    FillLayerFormServices.BeginWaitCursor = [] { SeamRun(ShellSeams.Tools.BeginWaitCursor); };
    FillLayerFormServices.EndWaitCursor = [] { SeamRun(ShellSeams.Tools.EndWaitCursor); };
    FillLayerFormServices.MarkDocumentModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
        MarkDocumentModified(PaintFormOf(window), bits);
    };
    FillLayerFormServices.RefreshDocumentView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        RefreshDocumentView(PaintFormOf(window), mode);
    };
    FillLayerFormServices.UpdatePalettesForDocument = [](TCVDocumentWindowAccess* window, uint8_t flags,
                                                         uint8_t rebuild) {
        UpdatePalettesForDocument(PaintFormOf(window), flags, rebuild);
    };
}

} // namespace

void MenuFillImageClick(TMainForm* form)
{
    if (form == nullptr)
        return;
    // The services must be in place before the command starts; filling them at each click just
    // stores the same callbacks again.
    InstallFillServices();
    form->RunCommand([form] { FillImageCommand(form); });
}
