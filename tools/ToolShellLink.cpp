/*
 * Gives the tools helpers over the optional callbacks of ToolShellLink and the session flags of
 * the host. Each helper tests for an empty callback or null window itself, so tools can call it
 * without checks. For the view tools a drag runs from BeginViewToolDrag to EndViewToolDrag, and
 * ViewToolReleaseMenu follows, since it opens no menu while the busy flag is set.
 */
#include "tools/ToolShellLink.h"

#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "operations/SelectionLib.h"
#include "tools/GenericTool.h"
#include "tools/ToolHost.h"

#include <QCursor>
#include <QMenu>

TCVToolShellLink ToolShellLink;

TCVDocumentWindowAccess* WindowAccessOf(TCVDocumentWindow* window)
{
    return dynamic_cast<TCVDocumentWindowAccess*>(window);
}

TCVToolWindowContext::TCVToolWindowContext(TCVDocumentWindow* window)
{
    if (ToolShellLink.DocumentContext)
        Context = ToolShellLink.DocumentContext(window);
    // Also taken when the shell's callback returns null. Context then points into this object, so
    // it must not be kept beyond the object's life.
    if (Context == nullptr && WindowAccessOf(window) != nullptr) {
        Own = UndoLayerContext(WindowAccessOf(window));
        Context = &Own;
    }
}

TCVToolViewUpdate::TCVToolViewUpdate(TCVDocumentWindow* window) : FWindow(window)
{
    if (FWindow != nullptr && FWindow->Viewer() != nullptr)
        FWindow->Viewer()->BeginUpdate();
}

TCVToolViewUpdate::~TCVToolViewUpdate()
{
    // The view is asked for again because it can be gone by now if the window is closing. The
    // window itself must outlive this object.
    if (FWindow != nullptr && FWindow->Viewer() != nullptr)
        FWindow->Viewer()->EndUpdate();
}

void RefreshWindowView(TCVDocumentWindow* window, int32_t mode)
{
    if (window != nullptr && ToolShellLink.RefreshDocumentView)
        ToolShellLink.RefreshDocumentView(window, mode);
}

void RefreshWindowRect(TCVDocumentWindow* window, const TFGERect& rect, int32_t mode)
{
    if (window != nullptr && ToolShellLink.RefreshDocumentRect)
        ToolShellLink.RefreshDocumentRect(window, rect, mode);
}

TThreadPersistent* HoldWindowSelection(TCVDocumentWindow* window, int32_t grow)
{
    TCVToolWindowContext context(window);
    if (context.Context == nullptr || context.Context->Selection == nullptr || !HasSelection(context.Context))
        return nullptr;
    // The caller must balance this with EndUpdate on the returned selection; a null result means
    // nothing was raised.
    context.Context->Selection->BeginUpdate();
    TFGERect bounds;
    GetSelectionBounds(context.Context, bounds);
    // Grows each side: bounds 10 to 20 with grow 2 repaint 8 to 22.
    RefreshWindowRect(window, {bounds.Left - grow, bounds.Top - grow, bounds.Right + grow, bounds.Bottom + grow}, 0);
    return context.Context->Selection;
}

void AskToFinishBeforeClose(const QString& question, const std::function<void(bool cancel)>& finish, bool& canClose)
{
    // canClose is written only on cancel, so the caller must set it to true beforehand.
    const int32_t answer = ToolShellLink.AskYesNoCancel ? ToolShellLink.AskYesNoCancel(question) : 2;
    if (answer == 6)
        finish(false);
    else if (answer == 7)
        finish(true);
    else
        canClose = false;
}

void SetWindowSelectionOutline(TCVDocumentWindow* window, bool visible)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    if (access == nullptr)
        return;
    TCVDocumentContext context = UndoLayerContext(access);
    SetSelectionOutlineVisible(&context, visible);
}

void SetToolDragFlags(bool busy, bool dragging)
{
    if (TCVToolHost* host = GetToolHost()) {
        host->SetToolBusy(busy);
        host->SetToolDragging(dragging);
    }
}

bool IsToolDragging()
{
    TCVToolHost* host = GetToolHost();
    return host != nullptr && host->ToolDragging();
}

void PopupToolMenu(TCVGenericTool* tool)
{
    if (tool != nullptr && tool->PopupMenu() != nullptr)
        tool->PopupMenu()->popup(QCursor::pos());
}

bool BeginViewToolDrag(TCVDocumentWindow* window, const TCVToolInput& input, bool drags, bool& otherButton)
{
    otherButton = false;
    // Tested before the button, so a press during a busy operation leaves otherButton false and
    // its release opens no menu.
    if (!HostReadyForUserAction() || IsToolBusy())
        return false;
    if (!drags) {
        otherButton = true;
        return false;
    }
    SetWindowSelectionOutline(window, false);
    SetToolDragFlags(true, true);
    return true;
}

void EndViewToolDrag(TCVDocumentWindow* window)
{
    SetToolDragFlags(false, false);
    SetWindowSelectionOutline(window, true);
}

void ViewToolReleaseMenu(TCVGenericTool* tool, const TCVToolInput& input, bool& otherButton)
{
    if (!otherButton)
        return;
    // Cleared whichever button was released, so one press leads to at most one menu.
    otherButton = false;
    if (input.Button == 1 && !IsToolBusy())
        PopupToolMenu(tool);
}
