/*
 * Moves the two vanishing points of a document's perspective grid by dragging handles on the view.
 * GridHandleAt turns an image position into a handle, MouseDown keeps it in FGridHandle and starts
 * a drag, and each MouseMove writes the changed points back until MouseUp ends it. The grid itself
 * is reached only through the functions in PerspectiveGridLink. Activating the tool or changing
 * the document switches grid editing on and off.
 */
#include "tools/VanishingGridTool.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/SelectionToolHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <cmath>
#include <cstdlib>

// Its members may be unset, so each is tested before a call. Without the visibility function no
// grid counts as visible and the tool cannot act.
TCVPerspectiveGridLink PerspectiveGridLink;

namespace {

bool GridVisible(TCVDocumentWindow* window)
{
    return window != nullptr && PerspectiveGridLink.IsPerspectiveGridVisible
           && PerspectiveGridLink.IsPerspectiveGridVisible(window);
}

void Refresh(TCVDocumentWindow* window)
{
    if (window != nullptr && PerspectiveGridLink.RefreshDocumentView)
        PerspectiveGridLink.RefreshDocumentView(window);
}

QPoint Point1(TCVDocumentWindow* window)
{
    return PerspectiveGridLink.GetVanishingPoint1 ? PerspectiveGridLink.GetVanishingPoint1(window) : QPoint();
}

QPoint Point2(TCVDocumentWindow* window)
{
    return PerspectiveGridLink.GetVanishingPoint2 ? PerspectiveGridLink.GetVanishingPoint2(window) : QPoint();
}

} // namespace

// The first match wins, and a point is tested before the line at its height because that line
// would match there too. The x line exists only for the second point.
int32_t GridHandleAt(int32_t x, int32_t y, const QPoint& p, const QPoint& q, double scale)
{
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(scale > 0))
        scale = 1;
    // Ten view pixels expressed in image pixels: 5 at scale 2 and 20 at scale 0.5, so handles are
    // equally easy to hit at every zoom.
    const int64_t d = int64_t(std::nearbyint(1.0 / scale * 10.0));
    // Subtracts in 64 bits, as two distant int32_t coordinates could overflow.
    const auto near = [d](int32_t a, int32_t b) { return std::llabs(int64_t(a) - b) <= d; };
    if (near(x, p.x()) && near(y, p.y()))
        return ghPoint1;
    if (near(y, p.y()))
        return ghHeight1;
    if (near(x, q.x()) && near(y, q.y()))
        return ghPoint2;
    if (near(y, q.y()))
        return ghHeight2;
    if (near(x, q.x()))
        return ghHorizontal2;
    return ghNone;
}

TCVPerspectiveGridTool::TCVPerspectiveGridTool()
{
    SetDescription(ToolTable[tiPerspectiveGrid]);
}

int32_t TCVPerspectiveGridTool::HandleAt(int32_t x, int32_t y)
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    if (!GridVisible(window))
        return ghNone;
    const double scale = window->Viewer() != nullptr ? window->Viewer()->Scale() : 1.0;
    return GridHandleAt(x, y, Point1(window), Point2(window), scale);
}

bool TCVPerspectiveGridTool::CanAct() { return GridVisible(GetActiveDocumentWindow()); }

// Also stores the handle under the pointer in FGridHandle. MouseMove returns before calling this
// during a drag, which keeps the dragged handle from being replaced.
TCursor TCVPerspectiveGridTool::GetCursor()
{
    const TCVToolInput* input = InputControllerManager != nullptr ? &InputControllerManager->Input() : nullptr;
    FGridHandle = input != nullptr ? HandleAt(input->ImageX, input->ImageY) : ghNone;
    switch (FGridHandle) {
    case ghHeight1:
    case ghHeight2: return crMoveTool2;
    case ghHorizontal2: return crMoveTool3;
    case ghPoint1:
    case ghPoint2: return crPerspectiveGridTool;
    default: return crNoAction;
    }
}

void TCVPerspectiveGridTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!HostReadyForUserAction() || IsToolBusy())
        return;
    try {
        FGridHandle = HandleAt(input.ImageX, input.ImageY);
        // Leaves before the outline is hidden or a drag begins, so MouseUp has nothing to restore.
        if (input.Button != 0 || FGridHandle == ghNone)
            return;
        ShowSelectionOutline(window, false);
        SetToolBusyAndDragging(true);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVPerspectiveGridTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    TCVToolHost* host = GetToolHost();
    if (host != nullptr && host->ToolDragging()) {
        // Both points are read afresh and both are written back, though only one changes. A height
        // handle keeps x: (100, 50) with the pointer at (400, 80) becomes (100, 80).
        QPoint p = Point1(window), q = Point2(window);
        const QPoint at(input.ImageX, input.ImageY);
        switch (FGridHandle) {
        case ghPoint1: p = at; break;
        case ghHeight1: p.setY(at.y()); break;
        case ghPoint2: q = at; break;
        case ghHeight2: q.setY(at.y()); break;
        case ghHorizontal2: q.setX(at.x()); break;
        default: return;
        }
        if (PerspectiveGridLink.SetVanishingPoint1)
            PerspectiveGridLink.SetVanishingPoint1(window, p);
        if (PerspectiveGridLink.SetVanishingPoint2)
            PerspectiveGridLink.SetVanishingPoint2(window, q);
        Refresh(window);
        return;
    }
    if (CanAct() && HostReadyForUserAction() && window != nullptr)
        SetControlCursor(window->Viewer(), GetCursor());
}

void TCVPerspectiveGridTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    TCVToolHost* host = GetToolHost();
    // Only a drag in progress is ended, which pairs showing the outline with the hiding in
    // MouseDown.
    if (input.Button == 0 && host != nullptr && host->ToolDragging()) {
        SetToolBusyAndDragging(false);
        ShowSelectionOutline(window, true);
    }
}

// A null window is accepted because a document change may have no old or no new window.
void TCVPerspectiveGridTool::SetEditing(TCVDocumentWindow* window, bool on)
{
    if (window == nullptr)
        return;
    if (PerspectiveGridLink.SetPerspectiveGridEditing)
        PerspectiveGridLink.SetPerspectiveGridEditing(window, on);
    Refresh(window);
}

void TCVPerspectiveGridTool::Activate(TCVDocumentWindow*) { SetEditing(GetActiveDocumentWindow(), true); }

void TCVPerspectiveGridTool::Deactivate(TCVDocumentWindow*) { SetEditing(GetActiveDocumentWindow(), false); }

void TCVPerspectiveGridTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow)
{
    // The old window is switched off first, so editing ends up on even if both are the same
    // window.
    SetEditing(oldWindow, false);
    SetEditing(newWindow, true);
}

void RegisterPerspectiveGridTool()
{
    RegisterToolClass(tiPerspectiveGrid,
                      [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVPerspectiveGridTool>()); });
}
