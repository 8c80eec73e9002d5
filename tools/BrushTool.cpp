/*
 * Turns pointer events into brush strokes queued for the paint core or, depending on the shift
 * state at the press, into a drag that sets the brush size or a pick of the clone source. The
 * press fixes the drag mode, and moves and release follow it while the host's dragging flag is up.
 * A stroke is opened with BeginStroke before its points go into the points holder. Until that
 * queue is empty, size drags and closing are refused and the idle outline stays still. Feedback
 * comes from an outline, a clone cross and an inverting overlay. Library, shell and recording are
 * reached through callback structs whose members are tested before use.
 */
#include "tools/BrushTool.h"

#include "history/EventPlayback.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Overlays.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "presets/CapturedLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/StampToolCursorManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>

// Callbacks to the brush library, the shell and the event recorder. An empty callback makes its
// step fall away, so the tool can run with some of them unset.
TCVBrushToolLibraryLink BrushToolLibraryLink;
TCVBrushToolShellLink BrushToolShellLink;
TCVBrushToolEventLink BrushToolEventLink;

// Shows the size circle and the preview line of the tool on the view's
// screen pass, inverting what lies below, as the inverting pen does.
class TCVBrushToolFigureOverlay : public TFGECustomOverlay
{
public:
    // Not owned. It is null until ShowFigure sets it right after adding the overlay, and a paint
    // in between draws nothing.
    TCVBrushTool* Tool = nullptr;

    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection)
    {
        return Construct<TCVBrushToolFigureOverlay>(collection);
    }
    TFGEOverlayClass OverlayClass() const override { return &TCVBrushToolFigureOverlay::Create; }
    const char* ClassName() const override { return "TCVBrushToolFigureOverlay"; }
    void DrawOnScreen(TFGECustomImage*, QPainter& canvas, const TFGERect&) override
    {
        if (Tool == nullptr)
            return;
        // The mode inverts the pixels below, so the black of the pen has no effect on the result.
        // Saving and restoring keeps that mode from reaching whatever is painted later with the
        // same painter.
        canvas.save();
        canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::NoBrush);
        if (!Tool->FSizeCircle.isNull())
            canvas.drawEllipse(Tool->FSizeCircle);
        if (Tool->FLineShown)
            canvas.drawLine(Tool->FLineStart, Tool->FLineEnd);
        canvas.restore();
    }
};

namespace {

const TCVPreferences& Options()
{
    // Default preferences stand in when there is no manager, so the tool can be built and used
    // without one.
    static const TCVPreferences defaults;
    return PreferencesManager ? *PreferencesManager->GetPreferences() : defaults;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// Having no paint core counts as empty. A false result therefore also proves that PaintCore is
// set, which DocumentChanged relies on.
bool QueueEmpty() { return PaintCore == nullptr || PaintCore->PointsHolder->Points->Count() == 0; }

void SetDragFlags(bool busy, bool dragging)
{
    if (TCVToolHost* host = GetToolHost()) {
        host->SetToolBusy(busy);
        host->SetToolDragging(dragging);
    }
}

bool ToolDragging()
{
    TCVToolHost* host = GetToolHost();
    // Without a host there is no drag, so moves are handled as plain hovering and a release ends
    // nothing.
    return host != nullptr && host->ToolDragging();
}

void CommitMouseEvent()
{
    if (InputControllerManager != nullptr)
        InputControllerManager->CommitMouseEvent();
}

// Null when there is no paint core, so each caller has to test the result.
TCVPaintCorePointsHolder* Points() { return PaintCore != nullptr ? PaintCore->PointsHolder.get() : nullptr; }

// The view rectangle (device pixels) a figure covers, widened by the pen.
QRect LineArea(const QPoint& a, const QPoint& b)
{
    // A line drawn up or to the left would give a rectangle of negative size, so it is normalized
    // before it is widened.
    return QRect(a, b).normalized().adjusted(-2, -2, 2, 2);
}

QString ActivePresetName(TCVGenericPresetLibrary* library)
{
    // Both a missing library and a library without an active item give an empty name.
    const TCVPresetItem* item = library != nullptr ? library->GetActiveItemRecord() : nullptr;
    return item != nullptr ? item->Name : QString();
}

const QString SettingsSection = QStringLiteral("BrushTool");

} // namespace

// The distance is a radius in view pixels and the result a diameter in image pixels. It is rounded
// before and after the division: 30.3 at scale 4 gives 60.6, then 61, then 15.25, then 15. The
// result is held between 2 and 500, so a release on the starting point gives 2.
int32_t BrushSizeFromDrag(double distance, double scale)
{
    // Written as a negation so that a scale that is not a number is also replaced by 1, as zero
    // and negative scales are.
    if (!(scale > 0))
        scale = 1;
    const double doubled = std::nearbyint(2 * distance);
    return std::clamp(Nearest(doubled / scale), 2, 500);
}

TCVBrushTool::TCVBrushTool()
    : FOutline(std::make_unique<TCVBrushToolCursorManager>()), FCloneCross(std::make_unique<TCVStampToolCursorManager>())
{
    SetDescription(ToolTable[tiBrush]);
    // Copied after SetDescription, so that strokes carry the caption of this tool in the history.
    FUndoCaption = FCaption;
    FCursorMode = BrushCursorModeOfOption(Options().BrushToolCursor);
}

// SetCursorMode holds the inverse of this table, so the two must change together. An option
// outside 0 and 1 gives mode 0.
int32_t BrushCursorModeOfOption(int32_t option)
{
    // The option's order differs from the mode's: option 0 is the arrow,
    // 1 "BRUSHTOOL2", 2 "BRUSHTOOL1".
    switch (option) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

TCVBrushTool::~TCVBrushTool()
{
    // The overlay holds a pointer to this tool and its destroy handler captures it, so it must go
    // before the tool does.
    DropFigure();
}

void TCVBrushTool::SetCursorMode(int32_t mode)
{
    FCursorMode = mode;
    // Stores the option that BrushCursorModeOfOption turns back into the same mode: 0 is stored as
    // 2, 1 as 0 and 2 as 1.
    if (PreferencesManager != nullptr)
        PreferencesManager->GetPreferences()->BrushToolCursor = mode == 1 ? 0 : mode == 2 ? 1 : 2;
}

int32_t TCVBrushTool::DragModeOf(TCVShiftSet shift) const
{
    // The whole shift state is compared, so a further modifier added to either combination falls
    // through to painting.
    if (shift == 9)
        return dmSizeDrag;
    if (shift == 10 && FAltSetsCloneSource)
        return dmCloneSource;
    return dmPaint;
}

// ---- Pointer input

void TCVBrushTool::Guarded(const std::function<void()>& work)
{
    // Keeps exceptions from a drag step inside the tool. The flags go down and the figure is
    // removed before the error is shown, so later moves and the release no longer act on the
    // broken drag.
    try {
        work();
    } catch (...) {
        SetDragFlags(false, false);
        DropFigure();
        ShowCommandError();
    }
}

void TCVBrushTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FCloneCross->Reset();
    FCloneCross->SetAvoidTip(false);
    FOtherButton = false;
    // Stored even when the press is refused below, because GetCursor chooses the cursor from it
    // while the tool is idle.
    FLastShift = input.Shift;
    if (!HostReadyForUserAction())
        return;
    if (input.Button != 0) {
        // Remembered so that the release can open the popup menu. It starts no drag.
        FOtherButton = true;
        return;
    }
    // Chosen once per drag. Pressing or letting go of a modifier later does not change what the
    // moves and the release do.
    FDragMode = DragModeOf(input.Shift);
    FOutline->Hide(window);
    // Raised before the work starts, because BeginPaint and BeginSizeDrag take it down again when
    // they refuse.
    if (TCVToolHost* host = GetToolHost())
        host->SetToolDragging(true);
    Guarded([&] {
        switch (FDragMode) {
        case dmSizeDrag: BeginSizeDrag(window, input); break;
        case dmCloneSource: SetCloneSource(window, input); break;
        default: BeginPaint(window, input); break;
        }
    });
}

void TCVBrushTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FLastShift = input.Shift;
    if (ToolDragging()) {
        Guarded([&] {
            // A clone source pick has no branch here: its point is taken at the press and moves do
            // not shift it.
            if (FDragMode == dmPaint)
                ContinuePaint(window, input);
            else if (FDragMode == dmSizeDrag)
                ContinueSizeDrag(window, input);
        });
        return;
    }
    if (!HostReadyForUserAction())
        return;
    if (CanAct() && window != nullptr)
        SetControlCursor(window->Viewer(), GetCursor());
    // The outline moves only while the tool is idle and no points are queued. AllowsOutline can
    // hide it as a side effect, and MovedTo is asked last, so it is not called when an earlier
    // test fails.
    if (!IsPlaybackActive() && AllowsOutline(window, input.Shift) && !IsToolBusy() && QueueEmpty()
        && FOutline->MovedTo(input.ViewX, input.ViewY)) {
        FOutline->Hide(window);
        FOutline->Show(window, input.ViewX, input.ViewY);
    }
}

void TCVBrushTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FLastShift = input.Shift;
    if (input.Button == 0 && ToolDragging()) {
        // Lowered before the work, so the ending step already finds the drag over. FDragMode keeps
        // its value and still selects the right ending.
        if (TCVToolHost* host = GetToolHost())
            host->SetToolDragging(false);
        Guarded([&] {
            switch (FDragMode) {
            case dmSizeDrag: EndSizeDrag(window, input); break;
            case dmCloneSource: EndCloneSource(window, input); break;
            default: EndPaint(window, input); break;
            }
        });
    }
    // The mark is cleared by whichever release comes next, but the menu opens only for button 1,
    // and only when no stroke is pending. popup returns at once and does not wait for a choice.
    if (FOtherButton) {
        FOtherButton = false;
        if (input.Button == 1 && QueueEmpty() && !IsToolBusy() && FPopupMenu != nullptr)
            FPopupMenu->popup(QCursor::pos());
    }
}

void TCVBrushTool::MouseEnter(TCVDocumentWindow* window)
{
    if (!IsToolBusy())
        FOutline->Hide(window);
}

void TCVBrushTool::MouseLeave(TCVDocumentWindow* window)
{
    if (!IsToolBusy())
        FOutline->Hide(window);
}

bool TCVBrushTool::AllowsOutline(TCVDocumentWindow* window, TCVShiftSet shift)
{
    // A busy tool answers yes without touching the outline; the callers test the busy state
    // themselves.
    if (IsToolBusy())
        return true;
    if (shift == 9 || (shift == 10 && FAltSetsCloneSource)) {
        FOutline->Hide(window);
        return false;
    }
    return true;
}

// ---- Painting

void TCVBrushTool::BeginPaint(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // A refused stroke lowers the flag that MouseDown raised, so the following moves and release
    // do not reach ContinuePaint or EndPaint with no stroke open.
    TCVPaintCorePointsHolder* holder = Points();
    if (!CanPaint() || holder == nullptr) {
        SetDragFlags(false, false);
        return;
    }
    CommitMouseEvent();
    if (BrushToolShellLink.MarkDocumentModified)
        BrushToolShellLink.MarkDocumentModified(window, 3);
    if (FLineMode) {
        // These are view pixels and serve the preview alone; the stroke itself uses image
        // positions. FLineShown starts false so that the first preview has no old line to erase.
        FLineStart = FLineEnd = QPoint(input.ViewX, input.ViewY);
        FLineView = window != nullptr ? window->Viewer() : nullptr;
        FLineShown = false;
    }
    const TCVPaintCoreGenericCategory* category = PaintCore->Category;
    const TCVPaintCoreGenericMethod* method = PaintCore->Method;
    // Settled once for the whole stroke. Both the capability bit and the method key must match,
    // and later steps read the flag to decide whether to show the clone cross.
    FCloneStroke = category != nullptr && method != nullptr
                   && (PaintCore->Category->GetCapabilities() & 0x20000) != 0
                   && method->Key == QLatin1String("Clone");
    TCVPaintCoreWindow* target = BrushToolShellLink.PaintCoreWindow ? BrushToolShellLink.PaintCoreWindow(window) : nullptr;
    // Opens the stroke before its first point is queued. The brush settings are read at this
    // moment and passed along with it.
    PaintCore->BeginStroke(target, FUndoCaption, FHistoryIcon, GetBrushSettings());
    holder->AddDown(input.ImageX, input.ImageY, input.Pressure);
    if (FCategoryOverride)
        PaintCore->SetCategoryOverride(4);
    // Sends the press position again as a first move unless the option forbids it. A line is left
    // out, so its queue gets just the press and the release.
    if (!FLineMode && !Options().IgnoreFirstPaintingPoint)
        holder->AddFirstMove(input.ImageX, input.ImageY, input.Pressure);
}

void TCVBrushTool::ContinuePaint(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Returning here keeps the intermediate positions out of the queue; otherwise the line would
    // follow the pointer's path instead of running straight.
    if (FLineMode) {
        DrawLinePreview(window, input, false);
        FLineEnd = QPoint(input.ViewX, input.ViewY);
        return;
    }
    TCVPaintCorePointsHolder* holder = Points();
    if (holder == nullptr)
        return;
    CommitMouseEvent();
    holder->AddMove(input.ImageX, input.ImageY, input.Pressure);
    if (!FCloneStroke || !Options().ShowCloneSource || !BrushToolShellLink.FindDocumentWindow)
        return;
    TCVPaintCoreClone* clone = PaintCore->GetClone();
    TCVDocumentWindow* source = BrushToolShellLink.FindDocumentWindow(clone->GetSourceForm());
    if (source == nullptr)
        return;
    // Hidden before the mapping, so the cross stays away when the new position has no source
    // point.
    FCloneCross->Hide(source);
    // The clone maps target layer pixels to source layer pixels.
    int32_t x = input.ImageX - clone->TargetLayerX;
    // The mapping works in layer pixels, so the target layer's offset is taken off first and the
    // source layer's is added afterwards. With a target offset of 20, image x 120 becomes 100; if
    // the mapping makes that 60 and the source offset is 5, the cross stands at 65.
    int32_t y = input.ImageY - clone->TargetLayerY;
    if (clone->MapSourcePoint(x, y))
        FCloneCross->Show(source, x + clone->SourceLayerX, y + clone->SourceLayerY);
}

void TCVBrushTool::EndPaint(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (FCloneStroke && BrushToolShellLink.FindDocumentWindow && PaintCore != nullptr)
        FCloneCross->Hide(BrushToolShellLink.FindDocumentWindow(PaintCore->GetClone()->GetSourceForm()));
    // The preview is erased even if the paint core is gone and the method returns just below.
    if (FLineMode)
        DrawLinePreview(window, input, true);
    TCVPaintCorePointsHolder* holder = Points();
    if (holder == nullptr)
        return;
    CommitMouseEvent();
    holder->AddUp(input.ImageX, input.ImageY, input.Pressure);
    // Playback waits here for the paint core to finish, so the next replayed event does not
    // overtake this stroke.
    if (IsPlaybackActive())
        WaitForPaintCoreIdle();
}

void TCVBrushTool::DrawLinePreview(TCVDocumentWindow* window, const TCVToolInput& input, bool ending)
{
    // The view stored at the press wins over the window of the event, so the line is erased in the
    // view where it was drawn.
    TFGERotableImageViewer* view = FLineView != nullptr ? FLineView : window ? window->Viewer() : nullptr;
    // Taken before FLineEnd changes, since it must cover the line now on the screen.
    const QRect oldArea = FLineShown ? LineArea(FLineStart, FLineEnd) : QRect();
    if (ending) {
        // Cleared before the repaint is requested, so the overlay has no line left to draw.
        FLineShown = false;
        ShowFigure(view, oldArea, QRect());
        DropFigure();
        FLineView = nullptr;
        return;
    }
    FLineEnd = QPoint(input.ViewX, input.ViewY);
    FLineShown = true;
    ShowFigure(view, oldArea, LineArea(FLineStart, FLineEnd));
}

// ---- Size drag and clone source

void TCVBrushTool::BeginSizeDrag(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (!QueueEmpty()) {
        // Strokes still being drawn: no size drag, and nothing to end later.
        if (TCVToolHost* host = GetToolHost())
            host->SetToolDragging(false);
        return;
    }
    // MouseDown raised only the dragging flag; the size drag marks the tool as busy too, and
    // EndSizeDrag lowers both.
    SetDragFlags(true, true);
    FSizeView = window != nullptr ? window->Viewer() : nullptr;
    FSizeCentre = QPoint(input.ViewX, input.ViewY);
    FSizeCircle = QRect();
    FOutline->Hide(window);
    FOutline->Reset();
}

void TCVBrushTool::ContinueSizeDrag(TCVDocumentWindow*, const TCVToolInput& input)
{
    const double distance = std::hypot(double(input.ViewX - FSizeCentre.x()), double(input.ViewY - FSizeCentre.y()));
    // The circle has a radius of at least 2. Both corners of the rectangle count, so a radius of 2
    // spans 5 pixels with the centre in the middle one.
    const int32_t r = std::max(2, Nearest(distance));
    const QRect oldArea = FSizeCircle.isNull() ? QRect() : FSizeCircle.adjusted(-2, -2, 2, 2);
    FSizeCircle = QRect(QPoint(FSizeCentre.x() - r, FSizeCentre.y() - r), QPoint(FSizeCentre.x() + r, FSizeCentre.y() + r));
    ShowFigure(FSizeView, oldArea, FSizeCircle.adjusted(-2, -2, 2, 2));
}

void TCVBrushTool::EndSizeDrag(TCVDocumentWindow*, const TCVToolInput& input)
{
    const QRect oldArea = FSizeCircle.isNull() ? QRect() : FSizeCircle.adjusted(-2, -2, 2, 2);
    FSizeCircle = QRect();
    ShowFigure(FSizeView, oldArea, QRect());
    DropFigure();
    // Measured again from the release position and without the circle's minimum, so a release that
    // differs from the last move still sets the exact size.
    const double distance = std::hypot(double(input.ViewX - FSizeCentre.x()), double(input.ViewY - FSizeCentre.y()));
    // Must be read before FSizeView is cleared below; without a view the drag counts as unscaled.
    const double scale = FSizeView != nullptr ? FSizeView->Scale() : 1.0;
    FSizeView = nullptr;
    // Lowered before the size is set, so whatever reacts to the new size finds the drag finished.
    SetDragFlags(false, false);
    SetBrushSize(BrushSizeFromDrag(distance, scale));
}

void TCVBrushTool::SetCloneSource(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (PaintCore == nullptr || !BrushToolShellLink.DocumentId)
        return;
    TCVPaintCoreClone* clone = PaintCore->GetClone();
    // The point is stored only when the press falls in the document already chosen as clone
    // source. A press elsewhere changes nothing, and the release still clears the flags.
    if (BrushToolShellLink.DocumentId(window) != clone->GetSourceForm())
        return;
    const QPoint point = GetCloneSourcePoint(window, input);
    clone->SourcePoint[0] = point.x();
    clone->SourcePoint[1] = point.y();
}

void TCVBrushTool::EndCloneSource(TCVDocumentWindow*, const TCVToolInput&)
{
    SetDragFlags(false, false);
}

// ---- The figure overlay

void TCVBrushTool::ShowFigure(TFGERotableImageViewer* view, const QRect& oldArea, const QRect& newArea)
{
    // Adds the overlay the first time there is something to show, then asks for a repaint of the
    // old and new areas. A null rectangle means no such area, so passing a null new area erases.
    if (view == nullptr)
        return;
    if (FFigure == nullptr && view->Overlays() != nullptr && !newArea.isNull()) {
        FFigure = view->Overlays()->Add<TCVBrushToolFigureOverlay>();
        FFigure->Tool = this;
        // The overlay can be destroyed from the view's side. Forgetting it here keeps DropFigure
        // from deleting it a second time.
        FFigure->OnDestroy = [this](TFGECustomOverlay*) {
            FFigure = nullptr;
            FFigureView = nullptr;
        };
        FFigureView = view;
    }
    // Areas are in device pixels, while update takes logical ones. Rounding the left edge down can
    // uncover the right edge, hence the extra pixel: left 11 and width 20 at ratio 1.5 give 7 and
    // 15, which reaches past the true edge at about 20.7.
    const double ratio = view->DevicePixelRatio();
    for (const QRect& area : {oldArea, newArea})
        if (!area.isNull())
            view->update(QRect(int32_t(std::floor(area.left() / ratio)), int32_t(std::floor(area.top() / ratio)),
                               int32_t(std::ceil(area.width() / ratio)) + 1,
                               int32_t(std::ceil(area.height() / ratio)) + 1));
}

void TCVBrushTool::DropFigure()
{
    if (FFigure == nullptr)
        return;
    TCVBrushToolFigureOverlay* figure = FFigure;
    // The fields are cleared and the handler removed before the deletion, so the overlay does not
    // call back into the tool while it goes. Without a figure the call does nothing.
    FFigure = nullptr;
    FFigureView = nullptr;
    figure->OnDestroy = nullptr;
    delete figure;
}

// ---- Activation, windows and views

void TCVBrushTool::Activate(TCVDocumentWindow*)
{
    // With points still queued the outline is left alone; the tip check below runs either way.
    if (QueueEmpty()) {
        FOutline->Hide(FOutline->Window());
        FOutline->Reset();
    }
    // The tip is built before the tool is used.
    if (PaintCore != nullptr && !PaintCore->SharedTip().Ready())
        BuildTipAtOnce(GetBrushSettings());
}

void TCVBrushTool::BuildTipAtOnce(const TCVBrushSettings& settings)
{
    if (PaintCore == nullptr || !PaintCore->Generator)
        return;
    TCVPaintCoreBrushGenerator& generator = *PaintCore->Generator;
    // Notifications are switched off before the request, so finishing this tip announces nothing,
    // and the old value is put back instead of assuming it was on. WaitIdle blocks the caller
    // until the generator is done.
    const uint8_t notify = generator.NotifyEnabled.load();
    generator.NotifyEnabled.store(0);
    PaintCore->RequestTip(0, settings);
    generator.WaitIdle();
    generator.NotifyEnabled.store(notify);
}

void TCVBrushTool::Deactivate(TCVDocumentWindow*)
{
    if (QueueEmpty()) {
        FOutline->Hide(FOutline->Window());
        FOutline->Reset();
    }
}

void TCVBrushTool::CloseQuery(TCVDocumentWindow* window, bool& canClose)
{
    // Closing is refused while points are queued, since a stroke may still be painting into the
    // document.
    canClose = QueueEmpty();
    if (canClose)
        FOutline->Hide(window);
}

void TCVBrushTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    if (QueueEmpty()) {
        if (oldWindow != nullptr)
            FOutline->Hide(oldWindow);
    } else {
        // PaintCore needs no test here, because a queue that is not empty implies it. The flag
        // asks for the pending points to be dropped when the document changes under them.
        PaintCore->PointsHolder->Abort.store(1);
    }
}

void TCVBrushTool::ViewChanged(TCVDocumentWindow*, int32_t kind)
{
    if (kind >= 1 && kind <= 3)
        FOutline->Reset();
}

void TCVBrushTool::CommandStateChanged(bool active)
{
    if (active && !IsToolBusy())
        FOutline->Hide(FOutline->Window());
}

void TCVBrushTool::UpdateBrushCursor()
{
    FOutline->Hide(GetActiveDocumentWindow());
    FOutline->Reset();
}

TCursor TCVBrushTool::GetCursor()
{
    // A busy tool shows the cursor of its running drag even if the modifiers change. An idle one
    // follows the last shift state seen, so the cursor announces what a press would do.
    const int32_t mode = IsToolBusy() ? FDragMode : DragModeOf(FLastShift);
    if (mode == dmSizeDrag)
        return crBrushCross;
    if (mode == dmCloneSource)
        return crBrushTool3;
    switch (FCursorMode) {
    case 0: return crBrushTool1;
    case 1: return crMainArrow;
    default: return crBrushTool2;
    }
}

void TCVBrushTool::ResetSettings()
{
    if (BrushToolShellLink.RestoreBrushVariant)
        BrushToolShellLink.RestoreBrushVariant();
}

bool TCVBrushTool::CanAct()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TCVDocumentContext context;
    context.Document = window != nullptr ? window->Document() : nullptr;
    const TCVLayer* layer = GetActiveLayer(&context);
    // Needs an active layer that is a bitmap and visible. MouseMove uses the result to decide
    // whether to set the cursor; BeginPaint asks CanPaint instead.
    return layer != nullptr && layer->Kind() == kLayerKindBitmap && layer->Visible();
}

// ---- The brush

TCVBrushSettings TCVBrushTool::GetBrushSettings()
{
    TCVBrushSettings settings;
    // The sources are tried in order: the recorded brush during playback, the library's brush, the
    // paint core's base settings, then plain defaults. A callback that returns false passes the
    // question on to the next source.
    if (IsPlaybackActive() && BrushToolEventLink.PlaybackBrushSettings
        && BrushToolEventLink.PlaybackBrushSettings(settings))
        return settings;
    if (BrushToolLibraryLink.GetBrushSettings && BrushToolLibraryLink.GetBrushSettings(settings))
        return settings;
    // No library brush yet: the brush engine's current brush.
    if (PaintCore != nullptr)
        CopyBrushSettings(PaintCore->BaseSettings, settings);
    else
        InitBrushSettings(settings);
    return settings;
}

void TCVBrushTool::SetBrushSize(int32_t size)
{
    if (BrushToolShellLink.SetBrushSize)
        BrushToolShellLink.SetBrushSize(size, true);
}

bool TCVBrushTool::CanPaint() { return true; }

QPoint TCVBrushTool::GetCloneSourcePoint(TCVDocumentWindow*, const TCVToolInput& input)
{
    return QPoint(input.ImageX, input.ImageY);
}

// ---- Recording and settings

void TCVBrushTool::RecordStrokeStart()
{
    const TCVBrushToolEventLink& events = BrushToolEventLink;
    // Strokes that are being played back are not recorded again.
    if (IsPlaybackActive() || !events.Recording || !events.Recording())
        return;
    const TCVBrushSettings settings = GetBrushSettings();
    if (events.RecordPresetInfo) {
        const QString paper = ActivePresetName(PaperLibrary);
        // A missing paper name is left out. The other presets are reported whenever their category
        // or colour variation is in use, even with an empty name.
        if (!paper.isEmpty())
            events.RecordPresetInfo(1, paper);
        if (PaintCore != nullptr && PaintCore->IsCurrentCategory(QStringLiteral("ImageStamp")))
            events.RecordPresetInfo(4, ActivePresetName(ImageStampLibrary));
        if (PaintCore != nullptr && PaintCore->IsCurrentCategory(QStringLiteral("Captured")))
            events.RecordPresetInfo(2, ActivePresetName(CapturedLibrary));
        if (settings.ColorVariation == 3)
            events.RecordPresetInfo(3, ActivePresetName(GradientLibrary));
    }
    if (events.RecordBrushData)
        events.RecordBrushData(settings);
}

void TCVBrushTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    const TCVBrushToolLibraryLink& library = BrushToolLibraryLink;
    // The callbacks are tested together before writing, so a type is not saved without its
    // variant.
    if (!library.CategoryIndex || !library.GetActiveVariantIndex || !library.GetCategoryName || !library.GetVariantName
        || !library.GetCategoryDisplayName || !library.GetVariantDisplayName)
        return;
    // Names are stored and not indexes, so a saved brush can still be found after the library's
    // order changes.
    const int32_t category = library.CategoryIndex();
    writer.WriteString(SettingsSection, QStringLiteral("Type"),
                       library.GetCategoryDisplayName(library.GetCategoryName(category)));
    writer.WriteString(SettingsSection, QStringLiteral("Variant"),
                       library.GetVariantDisplayName(library.GetVariantName(category, library.GetActiveVariantIndex())));
}

void TCVBrushTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    const TCVBrushToolLibraryLink& library = BrushToolLibraryLink;
    if (!library.IndexOfCategory || !library.IndexOfVariant || !library.SelectBrush)
        return;
    const QString type = reader.ReadString(SettingsSection, QStringLiteral("Type"), QString());
    const int32_t category = library.IndexOfCategory(type, true);
    const QString variant = reader.ReadString(SettingsSection, QStringLiteral("Variant"), QString());
    const int32_t index = category >= 0 ? library.IndexOfVariant(category, variant) : -1;
    // Both names must be found. If the category or the variant is gone, the current brush stays
    // selected.
    if (category >= 0 && index >= 0)
        library.SelectBrush(category, index, false);
}

void RegisterBrushTool()
{
    // Registers a factory and builds no tool yet, so the call must come before the tool manager
    // creates its tools.
    RegisterToolClass(tiBrush, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVBrushTool>()); });
}
