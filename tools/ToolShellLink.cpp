#include "tools/ToolShellLink.h"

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
    if (Context == nullptr && WindowAccessOf(window) != nullptr) {
        Own = std::make_unique<TCVDocumentContext>(UndoLayerContext(WindowAccessOf(window)));
        Context = Own.get();
    }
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
    otherButton = false;
    if (input.Button == 1 && !IsToolBusy())
        PopupToolMenu(tool);
}
