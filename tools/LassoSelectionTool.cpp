/*
 * Collects an outline from pointer input, either along a drag or corner by corner over several
 * clicks, and turns it into a selection mask. Each point is kept twice: the view points serve the
 * drawn outline and the closing test, the image points serve the mask. MouseDown starts a lasso,
 * MouseMove and MouseUp add to it, and FinishLasso ends it, whether reached by a release, by Esc
 * or by a document change. Between clicks the busy and dragging flags stay set, which is how
 * PolygonOpen recognises an unfinished polygon. The interface lock taken for a polygon has to be
 * given back on every way out.
 */
#include "tools/LassoSelectionTool.h"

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
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolBandOverlay.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TCursor LassoCursor(uint8_t style, uint8_t mode)
{
    static constexpr TCursor freehand[4] = {9968, 9969, 9971, 9970}; // "LASSOTOOL9", 8, 7, 6
    static constexpr TCursor polygon[4] = {9963, 9965, 9967, 9966};  // "LASSOTOOL1", 5, 4, 3
    // The last two ids of each row are not in numerical order, so the tables can't be replaced by
    // adding the mode to a base. A mode above 3 gets the cursor of mode 0.
    const uint8_t m = mode <= 3 ? mode : 0;
    return style == 1 ? polygon[m] : freehand[m];
}

TFGERect LassoBounds(const std::vector<QPoint>& points)
{
    if (points.size() < 3)
        return {0, 0, 0, 0};
    // Starting from the first point instead of zeros keeps the origin out of the box. Corners
    // (10,10), (20,10) and (10,30) give 10, 10, 20, 30, so the width is 10.
    TFGERect r {points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const QPoint& p : points) {
        r.Left = std::min(r.Left, p.x());
        r.Top = std::min(r.Top, p.y());
        r.Right = std::max(r.Right, p.x());
        r.Bottom = std::max(r.Bottom, p.y());
    }
    return r;
}

std::vector<QPoint> LassoMaskPoints(const TFGERect& rect, const std::vector<QPoint>& points, int32_t feather)
{
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const int32_t c = FeatherInset(feather, w, h);
    const int32_t m = std::min(w, h);
    // One factor, taken from the shorter side, serves both axes and so keeps the proportions. For
    // 100 x 60 with an inset of 5 it is 50 / 60: a y offset of 60 lands at 50 + 5 = 55, and an x
    // offset of 100 at 83 + 5 = 88. The test on m prevents a division by zero.
    const double s = c >= 1 && m > 0 ? double(m - 2 * c) / double(m) : 1.0;
    // Replayed pointer samples may lie anywhere: far corners are held at a
    // distance the rasteriser's fixed-point coordinates still carry.
    constexpr double limit = double(1 << 20);
    const auto place = [&](int32_t v, int32_t origin) {
        // Subtracting as double keeps extreme replayed coordinates from overflowing an int.
        double d = double(v) - origin;
        if (c > 0)
            d = std::nearbyint(s * d);
        return int32_t(std::clamp(d + c, -limit, limit));
    };
    std::vector<QPoint> result;
    result.reserve(points.size());
    for (const QPoint& p : points)
        result.emplace_back(place(p.x(), rect.Left), place(p.y(), rect.Top));
    return result;
}

std::unique_ptr<TFGEBitmap> MakeLassoSelectionMask(const TFGERect& rect, const std::vector<QPoint>& points,
                                                   const TCVLassoSelectionToolEvent& options)
{
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    TCVAggShapeRenderer renderer;
    std::unique_ptr<TFGEBitmap> mask = BeginSelectionMask(renderer, w, h, options.AntiAlias != 0);
    // The rectangle may be clipped to the document while the points are not, so corners outside it
    // get offsets below zero or beyond its size. Pulling them to the edge would change the shape.
    const std::vector<QPoint> corners = LassoMaskPoints(rect, points, options.Feather);
    renderer.DrawPolygon(corners.data(), int32_t(corners.size()));
    FinishSelectionMask(renderer, mask.get(), options.Feather);
    return mask;
}

TCVLassoSelectionTool::TCVLassoSelectionTool()
    : TCVSelectionToolBase(tiLasso), FKeyboardEvent(std::make_unique<TCVKeyboardEvent>())
{
}

TCVLassoSelectionTool::~TCVLassoSelectionTool()
{
    TCVToolBandOverlay::Drop(FBand);
    // A tool destroyed with an open polygon would otherwise leave the interface locked.
    LockInterface(false);
}

bool TCVLassoSelectionTool::PolygonOpen() const
{
    // A drag that moves the selection is no polygon, whatever the style.
    return FDragKind == 0 && FActiveOptions->Style == 1 && IsToolBusy() && IsToolDragging();
}

bool TCVLassoSelectionTool::NearFirstCorner(const QPoint& p) const
{
    if (FViewPoints.empty())
        return false;
    const QPoint& first = FViewPoints.front();
    // The distance is in view pixels, so the catch area looks the same at every zoom. It is a
    // square: a point 10 to the right and 10 down still counts.
    return std::abs(p.x() - first.x()) <= LassoCloseDistance && std::abs(p.y() - first.y()) <= LassoCloseDistance;
}

void TCVLassoSelectionTool::LockInterface(bool locked)
{
    // The hook is called on a change of state alone, which lets the several exit paths each unlock
    // without checking first.
    if (FInterfaceLocked == locked)
        return;
    FInterfaceLocked = locked;
    if (ToolShellLink.SetUserInterfaceLocked)
        ToolShellLink.SetUserInterfaceLocked(locked);
}

void TCVLassoSelectionTool::ShowOutline(TCVDocumentWindow* window)
{
    QPainterPath path;
    for (size_t i = 0; i < FViewPoints.size(); ++i) {
        if (i == 0)
            path.moveTo(FViewPoints[i]);
        else
            path.lineTo(FViewPoints[i]);
    }
    // The segment from the last corner to the pointer is a separate piece of the path and is not
    // stored as a corner until the click.
    if (FSegmentDrawn) {
        path.moveTo(FSegmentStart);
        path.lineTo(FSegmentEnd);
    }
    TCVToolBandOverlay::ShowPath(FBand, window != nullptr ? window->Viewer() : nullptr, path);
}

void TCVLassoSelectionTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Reset ahead of the guards, so an ignored press can't leave the mark of an earlier right
    // click behind.
    FRightButton = false;
    if (!HostReadyForUserAction() || FKeyMove.Active())
        return;
    if (input.Button != 0) {
        FRightButton = true;
        return;
    }
    try {
        CommitPendingMouseEvent();
        if (IsToolBusy())
            return; // an open polygon: the corner comes with the release
        FDragKind = IsOverMovableSelection(window, FOptions.Mode, input.ImageX, input.ImageY) ? 1 : 0;
        SetToolDragFlags(true, true);
        if (FDragKind == 1) {
            BeginSelectionMove(FMoveState, WindowAccessOf(window), input);
            return;
        }
        // Cleared when a lasso starts and set again by FinishLasso; while it is false, the points
        // collected so far are kept.
        if (!FNewLasso)
            return;
        FViewPoints.clear();
        FImagePoints.clear();
        FSegmentDrawn = false;
        FSegmentStart = FSegmentEnd = QPoint();
        FWindow = window;
        FHeld.Release();
        // Modes other than 0 hide the outline of the present selection; mode 0 hands the selection
        // to FHeld, which FinishLasso has to release or pass on.
        if (FActiveOptions->Mode != 0) {
            SetWindowSelectionOutline(window, false);
        } else if (FHeld.Hold(window)) {
            ShowSelectionSize(-1, -1, false);
        }
        // A polygon spans several clicks with the button up in between, so the rest of the
        // interface is blocked meanwhile. A freehand drag needs no lock.
        if (FActiveOptions->Style == 1)
            LockInterface(true);
        FNewLasso = false;
    } catch (...) {
        ShowCommandError();
    }
}

void TCVLassoSelectionTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (HoverCursor(window))
        return;
    try {
        if (FDragKind == 1) {
            DragSelectionMove(FMoveState, WindowAccessOf(window), input);
        } else if (FActiveOptions->Style == 0) {
            // Each freehand move adds a point, so each has to be recorded for playback to rebuild
            // the outline. Polygon moves only shift the loose segment and are not committed.
            CommitPendingMouseEvent();
            FViewPoints.emplace_back(input.ViewX, input.ViewY);
            FImagePoints.emplace_back(input.ImageX, input.ImageY);
            ShowOutline(window);
        } else if (FSegmentDrawn) {
            FSegmentEnd = QPoint(input.ViewX, input.ViewY);
            ShowOutline(window);
            if (FViewPoints.size() >= 2 && window != nullptr)
                SetControlCursor(window->Viewer(), NearFirstCorner(FSegmentEnd) ? crLassoNearStart : GetCursor());
        }
    } catch (...) {
        ShowCommandError();
    }
}

void TCVLassoSelectionTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (input.Button == 0 && IsToolDragging()) {
        try {
            CommitPendingMouseEvent();
            if (FDragKind == 1) {
                // Cleared before the move is ended, so an exception there doesn't leave the tool
                // dragging.
                SetToolDragFlags(false, false);
                EndSelectionMove(FMoveState, WindowAccessOf(window), input);
            } else if (FActiveOptions->Style == 0) {
                TCVToolBandOverlay::Drop(FBand);
                FinishLasso(window);
            } else {
                const QPoint corner(input.ViewX, input.ViewY);
                FViewPoints.push_back(corner);
                FImagePoints.emplace_back(input.ImageX, input.ImageY);
                FSegmentStart = FSegmentEnd = corner;
                // The new corner is already in the list, so the size test keeps the first click
                // from matching itself. A second click near the first corner finishes with two
                // points, which LassoBounds treats as empty, and the click then deselects.
                if (FViewPoints.size() >= 2 && NearFirstCorner(corner)) {
                    TCVToolBandOverlay::Drop(FBand);
                    FinishLasso(window);
                } else {
                    FSegmentDrawn = true;
                    ShowOutline(window);
                }
            }
        } catch (...) {
            ShowCommandError();
        }
    }
    // Evaluated after the release has been handled; with a polygon still open the flags are set
    // and the condition is false.
    RightButtonRelease(input, !IsToolBusy() && !IsToolDragging() && !FKeyMove.Active());
}

void TCVLassoSelectionTool::FinishLasso(TCVDocumentWindow* window)
{
    SetToolDragFlags(false, false);
    TCVToolBandOverlay::Drop(FBand);
    try {
        TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
        // MouseDown and a freehand release store no point, so a click without movement arrives
        // here with an empty list and gets an empty box.
        const TFGERect box = LassoBounds(FImagePoints);
        const TFGERect r = ClipSelectionRect(
            box, {0, 0, document != nullptr ? document->Width() : 0, document != nullptr ? document->Height() : 0});
        // Both sides must be at least 2: an outline from x 10 to x 11 has width 1 and counts as a
        // click. Without a document the clip is 0 x 0.
        const bool area = r.Right - r.Left > 1 && r.Bottom - r.Top > 1;
        if (area && CheckMemoryForCommand(3, 0)) {
            const TCVLassoSelectionToolEvent& options = *FActiveOptions;
            CombineSelectionArea(
                window, [&] { return MakeLassoSelectionMask(r, FImagePoints, options); }, r, options.Mode, false,
                TranslateText(QStringLiteral("Lasso-Werkzeug")), hiLasso, FHeld, [this] { LockInterface(false); });
        } else {
            // Asked before Release, since the answer decides below whether the outline has to be
            // shown again.
            const bool held = FHeld.Held();
            FHeld.Release();
            LockInterface(false);
            if (!area)
                DeselectForClick(window);
            else if (!held)
                // The memory was refused: the selection stays, and so does its outline.
                SetWindowSelectionOutline(window, true);
        }
    } catch (...) {
        FHeld.Release();
        ShowCommandError();
    }
    // Whatever happened, the interface is never left locked.
    LockInterface(false);
    // Reached after an exception too, so the next press can start a new lasso. The image points
    // stay readable through ImagePoints until then.
    FNewLasso = true;
    FSegmentDrawn = false;
    FWindow = nullptr;
}

void TCVLassoSelectionTool::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    FKeyMove.KeyDown(window, key, shift, FKeyboardEvent.get(), FDragKind);
}

void TCVLassoSelectionTool::KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    // Read before the call below, which may end the key move; the same key release must not close
    // a polygon as well.
    const bool keyMoving = FKeyMove.Active();
    FKeyMove.KeyUp(window, key, shift, FKeyboardEvent.get());
    if (!keyMoving && key == 27 && shift == 0 && PolygonOpen()) {
        // Recorded before finishing, so that playback closes the polygon at the same place.
        RecordSelectionToolKey(FKeyboardEvent.get(), false, key, shift);
        FinishLasso(window);
    }
}

void TCVLassoSelectionTool::CloseQuery(TCVDocumentWindow*, bool& canClose)
{
    // canClose is left alone otherwise, so a refusal by someone else stands.
    if (PolygonOpen())
        canClose = false;
}

void TCVLassoSelectionTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    if (oldWindow == nullptr || oldWindow != FWindow || !PolygonOpen())
        return;
    // No key was pressed here; an Esc is recorded so that playback ends the polygon as this change
    // of document does.
    RecordSelectionToolKey(FKeyboardEvent.get(), false, 27, 0);
    FinishLasso(oldWindow);
}

TCursor TCVLassoSelectionTool::GetCursor()
{
    return CursorFor(LassoCursor(FOptions.Style, FOptions.Mode));
}

void TCVLassoSelectionTool::ResetSettings()
{
    FOptions.Style = 0;
    FOptions.Mode = 0;
    FOptions.Feather = 0;
    FOptions.AntiAlias = 0;
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVLassoSelectionTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    const QString section = ToolName();
    writer.WriteString(section, QStringLiteral("Style"),
                       FOptions.Style == 1 ? QStringLiteral("Polygon") : QStringLiteral("Free"));
    writer.WriteString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode));
    writer.WriteInteger(section, QStringLiteral("Feather"), FOptions.Feather);
    writer.WriteBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0);
}

void TCVLassoSelectionTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    const QString section = ToolName();
    // The current value is passed as the default of each setting. A style text other than the
    // polygon keyword selects freehand.
    const QString style = reader.ReadString(section, QStringLiteral("Style"),
                                            FOptions.Style == 1 ? QStringLiteral("Polygon") : QStringLiteral("Free"));
    FOptions.Style = SameKeywordIgnoringCase(style, "POLYGON") ? 1 : 0;
    FOptions.Mode = uint8_t(ParseSelectionMode(
        reader.ReadString(section, QStringLiteral("Mode"), SelectionModeKey(FOptions.Mode))));
    FOptions.Feather = uint8_t(reader.ReadInteger(section, QStringLiteral("Feather"), FOptions.Feather));
    FOptions.AntiAlias = reader.ReadBool(section, QStringLiteral("AntiAlias"), FOptions.AntiAlias != 0) ? 1 : 0;
}

void RegisterLassoSelectionTool()
{
    RegisterToolClass(tiLasso, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVLassoSelectionTool>()); });
}
