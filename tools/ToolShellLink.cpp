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
