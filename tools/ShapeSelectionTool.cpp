/*
 * Turns a left-button drag into a rectangular or elliptical selection, or into a move of the
 * existing selection. MouseDown picks one of the two in FDragKind, and MouseMove and MouseUp
 * branch on it. The start point is stored in view coordinates for the band shown while dragging
 * and in image coordinates for the rectangle that MakeSelection finally combines, so the result is
 * not derived from zoomed values. FHeld is taken at the press in mode 0 and must be passed on or
 * released by the end of the drag. ReturnToIdle is the common way out after a failed press or
 * release.
 */
#include "tools/ShapeSelectionTool.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "operations/AggShapeLib.h"
#include "operations/PaintFormHelper.h"
#include "tools/CropTool.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <QPainterPath>

#include <algorithm>

namespace {

// Serves both the band in view coordinates and the final area in image coordinates, so the preview
// and the result obey the same shift and ratio rules.
TFGERect ShapeRect(const QPoint& start, int32_t x, int32_t y, TCVShiftSet shift,
                   const TCVShapeSelectionToolEvent& options)
{
    return ConstrainCropRect({start.x(), start.y(), x, y}, shift, options.Ratio != 0, options.RatioX,
                             options.RatioY);
}

} // namespace

std::unique_ptr<TFGEBitmap> MakeShapeSelectionMask(int32_t width, int32_t height,
                                                   const TCVShapeSelectionToolEvent& options)
{
    TCVAggShapeRenderer renderer;
    std::unique_ptr<TFGEBitmap> mask = BeginSelectionMask(renderer, width, height, options.AntiAlias != 0);
    // The inset is taken off on both sides. With width 100, height 60 and an inset of 5 the
    // rectangle runs from 5,5 to 95,55, and the ellipse is centred on 50,30 with radii 45 and 25.
    const int32_t b = FeatherInset(options.Feather, width, height);
    if (options.Shape == 1)
        renderer.DrawEllipse(width / 2, height / 2, width / 2 - b, height / 2 - b);
    else
        renderer.DrawRectangle(b, b, width - b, height - b);
    FinishSelectionMask(renderer, mask.get(), options.Feather);
    return mask;
}

TCVShapeSelectionTool::TCVShapeSelectionTool()
    : TCVSelectionToolBase(tiShapeSelection), FKeyboardEvent(std::make_unique<TCVKeyboardEvent>())
{
}

// FBand is a raw pointer, so the band has to be dropped by hand.
TCVShapeSelectionTool::~TCVShapeSelectionTool() { TCVToolBandOverlay::Drop(FBand); }

void TCVShapeSelectionTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Cleared before the early return, so a refused press does not leave the flag of an earlier
    // one behind.
    FRightButton = false;
    // A drag must not start while the arrow keys are moving the selection, because both work
    // through the same selection.
    if (!HostReadyForUserAction() || FKeyMove.Active() || IsToolBusy())
        return;
    if (input.Button != 0) {
        FRightButton = true;
        return;
    }
    try {
        CommitPendingMouseEvent();
        FDragKind = IsOverMovableSelection(window, FOptions.Mode, input.ImageX, input.ImageY) ? 1 : 0;
        // Set before either kind of drag begins: MouseUp ignores a release without the dragging
        // flag, and the catch block clears the flags again through ReturnToIdle.
        SetToolDragFlags(true, true);
        if (FDragKind == 1) {
            BeginSelectionMove(FMoveState, WindowAccessOf(window), input);
            return;
        }
        TCVToolBandOverlay::Drop(FBand);
        FStartView = QPoint(input.ViewX, input.ViewY);
        FStartImage = QPoint(input.ImageX, input.ImageY);
        FHeld.Release();
        // The combining modes hide the outline during the drag, while mode 0 leaves the window to
        // FHeld. The later clean-up asks FHeld.Held() to learn which of the two happened.
        if (FActiveOptions->Mode != 0)
            SetWindowSelectionOutline(window, false);
        else
            FHeld.Hold(window);
    } catch (...) {
        // The tool is put back to idle first, so no band or drag flag is left while the error is
        // shown.
        ReturnToIdle(window);
        ShowCommandError();
    }
}

void TCVShapeSelectionTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (HoverCursor(window))
        return;
    try {
        if (FDragKind == 1) {
            DragSelectionMove(FMoveState, WindowAccessOf(window), input);
            return;
        }
        TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
        if (view == nullptr)
            return;
        // Clipping to the displayed image keeps the band from running out over the area around it.
        const TFGERect r =
            ClipSelectionRect(ShapeRect(FStartView, input.ViewX, input.ViewY, input.Shift, *FActiveOptions), view->GetImageRect());
        // Decided on the clipped rectangle, because a QRect built from two equal corners counts as
        // one pixel in size, not as empty. An empty area passes a null QRect instead.
        const bool shown = r.Right > r.Left && r.Bottom > r.Top;
        const QRect band = shown ? QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)) : QRect();
        if (FActiveOptions->Shape == 1 && shown) {
            QPainterPath ellipse;
            ellipse.addEllipse(QRectF(band));
            TCVToolBandOverlay::ShowPath(FBand, view, ellipse);
        } else {
            TCVToolBandOverlay::Show(FBand, view, band);
        }
        // The band is measured in view pixels, so the size is divided by the zoom: 300 view pixels
        // at scale 2 are reported as 150. A scale of zero or less falls back to 1.0 to avoid the
        // division by zero.
        const double scale = view->Scale() > 0 ? view->Scale() : 1.0;
        ShowSelectionSize(int32_t((r.Right - r.Left) / scale), int32_t((r.Bottom - r.Top) / scale), true);
    } catch (...) {
        ShowCommandError();
    }
}

void TCVShapeSelectionTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Releasing another button does not end the drag, and a release after a refused press finds no
    // drag to finish.
    if (input.Button == 0 && IsToolDragging()) {
        try {
            CommitPendingMouseEvent();
            SetToolDragFlags(false, false);
            if (FDragKind == 1)
                EndSelectionMove(FMoveState, WindowAccessOf(window), input);
            else
                MakeSelection(window, input);
        } catch (...) {
            ReturnToIdle(window);
            ShowCommandError();
        }
    }
    RightButtonRelease(input, !IsToolBusy() && !FKeyMove.Active());
}

void TCVShapeSelectionTool::MakeSelection(TCVDocumentWindow* window, const TCVToolInput& input)
{
    TCVToolBandOverlay::Drop(FBand);
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    // Without a document the canvas has no extent, so there is nothing to clip the drag to.
    const TFGERect canvas {0, 0, document != nullptr ? document->Width() : 0,
                           document != nullptr ? document->Height() : 0};
    const TFGERect r = ClipSelectionRect(ShapeRect(FStartImage, input.ImageX, input.ImageY, input.Shift, *FActiveOptions), canvas);
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    // A drag of at most one pixel in either direction counts as a click. From x 10 to x 11 the
    // width is 1, so the selection is dropped instead of being combined with a sliver.
    const bool area = w > 1 && h > 1;
    if (area && CheckMemoryForCommand(3, 0)) {
        const TCVShapeSelectionToolEvent& options = *FActiveOptions;
        // The mask covers just the w by h area, not the canvas, and r says where it belongs. It is
        // made through a callback that refers to local variables, so it must run before this call
        // returns.
        CombineSelectionArea(
            window, [&] { return MakeShapeSelectionMask(w, h, options); }, r, options.Mode, false,
            TranslateText(QStringLiteral("Formauswahl-Werkzeug")), hiShapeSelection, FHeld);
    } else {
        // Read before Release, since the answer is needed afterwards to decide about the outline.
        const bool held = FHeld.Held();
        FHeld.Release();
        if (!area)
            DeselectForClick(window);
        else if (!held)
            // The memory was refused: the selection stays, and so does its outline.
            SetWindowSelectionOutline(window, true);
    }
    // Reached on success, on a click and on refused memory alike, so the size shown during the
    // drag does not linger.
    ShowSelectionSize(0, 0, false);
}

void TCVShapeSelectionTool::ReturnToIdle(TCVDocumentWindow* window)
{
    TCVToolBandOverlay::Drop(FBand);
    const bool held = FHeld.Held();
    FHeld.Release();
    SetToolDragFlags(false, false);
    if (!held)
        SetWindowSelectionOutline(window, true);
}

void TCVShapeSelectionTool::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    FKeyMove.KeyDown(window, key, shift, FKeyboardEvent.get(), FDragKind);
}

void TCVShapeSelectionTool::KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    FKeyMove.KeyUp(window, key, shift, FKeyboardEvent.get());
}

TCursor TCVShapeSelectionTool::GetCursor()
{
    // Indexed by the combine mode. The cursor numbers cannot be computed from it: mode 2 is 9988
    // and mode 3 is 9987. A mode above 3 gets the cursor of mode 0.
    static constexpr TCursor modes[4] = {crShapeSelToolNorm, crShapeSelToolAdd, crShapeSelToolSub, crShapeSelToolCut};
    return CursorFor(modes[FOptions.Mode <= 3 ? FOptions.Mode : 0]);
}

void TCVShapeSelectionTool::ResetSettings()
{
    // The defaults come from a freshly constructed event, so they are defined in one place. The
    // palette is synchronised afterwards, when it can read the new values.
    FOptions.CaptureToolOptions(TCVShapeSelectionToolEvent());
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVShapeSelectionTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    const QString section = ToolName();
    writer.WriteBool(section, QStringLiteral("Ratio"), FOptions.Ratio != 0);
    writer.WriteInteger(section, QStringLiteral("RatioX"), FOptions.RatioX);
    writer.WriteInteger(section, QStringLiteral("RatioY"), FOptions.RatioY);
    writer.WriteString(section, QStringLiteral("Shape"),
                       FOptions.Shape == 1 ? QStringLiteral("Ellipse") : QStringLiteral("Rect"));
    writer.WriteString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode));
    writer.WriteInteger(section, QStringLiteral("Feather"), FOptions.Feather);
    writer.WriteBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0);
}

// The current value is passed as the default of each read, so a missing key leaves that option as
// it was. Keys and section must match those in SaveSettings.
void TCVShapeSelectionTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    const QString section = ToolName();
    FOptions.Ratio = reader.ReadBool(section, QStringLiteral("Ratio"), FOptions.Ratio != 0) ? 1 : 0;
    FOptions.RatioX = reader.ReadInteger(section, QStringLiteral("RatioX"), FOptions.RatioX);
    FOptions.RatioY = reader.ReadInteger(section, QStringLiteral("RatioY"), FOptions.RatioY);
    const QString shape = reader.ReadString(section, QStringLiteral("Shape"),
                                            FOptions.Shape == 1 ? QStringLiteral("Ellipse") : QStringLiteral("Rect"));
    // Any other word, even an unknown one, selects the rectangle.
    FOptions.Shape = SameKeywordIgnoringCase(shape, "ELLIPSE") ? 1 : 0;
    FOptions.Mode = uint8_t(ParseSelectionMode(
        reader.ReadString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode))));
    FOptions.Feather = uint8_t(reader.ReadInteger(section, QStringLiteral("Feather"), FOptions.Feather));
    FOptions.AntiAlias = reader.ReadBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0) ? 1 : 0;
}

void RegisterShapeSelectionTool()
{
    RegisterToolClass(tiShapeSelection,
                      [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVShapeSelectionTool>()); });
}
