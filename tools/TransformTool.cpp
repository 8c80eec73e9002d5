#include "tools/TransformTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/ui/ErrorDialogs.h"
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

const QStringList KeptPalettes {QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")};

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
    const int32_t quality = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->ResampleQuality
                                                          : TCVPreferences().ResampleQuality;
    return quality == 0 ? 0 : quality == 1 ? 1 : 3;
}

} // namespace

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

TCVTransformTool::~TCVTransformTool()
{
    FreeOverlay();
    HoldSelection(false);
}

void TCVTransformTool::FreeOverlay() { FreeToolOverlay(FOverlay); }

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
    FOtherButton = false;
    if (FOverlay != nullptr)
        FOverlay->BeginDrag(input.ViewX, input.ViewY);
    if (input.Button != 0)
        FOtherButton = true;
    else if (TCVToolHost* host = GetToolHost())
        host->SetToolDragging(true);
}

void TCVTransformTool::MouseMove(TCVDocumentWindow*, const TCVToolInput& input)
{
    if (FOverlay != nullptr)
        FOverlay->Drag(input.Shift, input.ViewX, input.ViewY);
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
    if (IsToolDragging() && input.Button == 0) {
        if (FOverlay != nullptr)
            DragRepaint();
        if (TCVToolHost* host = GetToolHost())
            host->SetToolDragging(false);
    }
    if (FOtherButton) {
        FOtherButton = false;
        if (input.Button == 1 && IsToolBusy())
            PopupToolMenu(this);
    }
}

void TCVTransformTool::CloseQuery(TCVDocumentWindow*, bool& canClose)
{
    if (FWindow == nullptr || !IsToolBusy() || IsToolDragging())
        return;
    AskToFinishBeforeClose(TranslateText(QStringLiteral("Möchten Sie die Transformation vor dem Schließen anwenden?")),
                           [this](bool cancel) { Finish(cancel); }, canClose);
}

void TCVTransformTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    if (oldWindow != nullptr && FWindow != nullptr && IsToolBusy() && !IsToolDragging())
        Finish(false);
}

void TCVTransformTool::SetTransformMode(bool normal)
{
    if (ToolShellLink.SetToolMode)
        ToolShellLink.SetToolMode(!normal, KeptPalettes);
}

void TCVTransformTool::HoldSelection(bool hold)
{
    if (FHeldSelection != nullptr)
        FHeldSelection->EndUpdate();
    FHeldSelection = hold ? HoldWindowSelection(FWindow, 1) : nullptr;
}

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
    SetWindowSelectionOutline(FWindow, false);
    HoldSelection(true);
    SetTransformMode(false);
    ResetLayerTransform();
    const TFGEBitmap* bitmap = FLayer->Bitmap();
    FLayer->SetPivot({float(bitmap->Width()) / 2.0f, float(bitmap->Height()) / 2.0f});
    TFGERotableImageViewer* view = FWindow->Viewer();
    if (view != nullptr && view->Overlays() != nullptr) {
        FOverlay = TCVTransformToolOverlay::CreateForLayer(view->Overlays(), FLayer);
        FOverlay->SetFlags(TransformModeFlags(mode));
        FOverlay->OnDestroy = [this](TFGECustomOverlay*) { FOverlay = nullptr; };
        FOverlay->UpdateFrameBox();
    }
    ShowTransformValues();
    RefreshRect(FWindow, Grown(RoundedRect(FLayer->Location()), 6), 0);
}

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
    if (TCVToolHost* host = GetToolHost())
        host->SetToolBusy(false);
    if (ToolManager != nullptr)
        ToolManager->SelectTool(FPreviousToolIndex);
    HoldSelection(false);
    SetWindowSelectionOutline(window, true);
    FWindow = nullptr;
    FLayer = nullptr;
}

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

    // The layer's pixels land at M(p) + translation; the bitmap takes M's
    // bounds, shifted to start at (0, 0), and the location the rest.
    TFGEAffineTransformation M;
    M.SetSourceRect(0.0f, 0.0f, float(bitmap->Width() - 1), float(bitmap->Height() - 1));
    BuildLayerTransformation(M, FLayer, false);
    M.PrepareTransform();
    const TFGERect bounds = M.GetTransformedBounds();
    M.Translate(-float(bounds.Left), -float(bounds.Top));
    M.PrepareTransform();
    const int32_t w = bounds.Right - bounds.Left, h = bounds.Bottom - bounds.Top;

    int64_t need = int64_t(w) * h * bitmap->BytesPerPixel();
    if (relief)
        need += int64_t(w) * h * FLayer->ReliefBitmap()->BytesPerPixel();
    if (!CheckMemoryForCommand(2, need)) {
        RefreshView(FWindow, 1);
        return false;
    }

    TCVToolWindowContext context(FWindow);
    {
        const TCVWaitCursorScope wait;
        const TViewUpdate update(FWindow);
        RecordTransformUndo();
        if (context.Context != nullptr)
            Deselect(context.Context);

        int32_t bw = 128, bh = 128;
        StretchBlockSize(bitmap->GetBoundsRect(), {0, 0, w, h}, bw, bh);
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
            if (progress)
                ProgressBarManager->EndProgress();
            throw;
        }
        FTransformEvent->CaptureLayer(FLayer);
        RecordEvent(FTransformEvent.get());
        const TFGEFloatPair t = FLayer->Translation();
        const float left = t.x + float(bounds.Left), top = t.y + float(bounds.Top);
        FLayer->SetLocation({left, top, left + float(bitmap->Width()), top + float(bitmap->Height())});
        if (progress)
            ProgressBarManager->EndProgress();
    }
    if (TCVDocumentWindowAccess* access = WindowAccessOf(FWindow))
        access->SetChangeFlags(uint8_t(access->ChangeFlags() | 3));
    RefreshView(FWindow, 1);
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(FWindow, 19, 7);
    return true;
}

void TCVTransformTool::ReplayTransform(const TCVTransformToolEvent* event)
{
    if (!CanAct())
        return;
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

void TCVTransformTool::RepaintViewRect(TFGERect viewRect)
{
    TFGERotableImageViewer* view = FWindow != nullptr ? FWindow->Viewer() : nullptr;
    if (view == nullptr)
        return;
    view->ControlRectToImage(viewRect);
    view->UpdateImageRect(viewRect);
}

void TCVTransformTool::DragRepaint()
{
    if (FOverlay == nullptr)
        return;
    const TFGERect B = FOverlay->FrameBox();
    const TFGERect& P = FRepaintBox;
    TFGERect R = B;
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
