/*
 * Connects the palettes to the shell in both directions. The palettes reach the document windows
 * and the session through DocumentPaletteHooks, and the shell and the event replay reach the
 * palette frames through ShellSeams and EventServices. The handlers look up the global frames and
 * the main window when they are called and do nothing while one is null, so the wiring may be
 * installed before the frames exist. InstallDocumentPaletteHooks supplies the creation of the
 * frames, and InstallDocumentPaletteWiring fills the rest.
 */
#include "shell/DocumentPaletteWiring.h"

#include "engine/FGE_Document.h"
#include "history/EventServices.h"
#include "palettes/BrushImpastoLightingPanel.h"
#include "palettes/HistoryPaletteFrameUnit.h"
#include "palettes/InfoPaletteFrameUnit.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

#include <QMdiSubWindow>

std::function<bool()> ZoomToolResizesWindow;

namespace {

// The palettes know a document window only by its access interface, while the shell's routines
// take the form. The cast gives null both for a null window and for an object of another class, so
// whatever receives the result has to cope with null.
TPaintForm* AsDocumentForm(TCVDocumentWindowAccess* window)
{
    return dynamic_cast<TPaintForm*>(window);
}

TPaintForm* SessionDocumentForm()
{
    // The active document is asked of the session as an id and looked up anew on each call, so no
    // form pointer is kept that could outlive its window. The -1 is the id used when the session
    // seam gives none.
    const int32_t id = SeamCall(ShellSeams.Session.ActiveDocumentId, -1);
    return FindDocumentFormById(id);
}

// Chains a handler behind what an earlier wiring put into a seam.
template <class... Args, class Handler>
void Chain(std::function<void(Args...)>& seam, Handler handler)
{
    // The earlier handler is copied before the seam is overwritten, and the new function keeps
    // that copy; capturing the seam itself would make it call itself without end. The earlier
    // handler runs first, and an empty one is skipped. Each further call adds another link, so
    // chaining the same handler twice runs it twice.
    auto previous = seam;
    seam = [previous, handler](Args... args) {
        if (previous)
            previous(args...);
        handler(args...);
    };
}

void InstallHistoryPalette()
{
    TDocumentPaletteHooks& hooks = DocumentPaletteHooks;
    hooks.ActiveDocument = []() -> TCVDocumentWindowAccess* { return SessionDocumentForm(); };
    hooks.PlayingEvents = [] { return SeamCall(ShellSeams.Session.IsPlayingEvents, false); };
    hooks.BeginCommand = [] {
        if (MainForm != nullptr)
            MainForm->BeginCommand();
    };
    hooks.EndCommand = [] {
        if (MainForm != nullptr)
            MainForm->EndCommand(true);
    };
    hooks.RefreshDocumentView = [](TCVDocumentWindowAccess* window, int32_t mode) {
        RefreshDocumentView(AsDocumentForm(window), mode);
    };
    hooks.RefreshDocumentRect = [](TCVDocumentWindowAccess* window, const TFGERect& rect, int32_t mode) {
        RefreshDocumentRect(AsDocumentForm(window), rect, mode);
    };
    hooks.UpdatePalettesForDocument = [](TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail) {
        UpdatePalettesForDocument(AsDocumentForm(window), flags, detail);
    };

    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    // The main window's Undo and Redo are the palette's two step buttons.
    palettes.HistoryStepBack = [] {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->MoveHistoryUpBtnClick();
    };
    palettes.HistoryStepForward = [] {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->MoveHistoryDownBtnClick();
    };
    palettes.HistoryPaletteDocumentChanged = [](bool rebuild) {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->DocumentChanged(rebuild ? 4 : 0);
    };
    // A replayed undo event goes straight to the palette's step routine with its recorded action
    // and index, and not through the button handlers that the menu's Undo and Redo use.
    EventServices.ReplayUndoHistory = [](int32_t action, int32_t index) {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->StepHistory(action, index);
    };
}

void InstallNavigator()
{
    TDocumentPaletteHooks& hooks = DocumentPaletteHooks;
    hooks.Viewer = [](TCVDocumentWindowAccess* window) { return GetDocumentViewer(AsDocumentForm(window)); };
    // The one hook here that uses the form itself, so it tests for null before asking for the
    // context; a window that is no document form has no context.
    hooks.Context = [](TCVDocumentWindowAccess* window) -> TCVDocumentContext* {
        TPaintForm* form = AsDocumentForm(window);
        return form != nullptr ? form->Context() : nullptr;
    };
    hooks.SetSelectionOutlineVisible = [](TCVDocumentWindowAccess* window, bool visible) {
        SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, AsDocumentForm(window), visible);
    };
    hooks.ApplyZoomToolScale = [](TCVDocumentWindowAccess* window, float scale) {
        // The zoom tool's option is read at each zoom, so a change of it takes effect at once and
        // it may be set after this wiring. While it is empty the test gives false and the window
        // keeps its size.
        SetDocumentZoom(AsDocumentForm(window), ZoomToolResizesWindow && ZoomToolResizesWindow(), scale);
    };
    hooks.SetDocumentZoom = [](TCVDocumentWindowAccess* window, bool resizeWindow, float scale) {
        SetDocumentZoom(AsDocumentForm(window), resizeWindow, scale);
    };
    hooks.UpdateZoomEdit = [](TCVDocumentWindowAccess* window) { UpdateZoomEdit(AsDocumentForm(window), true); };
    hooks.FitDocumentWindow = [](TCVDocumentWindowAccess* window) {
        TPaintForm* form = AsDocumentForm(window);
        if (form == nullptr || form->Document() == nullptr)
            return;
        // A maximized or minimized window is first brought back to its normal state, as the size
        // set below is meant for a normal window.
        if (QMdiSubWindow* sub = form->SubWindow(); sub != nullptr && (sub->isMaximized() || sub->isMinimized()))
            sub->showNormal();
        // The zoom is set to 1.0 without resizing, and the window is then sized for that same
        // scale. SizeDocumentWindow is given the height before the width.
        SetDocumentZoom(form, false, 1.0f);
        SizeDocumentWindow(form, form->Document()->Height(), form->Document()->Width(), true, 1.0f);
    };
    hooks.HasDocumentWindows = [] { return MainForm != nullptr && !MainForm->DocumentWindows().isEmpty(); };
    hooks.RegisterCustomCommand = [](int32_t index, const QString& name, std::function<void()> handler) {
        SeamRun(ShellSeams.Units.RegisterCustomCommand, index, name, std::move(handler));
    };

    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    palettes.NavigatorViewChanged = [](int32_t kind) {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->ViewChanged(kind != 0);
    };
    palettes.NavigatorRebuildPreview = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->RebuildPreview();
    };
    // The main window's Zoom In is the navigator's step to the next larger
    // zoom (its zoom-out button), Zoom Out the step to the next smaller one.
    palettes.ZoomInCommand = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->ZoomOutBtnClick();
    };
    palettes.ZoomOutCommand = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->ZoomInBtnClick();
    };
    palettes.FitToWindow = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->FitToWindow();
    };
    palettes.ActualPixels = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->SetDocumentZoom(2, 1.0f);
    };
    palettes.ZoomToPrintSize = [] {
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->ZoomToPrintSize();
    };
}

void InstallImpastoLighting()
{
    DocumentPaletteHooks.PointerActionRunning = [] { return SeamCall(ShellSeams.Session.IsPointerDragBusy, false); };
    ShellSeams.Palettes.SetImpastoLighting = [](float light0, float light1, float coefficient1, float coefficient2,
                                                float coefficient3) {
        // The panel takes the third coefficient ahead of the other two. Coefficients 1, 2, 3
        // coming through the seam are passed on as 3, 1, 2, after the two light values, whose
        // order stays. All are floats, so the compiler would not notice a mix-up.
        if (BrushImpastoLightingPanel != nullptr)
            BrushImpastoLightingPanel->SetImpastoLighting(light0, light1, coefficient3, coefficient1, coefficient2);
    };
    EventServices.ReplayImpasto = [] {
        if (BrushImpastoLightingPanel != nullptr)
            BrushImpastoLightingPanel->ReplayImpasto();
    };
}

void InstallInfoPalette()
{
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    palettes.InfoShowImageSize = [](int32_t width, int32_t height, bool known, int32_t resolution) {
        // The last two arguments change places here: the seam passes known before resolution, the
        // palette takes resolution first. A bool and an integer convert into each other silently,
        // so a wrong order would still compile.
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ShowImageSize(width, height, resolution, known);
    };
    palettes.InfoShowCursorPosition = [](int32_t x, int32_t y, bool inside) {
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ShowCursorPosition(x, y, inside);
    };
    palettes.InfoShowColorValues = [](uint8_t red, uint8_t green, uint8_t blue, bool read) {
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ShowColorValues(red, green, blue,
                                              read && !SeamCall(ShellSeams.Session.IsPlayingEvents, false));
    };
}

} // namespace

void InstallDocumentPaletteHooks(TCVPaletteManagerHooks& hooks)
{
    // Chained, so that frames registered by an earlier wiring stay and come first; these three
    // follow in the order written.
    Chain(hooks.CreatePaletteFrames, [](TCVPaletteManager& manager) {
        manager.RegisterFrame(new TPreviewPaletteFrame());
        manager.RegisterFrame(new TInfoPaletteFrame());
        manager.RegisterFrame(new THistoryPaletteFrame());
    });
}

// Meant to run once. A second run would merely replace the plain hooks and seams, but would add
// the two chained handlers below again, so that each attach and detach would reach the palettes
// twice.
void InstallDocumentPaletteWiring()
{
    InstallHistoryPalette();
    InstallNavigator();
    InstallInfoPalette();
    InstallImpastoLighting();
    TShellPaletteSeams& palettes = ShellSeams.Palettes;
    // The info palette has no part in attaching, since its values arrive through its own show
    // seams; it is only cleared on detaching.
    Chain(palettes.AttachActiveDocument, [] {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->AttachActiveDocument();
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->AttachActiveDocument();
    });
    Chain(palettes.DetachDocument, [] {
        if (HistoryPaletteFrame != nullptr)
            HistoryPaletteFrame->DetachDocument();
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ClearInfo();
        if (PreviewPaletteFrame != nullptr)
            PreviewPaletteFrame->DetachDocument();
        // With no document left to take the lighting from, the panel goes back to its default
        // values.
        if (BrushImpastoLightingPanel != nullptr)
            BrushImpastoLightingPanel->ShowDefaultLighting();
    });
}
