/*
 * Turns a pointer drag around the image centre into a rotation of the view. The press stores the
 * centre and the starting angle, each move adds the difference between the new pointer angle and
 * the last one, and the release ends the drag. FLastAngle is both the previous sample and the
 * value PointerAngle falls back on, so it may only be advanced after the difference has been used.
 * Activation, a document change and SetViewAngle also send the angle to the shell's display.
 */
#include "tools/RotateCanvasTool.h"

#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ui/ErrorDialogs.h"
#include "tools/BrushTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

void ResetBrushOutline()
{
    // The count is tested first, because the brush's slot can only be asked for once the list
    // reaches that far.
    if (ToolManager == nullptr || ToolManager->Count() <= tiBrush)
        return;
    if (auto* brush = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush)))
        brush->UpdateBrushCursor();
}

void ShowAngle(int32_t angle)
{
    if (ToolShellLink.UpdateRotateCanvasAngle)
        ToolShellLink.UpdateRotateCanvasAngle(angle);
}

// The window's view angle; the view's own rotation when the shell does not
// answer.
int32_t WindowAngle(TCVDocumentWindow* window)
{
    // Without a window the angle counts as 0, so the display is reset when the last document goes.
    if (window == nullptr)
        return 0;
    if (ToolShellLink.GetDocumentViewRotation)
        return ToolShellLink.GetDocumentViewRotation(window);
    TFGERotableImageViewer* view = window->Viewer();
    return view != nullptr ? view->Rotation() : 0;
}

} // namespace

TCVRotateCanvasTool::TCVRotateCanvasTool()
{
    SetDescription(ToolTable[tiRotateCanvas]);
}

// The arctangent only covers -90 to 90 degrees, so the quadrant is put right by the signs: (10,
// 10) gives 45, (-10, 10) gives -45 + 180 = 135, (-10, -10) gives 225 and (10, -10) gives 360 - 45
// = 315. The early return for a zero offset also keeps the division away from dx = 0. Rounding can
// reach 360 itself, as for (1000, -1).
int32_t TCVRotateCanvasTool::PointerAngle(int32_t dx, int32_t dy) const
{
    if (dx == 0 || dy == 0)
        return FLastAngle;
    const double t = std::atan(double(dy) / double(dx)) * 180.0 / std::numbers::pi;
    double angle = t;
    if (dx < 0)
        angle = 180 + t;
    else if (dy < 0)
        angle = 360 + t;
    return int32_t(std::nearbyint(angle));
}

void TCVRotateCanvasTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    try {
        if (!BeginViewToolDrag(window, input, input.Button == 0, FOtherButton))
            return;
        TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
        TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
        // Taken once at the press; the moves that follow measure against this stored point.
        // Halving whole pixels drops the remainder, so a width of 101 gives 50.
        FCentre = view != nullptr && document != nullptr
                      ? view->ImageToControl(QPoint(document->Width() / 2, document->Height() / 2))
                      : QPoint(0, 0);
        FLastAngle = PointerAngle(input.ViewX - FCentre.x(), input.ViewY - FCentre.y());
    } catch (...) {
        ShowCommandError();
    }
}

void TCVRotateCanvasTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!IsToolDragging() || window == nullptr)
        return;
    try {
        const int32_t angle = PointerAngle(input.ViewX - FCentre.x(), input.ViewY - FCentre.y());
        if (angle != FLastAngle) {
            if (TFGERotableImageViewer* view = window->Viewer()) {
                ResetBrushOutline();
                // Only the difference is added, so the view does not jump to the pointer at the
                // start: rotation 30 with the pointer going from 45 to 50 gives 35. Passing from
                // 359 to 1 adds -358, which is the same turn as +2.
                view->SetRotation(view->Rotation() + angle - FLastAngle);
                ShowAngle(view->Rotation());
            }
        }
        FLastAngle = angle;
    } catch (...) {
        ShowCommandError();
    }
}

void TCVRotateCanvasTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // The try covers only the end of the drag, so the menu step below still runs after an error
    // has been shown.
    try {
        if (input.Button == 0 && IsToolDragging())
            EndViewToolDrag(window);
    } catch (...) {
        ShowCommandError();
    }
    // The tool has no pop-up menu of its own; one set on it still pops up.
    ViewToolReleaseMenu(this, input, FOtherButton);
}

void TCVRotateCanvasTool::Activate(TCVDocumentWindow* window)
{
    DocumentChanged(nullptr, window);
}

void TCVRotateCanvasTool::DocumentChanged(TCVDocumentWindow*, TCVDocumentWindow* newWindow)
{
    ShowAngle(WindowAngle(newWindow));
}

bool TCVRotateCanvasTool::IsTemporaryKey(uint16_t& key, TCVShiftSet shift)
{
    // The modifiers must equal 1 exactly, so Shift together with another modifier is refused.
    if (key != 32 || shift != 1 || ToolManager == nullptr)
        return false;
    const TCVGenericTool* active = ToolManager->ActiveTool();
    return active != nullptr && (active->Flags() & tfRotatedView) != 0;
}

void TCVRotateCanvasTool::ResetSettings()
{
    SetViewAngle(0);
}

void TCVRotateCanvasTool::SetViewAngle(int32_t degrees)
{
    if (ToolShellLink.ApplicationClosing && ToolShellLink.ApplicationClosing())
        return;
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    // The current angle comes from the same source that is preferred for setting it below: the
    // shell first, the viewer only when the shell gives no function.
    if (window == nullptr || degrees == WindowAngle(window))
        return;
    ShowAngle(degrees);
    ResetBrushOutline();
    if (ToolShellLink.SetDocumentViewRotation)
        ToolShellLink.SetDocumentViewRotation(window, degrees);
    else if (TFGERotableImageViewer* view = window->Viewer())
        view->SetRotation(degrees);
}

void RegisterRotateCanvasTool()
{
    RegisterToolClass(tiRotateCanvas,
                      [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVRotateCanvasTool>()); });
}
