/*
 * Lets the user reshape the active bitmap layer through a frame on the view, then renders its
 * pixels again in the new shape. StartTransform selects the tool, resets the layer's
 * transformation and puts the overlay on the layer. Pointer drags then go to the overlay and typed
 * values to the layer, while pixels wait for ApplyTransform. Finish removes the overlay, applies
 * unless cancelled, resets the transformation and undoes the set-up. ReplayTransform reaches
 * ApplyTransform from a recorded event, with neither overlay nor tool change. FWindow and FLayer
 * hold the target for the time of a transformation and must be set before the helpers run.
 */
#include "tools/TransformTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentEventServices.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/EventTransformToolEvent.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoFGESelectionDeletion.h"
#include "history/UndoRedoManager.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "tools/CursorLib.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ToolShellLink.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Handed to the shell on each change of tool mode, naming the palettes that stay usable while a
// transformation is open.
const QStringList KeptPalettes {QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")};

// Right and Bottom are exclusive, so equal edges count as empty just as inverted ones do.
// DragRepaint depends on this to recognise the all-zero box of a fresh transformation.
bool IsEmptyRect(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TFGERect Grown(const TFGERect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

TFGERect RoundedRect(const TFGEFloatRect& r)
{
    return {int32_t(std::nearbyint(r.Left)), int32_t(std::nearbyint(r.Top)), int32_t(std::nearbyint(r.Right)),
            int32_t(std::nearbyint(r.Bottom))};
}

void RefreshView(TCVDocumentWindow* window, int32_t mode) { RefreshWindowView(window, mode); }

void RefreshRect(TCVDocumentWindow* window, const TFGERect& rect, int32_t mode)
{
    RefreshWindowRect(window, rect, mode);
}

void ShowTransformValues()
{
    if (ToolPropertiesLink.UpdateTransformValues)
        ToolPropertiesLink.UpdateTransformValues();
}

using TViewUpdate = TCVToolViewUpdate;

// The smoothing of TransformBitmapAffine for the option "ResampleQuality".
int32_t SmoothingOfResampleQuality()
{
    // Without a preferences manager the default of a fresh TCVPreferences decides, so the tool
    // also works before preferences exist.
    const int32_t quality = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->ResampleQuality
                                                          : TCVPreferences().ResampleQuality;
    // The mapping is not one to one: 0 and 1 pass through, and every other quality, 2 included,
    // becomes 3.
    return quality == 0 ? 0 : quality == 1 ? 1 : 3;
}

} // namespace

// Directions run from 1 to 8 around the frame. Opposite directions share a resize cursor, since a
// double arrow looks the same from both ends, while rotation has one cursor for each direction:
// index 3 gives 9948. The range tests on kind need the handle constants to stay in consecutive
// order. A combination without a cursor returns 0.
TCursor TransformToolCursor(uint8_t kind, int32_t index)
{
    using O = TFGETransformationOverlay;
    if (kind == O::hkInside || kind == O::hkPivot)
        return 9998; // "MOVETOOL1"
    if (kind >= O::hkTop && kind <= O::hkTopLeft) {
        switch (index) {
        case 1:
        case 5: return 9945; // "TRANSFORMTOOL9"
        case 2:
        case 6: return 9944; // "TRANSFORMTOOL10"
        case 3:
        case 7: return 9943; // "TRANSFORMTOOL11"
        case 4:
        case 8: return 9942; // "TRANSFORMTOOL12"
        default: return 0;
        }
    }
    if (kind >= O::hkSkewTop && kind <= O::hkSkewLeft) {
        if (index == 1 || index == 5)
            return 9941; // "TRANSFORMTOOL13"
        if (index == 3 || index == 7)
            return 9940; // "TRANSFORMTOOL14"
        return 0;
    }
    if (kind == O::hkRotate && index >= 1 && index <= 8)
        return TCursor(9945 + index); // "TRANSFORMTOOL1" .. "TRANSFORMTOOL8"
    return 0;
}

// StartTransform passes the result straight to the overlay's SetFlags, so the mode limits the
// frame only through this byte and is not stored in the tool.
uint8_t TransformModeFlags(int32_t mode)
{
    switch (mode) {
    case tmFree: return 254;
    case tmRotate: return 120;
    case tmSkew: return 232;
    case tmScale: return 110;
    default: return 0;
    }
}

TCVTransformToolOverlay::TCVTransformToolOverlay() { OnGetCursor = TransformToolCursor; }

TFGECustomOverlay* TCVTransformToolOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TCVTransformToolOverlay>(collection);
}

// The base class builds the overlay through the Create function passed here. That is what makes
// the downcast valid: passing another creator would return an object of a different type.
TCVTransformToolOverlay* TCVTransformToolOverlay::CreateForLayer(TFGEOverlayCollection* collection,
                                                                 TFGETransformationLayer* layer)
{
    return static_cast<TCVTransformToolOverlay*>(
        TFGETransformationOverlay::CreateForLayer(collection, layer, &TCVTransformToolOverlay::Create));
}

TCVTransformTool::TCVTransformTool() : FTransformEvent(std::make_unique<TCVTransformToolEvent>())
{
    SetDescription(ToolTable[tiTransform]);
}

// The overlay goes first because its OnDestroy handler captures this tool and would otherwise
// write to FOverlay after the tool is gone. Releasing the selection afterwards ends an update that
// may still be open.
TCVTransformTool::~TCVTransformTool()
{
    FreeOverlay();
    HoldSelection(false);
}

void TCVTransformTool::FreeOverlay() { FreeToolOverlay(FOverlay); }

// Accepts a visible bitmap layer whose format is not pfRGB. StartTransform and ReplayTransform
// test this before they fetch the layer, and StartTransform then uses FLayer without a null check
// on the strength of it.
bool TCVTransformTool::CanAct()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    if (window == nullptr)
        return false;
    TCVToolWindowContext context(window);
    TCVLayer* layer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
    return layer != nullptr && layer->Kind() == kLayerKindBitmap && layer->Bitmap()->Format() != pfRGB &&
           layer->Visible();
}

TCursor TCVTransformTool::GetCursor()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
    return view != nullptr ? ControlCursor(view) : TCursor(0);
}

void TCVTransformTool::MouseDown(TCVDocumentWindow*, const TCVToolInput& input)
{
    // Cleared on each press, so that a mark left by an earlier press cannot open the menu at the
    // next release.
    FOtherButton = false;
    if (FOverlay != nullptr)
        FOverlay->BeginDrag(input.ViewX, input.ViewY);
    // Only button 0 puts the host into the dragging state. Other buttons are remembered instead,
    // and MouseUp may answer them with the tool menu.
    if (input.Button != 0)
        FOtherButton = true;
    else if (TCVToolHost* host = GetToolHost())
        host->SetToolDragging(true);
}

void TCVTransformTool::MouseMove(TCVDocumentWindow*, const TCVToolInput& input)
{
    if (FOverlay != nullptr)
        FOverlay->Drag(input.Shift, input.ViewX, input.ViewY);
    // The overlay has already taken the new position at this point, so the repaint and the
    // displayed values both show the state after the move.
    if (IsToolDragging() && FOverlay != nullptr) {
        if (FOverlay->Dragging())
            DragRepaint();
        ShowTransformValues();
    }
}

void TCVTransformTool::MouseUp(TCVDocumentWindow*, const TCVToolInput& input)
{
    if (FOverlay != nullptr)
        FOverlay->EndDrag();
    // EndDrag has run by now, so this last repaint covers the frame in its final place. The
    // dragging state must be cleared here, because Finish does nothing while it is set.
    if (IsToolDragging() && input.Button == 0) {
        if (FOverlay != nullptr)
            DragRepaint();
        if (TCVToolHost* host = GetToolHost())
            host->SetToolDragging(false);
    }
    if (FOtherButton) {
        // Reset before the menu opens, since a menu command may apply or cancel the
        // transformation, and no mark should outlive that.
        FOtherButton = false;
        if (input.Button == 1 && IsToolBusy())
            PopupToolMenu(this);
    }
}

void TCVTransformTool::CloseQuery(TCVDocumentWindow*, bool& canClose)
{
    // With no transformation open, or in the middle of a drag, canClose keeps the value the caller
    // gave it. Otherwise the answer is passed to Finish, where true means cancel.
    if (FWindow == nullptr || !IsToolBusy() || IsToolDragging())
        return;
    AskToFinishBeforeClose(TranslateText(QStringLiteral("Möchten Sie die Transformation vor dem Schließen anwenden?")),
                           [this](bool cancel) { Finish(cancel); }, canClose);
}

void TCVTransformTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    // Switching away applies the open transformation rather than dropping it. FWindow still names
    // the old document here, so Finish works on that one and not on the newly active window.
    if (oldWindow != nullptr && FWindow != nullptr && IsToolBusy() && !IsToolDragging())
        Finish(false);
}

// The flag is inverted on the way to the shell: normal = false enters transform mode and normal =
// true leaves it.
void TCVTransformTool::SetTransformMode(bool normal)
{
    if (ToolShellLink.SetToolMode)
        ToolShellLink.SetToolMode(!normal, KeptPalettes);
}

// An earlier hold is ended before a new one is taken, so holds never stack and each one gets its
// EndUpdate. Taking a hold needs FWindow to be set already; releasing does not use it.
void TCVTransformTool::HoldSelection(bool hold)
{
    if (FHeldSelection != nullptr)
        FHeldSelection->EndUpdate();
    FHeldSelection = hold ? HoldWindowSelection(FWindow, 1) : nullptr;
}

// Needed at both ends: before a transformation so that it starts from nothing, and after applying
// because the pixels then contain the change, which would otherwise show twice. The view update
// scope spans both calls.
void TCVTransformTool::ResetLayerTransform()
{
    if (FWindow == nullptr || FLayer == nullptr)
        return;
    const TViewUpdate update(FWindow);
    FLayer->ResetTransformation();
    FLayer->Transformation()->Clear();
}

void TCVTransformTool::StartTransform(int32_t mode)
{
    if (!CanAct())
        return;
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    // A temporary tool is put back before ActiveIndex is read below, so that the index kept for
    // the end is that of the tool the user really had chosen.
    if (ToolManager != nullptr)
        ToolManager->RestoreTemporaryTool(window);
    if (TCVToolHost* host = GetToolHost())
        host->SetToolBusy(true);
    if (ToolManager != nullptr) {
        FPreviousToolIndex = ToolManager->ActiveIndex();
        ToolManager->SelectTool(tiTransform);
    }
    FWindow = window;
    {
        TCVToolWindowContext context(window);
        FLayer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
    }
    FRepaintBox = {0, 0, 0, 0};
    // From here to the repaint the order matters: the hold needs FWindow, and the overlay must
    // find a layer that is already reset and has its pivot.
    SetWindowSelectionOutline(FWindow, false);
    HoldSelection(true);
    SetTransformMode(false);
    ResetLayerTransform();
    const TFGEBitmap* bitmap = FLayer->Bitmap();
    // The pivot is the centre in pixel edge coordinates, divided as floats so that odd sizes keep
    // their half: a 101 by 50 bitmap gets (50.5, 25).
    FLayer->SetPivot({float(bitmap->Width()) / 2.0f, float(bitmap->Height()) / 2.0f});
    TFGERotableImageViewer* view = FWindow->Viewer();
    if (view != nullptr && view->Overlays() != nullptr) {
        FOverlay = TCVTransformToolOverlay::CreateForLayer(view->Overlays(), FLayer);
        FOverlay->SetFlags(TransformModeFlags(mode));
        // The view's collection can destroy the overlay before the tool does. Clearing the pointer
        // then turns the later null checks into the protection against a dangling frame.
        FOverlay->OnDestroy = [this](TFGECustomOverlay*) { FOverlay = nullptr; };
        FOverlay->UpdateFrameBox();
    }
    ShowTransformValues();
    RefreshRect(FWindow, Grown(RoundedRect(FLayer->Location()), 6), 0);
}

// The overlay is removed before pixels change, so no frame is left on a layer about to get a new
// size. When ApplyTransform refuses for lack of memory, the reset still follows and the layer
// shows its old shape. An exception is reported here and does not stop the clean-up below, which
// must run to give the user the previous tool, the palettes and the selection outline back.
void TCVTransformTool::Finish(bool cancel)
{
    if (FWindow == nullptr || !IsToolBusy() || IsToolDragging())
        return;
    TCVDocumentWindow* window = FWindow;
    try {
        FreeOverlay();
        RefreshView(window, 0);
        if (cancel)
            RefreshView(window, 1);
        else
            ApplyTransform();
        ResetLayerTransform();
    } catch (...) {
        ShowCommandError();
    }
    if (ToolShellLink.FocusDocumentView)
        ToolShellLink.FocusDocumentView(window);
    SetTransformMode(true);
    // The busy state ends before the previous tool is selected. A call of Finish arriving during
    // that selection therefore returns at once, although FWindow is still set.
    if (TCVToolHost* host = GetToolHost())
        host->SetToolBusy(false);
    if (ToolManager != nullptr)
        ToolManager->SelectTool(FPreviousToolIndex);
    HoldSelection(false);
    SetWindowSelectionOutline(window, true);
    FWindow = nullptr;
    FLayer = nullptr;
}

// Must run before Deselect and before the bitmaps are rendered, because it captures the selection,
// the layer's properties and its pixels as they are now. Relief pixels are added only for a layer
// that has them. Without an undo manager nothing is recorded and the transformation still goes
// ahead.
void TCVTransformTool::RecordTransformUndo()
{
    TCVDocumentWindowAccess* access = WindowAccessOf(FWindow);
    TCVUndoRedoManager* manager = access != nullptr ? access->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    manager->BeginStep(TranslateText(QStringLiteral("Frei transformieren")), hiFreeTransform);
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        item->Facet<TCVUndoRedoActiveLayer>()->CaptureActiveLayer(access);
        item->Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(FLayer);
        item->Facet<TCVUndoRedoFGESelectionDeletion>()->Capture(access);
        auto* selection = item->Facet<TCVUndoRedoFGESelectionData>();
        selection->Capture(access);
        selection->SetMode(kUndoModeStepBack);
        auto* data = item->Facet<TCVUndoRedoBitmapLayerData>();
        data->AddLayer(FLayer, kUndoColorBitmap);
        if (FLayer->HasImpasto())
            data->AddLayer(FLayer, kUndoReliefBitmap);
    }
    manager->EndStep();
}

bool TCVTransformTool::ApplyTransform()
{
    if (FWindow == nullptr || FLayer == nullptr)
        return false;
    TFGEBitmap* bitmap = FLayer->Bitmap();
    const bool relief = FLayer->HasImpasto();
    const double width = bitmap->Width(), height = bitmap->Height();

    // The layer's pixels land at M(p) + translation. M maps pixel indices: it
    // is the layer's transformation taken about the pixel centres, which is
    // the same transformation with the pivot half a pixel up and left. The
    // bitmap takes the bounds of the pixels' edges (a pixel of a layer scaled
    // by 2 covers two), shifted to start at (0, 0); the location the rest.
    const TFGEFloatPair pivot = FLayer->Pivot(), scale = FLayer->Scale(), skew = FLayer->Skew();
    TFGEAffineTransformation M;
    // One pixel around the layer, so that the area M renders covers every
    // pixel the edges reach; only the layer's own pixels are read.
    M.SetSourceRect(-1.0f, -1.0f, float(width), float(height));
    M.Clear();
    // Half a pixel less because pixel 0 has its centre at edge coordinate 0.5. For a width of 100
    // the pivot 50 becomes 49.5, midway between the centres of pixels 49 and 50.
    M.Translate(-(pivot.x - 0.5f), -(pivot.y - 0.5f));
    M.Scale(scale.x, scale.y);
    M.Skew(skew.x, skew.y);
    M.Rotate(0.0f, 0.0f, FLayer->Rotation());
    M.Translate(pivot.x - 0.5f, pivot.y - 0.5f);
    M.PrepareTransform();
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    {
        const TFGEMatrix& m = M.Matrix();
        // Values a rounding away from a whole pixel count as that pixel.
        const auto snap = [](double v) {
            const double whole = std::nearbyint(v);
            return std::abs(v - whole) < 1e-3 ? whole : v;
        };
        // Runs the four corners of the layer through M, going from edge to index coordinates
        // (minus 0.5) and back (plus 0.5). A layer 100 by 50 scaled by 2 about its centre: x = 0
        // gives (-0.5 - 49.5) * 2 + 49.5 + 0.5 = -50 and x = 100 gives 150. In the same way y runs
        // from -25 to 75.
        bool first = true;
        for (const double x : {0.0, width})
            for (const double y : {0.0, height}) {
                const double sx = x - 0.5, sy = y - 0.5;
                const double ex = snap(sx * m[0][0] + sy * m[1][0] + m[2][0] + 0.5);
                const double ey = snap(sx * m[0][1] + sy * m[1][1] + m[2][1] + 0.5);
                minX = first ? ex : std::min(minX, ex);
                maxX = first ? ex : std::max(maxX, ex);
                minY = first ? ey : std::min(minY, ey);
                maxY = first ? ey : std::max(maxY, ey);
                first = false;
            }
    }
    // Sizes in 64 bits: a huge transformation must reach the memory check
    // as the huge size it is.
    constexpr double kSideLimit = double(INT32_MAX);
    // Floor and ceil widen the span to whole pixels: 0.4 to 2.2 gives 3. A layer squashed to
    // nothing still gets one pixel. Values that are not finite or too wide become INT64_MAX, which
    // the test below refuses, instead of going through an undefined cast.
    const auto side = [&](double low, double high) {
        if (!std::isfinite(low) || !std::isfinite(high))
            return int64_t(INT64_MAX);
        const double span = std::ceil(high) - std::floor(low);
        return span > kSideLimit ? int64_t(INT64_MAX) : std::max<int64_t>(int64_t(span), 1);
    };
    const int64_t w64 = side(minX, maxX), h64 = side(minY, maxY);
    const auto bytes = [&](int32_t bytesPerPixel) {
        const __int128 product = __int128(w64) * h64 * bytesPerPixel;
        // The cap is half the 64-bit maximum so that two capped amounts, colour and relief, still
        // add up within int64_t.
        return product > INT64_MAX / 2 ? __int128(INT64_MAX / 2) : product;
    };
    __int128 total = bytes(bitmap->BytesPerPixel());
    if (relief)
        total += bytes(FLayer->ReliefBitmap()->BytesPerPixel());
    const int64_t need = int64_t(total);
    // The limits on minX and minY keep the casts to int32_t below in range, as a small result can
    // still lie very far away. Refusing here comes before the undo step and any change to the
    // layer.
    if (!CheckMemoryForCommand(2, need) || w64 > INT32_MAX || h64 > INT32_MAX || std::abs(minX) > kSideLimit ||
        std::abs(minY) > kSideLimit) {
        RefreshView(FWindow, 1);
        return false;
    }
    const int32_t w = int32_t(w64), h = int32_t(h64);
    // For the layer of 100 by 50 scaled by 2 this is (-50, -25, 150, 75), so M is then shifted by
    // (50, 25) and the new bitmap measures 200 by 100.
    const TFGERect bounds {int32_t(std::floor(minX)), int32_t(std::floor(minY)), int32_t(std::floor(minX)) + w,
                           int32_t(std::floor(minY)) + h};
    M.Translate(-float(bounds.Left), -float(bounds.Top));
    M.PrepareTransform();

    // The inner block ends the wait cursor and the view update before the final refresh of the
    // window.
    TCVToolWindowContext context(FWindow);
    {
        const TCVWaitCursorScope wait;
        const TViewUpdate update(FWindow);
        RecordTransformUndo();
        if (context.Context != nullptr)
            Deselect(context.Context);

        int32_t bw = 128, bh = 128;
        StretchBlockSize(bitmap->GetBoundsRect(), {0, 0, w, h}, bw, bh);
        // Counts blocks rounded up in both directions. With blocks of 128, a result of 300 by 200
        // takes 3 * 2 = 6 steps, or 12 when the relief is rendered as well.
        int64_t steps = int64_t((w + bw - 1) / std::max(bw, 1)) * ((h + bh - 1) / std::max(bh, 1));
        if (relief)
            steps *= 2;
        const bool progress = ProgressBarManager != nullptr;
        if (progress) {
            ProgressBarManager->BeginProgress(-1);
            ProgressBarManager->SetStepCount(int32_t(std::min<int64_t>(steps, INT32_MAX)));
        }
        const int32_t smooth = SmoothingOfResampleQuality();
        static constexpr uint8_t kTransparent[4] = {0, 0, 0, 0};
        static constexpr uint8_t kNeutralRelief[4] = {128, 128, 0, 0};
        try {
            if (!bitmap->IsEmpty())
                TransformBitmapInPlace(bitmap, &M, w, h, smooth,
                                       bitmap->Format() == pfRelief ? kNeutralRelief : kTransparent);
            if (relief)
                TransformBitmapInPlace(FLayer->ReliefBitmap(), &M, w, h, smooth, kNeutralRelief);
        } catch (...) {
            // The progress display must be closed on failure too. The exception then travels on to
            // Finish or ReplayTransform, which report it.
            if (progress)
                ProgressBarManager->EndProgress();
            throw;
        }
        // Captured while the layer still carries its transformation, since the callers reset it as
        // soon as this method returns.
        FTransformEvent->CaptureLayer(FLayer);
        RecordEvent(FTransformEvent.get());
        const TFGEFloatPair t = FLayer->Translation();
        // M left out the layer's translation, so it is added here: a translation of (10, 0) puts
        // the example layer at (-40, -25). Width and height are read from the bitmap again because
        // rendering has replaced its size.
        const float left = t.x + float(bounds.Left), top = t.y + float(bounds.Top);
        FLayer->SetLocation({left, top, left + float(bitmap->Width()), top + float(bitmap->Height())});
        if (progress)
            ProgressBarManager->EndProgress();
    }
    // Combined with the existing flags, so changes already noted for the document are kept.
    if (TCVDocumentWindowAccess* access = WindowAccessOf(FWindow))
        access->SetChangeFlags(uint8_t(access->ChangeFlags() | 3));
    RefreshView(FWindow, 1);
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(FWindow, 19, 7);
    return true;
}

// The percentages are compared as ratios, the form the layer uses: 100000 percent is a ratio of
// 1000, in either sign. Finiteness is tested first, for the translation and pivot as well, which
// have no other limit here.
bool TransformValuesUsable(const TCVTransformToolEvent& event)
{
    for (const float value : {event.ScaleX, event.ScaleY, event.Rotation, event.SkewX, event.SkewY,
                              event.TranslationX, event.TranslationY, event.PivotX, event.PivotY})
        if (!std::isfinite(value))
            return false;
    const float ratioLimit = float(kTransformPercentLimit) / 100.0f;
    for (const float ratio : {event.ScaleX, event.ScaleY, event.SkewX, event.SkewY})
        if (std::abs(ratio) > ratioLimit)
            return false;
    return std::abs(event.Rotation) <= float(kTransformDegreeLimit);
}

// The layer is reset before the event's values are put on it, so nothing left from before mixes
// in. A null event leaves the reset transformation in place and renders the layer through that.
// ApplyTransform may refuse or throw, and in both cases the busy state, the selection hold and the
// outline are restored.
void TCVTransformTool::ReplayTransform(const TCVTransformToolEvent* event)
{
    if (!CanAct())
        return;
    // A record from a file is outside data: values the options bar could
    // never have given are not applied.
    if (event != nullptr && !TransformValuesUsable(*event)) {
        LogSkippedEventRecord(QStringLiteral("transform: values out of range"));
        return;
    }
    if (TCVToolHost* host = GetToolHost())
        host->SetToolBusy(true);
    FWindow = GetActiveDocumentWindow();
    {
        TCVToolWindowContext context(FWindow);
        FLayer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
    }
    SetWindowSelectionOutline(FWindow, false);
    HoldSelection(true);
    {
        const TViewUpdate update(FWindow);
        ResetLayerTransform();
        if (event != nullptr)
            ApplyTransformToolEvent(*event, FLayer);
        try {
            ApplyTransform();
            ResetLayerTransform();
        } catch (...) {
            ShowCommandError();
        }
        if (TCVToolHost* host = GetToolHost())
            host->SetToolBusy(false);
    }
    HoldSelection(false);
    SetWindowSelectionOutline(FWindow, true);
    FWindow = nullptr;
    FLayer = nullptr;
}

// Works only while the overlay exists. Each case writes one component and keeps its partner, and
// an unknown index changes nothing but still repaints. Rotation has the opposite sign in the
// layer: entering 30 stores -30, and GetTransformValue turns it back to 30.
void TCVTransformTool::SetTransformValue(int32_t index, float value)
{
    if (FOverlay == nullptr || FLayer == nullptr)
        return;
    const TFGEFloatPair s = FLayer->Scale(), k = FLayer->Skew();
    switch (index) {
    case 0: FLayer->SetScale({value, s.y}); break;
    case 1: FLayer->SetScale({s.x, value}); break;
    case 2: FLayer->SetRotation(-value); break;
    case 3: FLayer->SetSkew({value, k.y}); break;
    case 4: FLayer->SetSkew({k.x, value}); break;
    default: break;
    }
    // The frame as it was painted and as it is now.
    const TFGERect before = FOverlay->FrameBox();
    FOverlay->UpdateFrameBox();
    const TFGERect after = FOverlay->FrameBox();
    RepaintViewRect(Grown({std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                           std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)},
                          6));
}

float TCVTransformTool::GetTransformValue(int32_t index) const
{
    if (FOverlay == nullptr || FLayer == nullptr)
        return 0.0f;
    switch (index) {
    case 0: return FLayer->Scale().x;
    case 1: return FLayer->Scale().y;
    case 2: return -FLayer->Rotation();
    case 3: return FLayer->Skew().x;
    case 4: return FLayer->Skew().y;
    default: return 0.0f;
    }
}

// The rectangle is taken by value because ControlRectToImage converts it in place from view to
// image coordinates.
void TCVTransformTool::RepaintViewRect(TFGERect viewRect)
{
    TFGERotableImageViewer* view = FWindow != nullptr ? FWindow->Viewer() : nullptr;
    if (view == nullptr)
        return;
    view->ControlRectToImage(viewRect);
    view->UpdateImageRect(viewRect);
}

// Repaints the union of the last and the current frame box, so the old frame is erased along with
// drawing the new one. From (10, 10, 60, 60) to (30, 10, 80, 60) it repaints (4, 4, 86, 66),
// including the margin of 6.
void TCVTransformTool::DragRepaint()
{
    if (FOverlay == nullptr)
        return;
    const TFGERect B = FOverlay->FrameBox();
    const TFGERect& P = FRepaintBox;
    TFGERect R = B;
    // An empty previous box is left out, as its zeros would stretch the union to the view's
    // corner.
    if (!IsEmptyRect(P))
        R = {std::min(B.Left, P.Left), std::min(B.Top, P.Top), std::max(B.Right, P.Right),
             std::max(B.Bottom, P.Bottom)};
    RepaintViewRect(Grown(R, 6));
    FRepaintBox = B;
}

void RegisterTransformTool()
{
    RegisterToolClass(tiTransform,
                      [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVTransformTool>()); });
}
