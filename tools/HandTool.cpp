/*
 * Scrolls the document view by the pointer's movement between successive samples. The press hands
 * the decision to BeginViewToolDrag and stores the button and position only if a drag begins; each
 * move then scrolls by the step since FLast, and the release of the same button ends the drag.
 */
#include "tools/HandTool.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ui/ErrorDialogs.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <memory>

TCVHandTool::TCVHandTool()
{
    SetDescription(ToolTable[tiHand]);
}

void TCVHandTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    try {
        const bool drags = input.Button == 0 || (input.Button == 2 && UseThirdMouseButton());
        if (!BeginViewToolDrag(window, input, drags, FOtherButton))
            return;
        FDragButton = input.Button;
        FLast = QPoint(input.ViewX, input.ViewY);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVHandTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!IsToolDragging() || window == nullptr)
        return;
    try {
        if (TFGERotableImageViewer* view = window->Viewer()) {
            // Last minus current, so moving the pointer from x = 100 to 110 scrolls by -10. FLast
            // then advances, otherwise the next move would count this step again.
            view->ScrollBy(float(FLast.x() - input.ViewX), float(FLast.y() - input.ViewY));
            FLast = QPoint(input.ViewX, input.ViewY);
            view->Repaint();
        }
    } catch (...) {
        ShowCommandError();
    }
}

void TCVHandTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    try {
        if (IsToolDragging() && input.Button == FDragButton)
            EndViewToolDrag(window);
    } catch (...) {
        ShowCommandError();
    }
    // Runs on every release, even one that ended no drag or whose cleanup threw.
    ViewToolReleaseMenu(this, input, FOtherButton);
}

bool TCVHandTool::IsTemporaryKey(uint16_t& key, TCVShiftSet shift)
{
    // Both tests need the exact shift value: key 32 with any modifier is refused, and key 4 with
    // Ctrl held gives 12 instead of 8 and fails.
    if (key == 32 && shift == 0)
        return true;
    return key == 4 && shift == 8 && UseThirdMouseButton();
}

void RegisterHandTool()
{
    RegisterToolClass(tiHand, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVHandTool>()); });
}
