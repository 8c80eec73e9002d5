/*
 * Moves the selection, builds masks for it and combines finished areas with it on behalf of the
 * selection tools. A move keeps the starting bounds and places the selection at start plus total
 * offset each time, so steps do not add up errors. A new area is drawn between BeginSelectionMask
 * and FinishSelectionMask and then handed to CombineSelectionArea, which records, combines and
 * refreshes. Undo data of an existing selection is captured before it changes, and each
 * BeginUpdate on a selection needs its EndUpdate. While events play back, keys are not recorded
 * and the warning stays away.
 */
#include "tools/SelectionToolHelper.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Utils.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoFGESelectionCreation.h"
#include "operations/AggShapeLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionMaskLib.h"
#include "tools/ToolShellLink.h"
#include "engine/FGE_Selection.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"

#include <algorithm>
#include <cmath>

std::function<void(TCVDocumentWindowAccess* window, const TFGERect& imageRect)> SelectionMoveRefreshHook;
std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> SelectionMoveUpdatePalettesHook;

namespace {

void SetOutlineVisible(TCVDocumentWindowAccess* form, bool visible)
{
    TCVDocumentContext context = UndoLayerContext(form);
    SetSelectionOutlineVisible(&context, visible);
}

}  // namespace

bool SameKeywordIgnoringCase(const QString& text, const char* keyword)
{
    const QString word = QString::fromLatin1(keyword);
    // Equal lengths make the index into the keyword valid in the loop. Only the text is
    // upper-cased, so a keyword passed with lower-case letters would match nothing.
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].toUpper() != word[i])
            return false;
    return true;
}

void ShowSelectionOutline(TCVDocumentWindow* window, bool visible)
{
    if (window == nullptr)
        return;
    TCVDocumentContext context;
    context.Document = window->Document();
    SetSelectionOutlineVisible(&context, visible);
}

void BeginSelectionMoveUndo(TCVDocumentWindowAccess* Form)
{
    TCVUndoRedoManager* manager = Form ? Form->UndoManager() : nullptr;
    if (!manager)
        return;
    manager->BeginStep(TranslateText(QStringLiteral("Auswahl bewegen")), hiGeneral);
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        auto* data = item->Facet<TCVUndoRedoFGESelectionData>();
        // Set before Capture, so that the step takes just the bounds; a move leaves the mask's
        // pixels alone.
        data->SetFlags(kSelectionDataBounds);
        data->Capture(Form);
    }
    manager->EndStep();
}

void BeginSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input)
{
    SetOutlineVisible(Form, false);
    // Recorded before the first move, so that undo returns to the place where the drag began.
    BeginSelectionMoveUndo(Form);
    State.ReferenceX = Input.ImageX;
    State.ReferenceY = Input.ImageY;
    TFGERect bounds;
    const TCVDocumentContext context = UndoLayerContext(Form);
    GetSelectionBounds(&context, bounds);
    State.StartLeft = bounds.Left;
    State.StartTop = bounds.Top;
    State.StartRight = bounds.Right;
    State.StartBottom = bounds.Bottom;
}

void DragSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input)
{
    if (InputControllerManager)
        InputControllerManager->CommitMouseEvent();
    // The offset is the whole distance since the press, not since the last move: a press at 100
    // and a pointer now at 130 gives 30, however many moves lay between.
    MoveSelectionBy(State, Form, Input.ImageX - State.ReferenceX, Input.ImageY - State.ReferenceY);
}

void MoveSelectionBy(const SelectionMoveState& State, TCVDocumentWindowAccess* Form, int32_t dx, int32_t dy)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(Form);
    TFGESelection* selection = view ? view->Selection() : nullptr;
    if (!selection)
        return;
    // Read before the bounds are replaced, since the repaint below needs the area the selection is
    // leaving.
    const TFGERect old = RoundedSelectionBounds(selection);
    {
        TCVViewUpdateBracket bracket(view);
        selection->BeginUpdate();
        // Only the corner comes from the start bounds; the size comes from the mask, so a move
        // cannot stretch the selection. StartLeft 10 with dx -15 and a mask 40 wide gives -5 to
        // 35, as nothing is clipped to the image here.
        const float left = float(State.StartLeft + dx), top = float(State.StartTop + dy);
        selection->SetFloatBounds(
            {left, top, left + float(selection->Mask()->Width()), top + float(selection->Mask()->Height())});
        selection->EndUpdate();
    }
    // Runs after the inner block, when the selection's update and the view's bracket are closed.
    // An old area from 10 to 50 is passed as 5 to 55.
    if (SelectionMoveRefreshHook)
        SelectionMoveRefreshHook(Form, {old.Left - 5, old.Top - 5, old.Right + 5, old.Bottom + 5});
}

void EndSelectionMove(SelectionMoveState&, TCVDocumentWindowAccess* Form, const TCVToolInput&)
{
    SetOutlineVisible(Form, true);
    if (SelectionMoveUpdatePalettesHook)
        SelectionMoveUpdatePalettesHook(Form, 2, 4);
}

bool IsSelectionMoveKey(uint16_t Key, TCVShiftSet Shift)
{
    // Refuses the key when one of the bits 1, 2 or 4 is set; higher bits do not matter.
    if ((Shift & 7) != 0)
        return false;
    switch (Key) {
    case 37: case 38: case 39: case 40: case 98: case 100: case 102: case 104: return true;
    default: return false;
    }
}

void ApplySelectionMoveKey(SelectionMoveState& State, uint16_t Key)
{
    // Image y grows downwards, so up subtracts. During a key move, three presses to the right and
    // one up leave (3, -1), which MoveSelectionBy then takes as the offset.
    switch (Key) {
    case 37: case 100: --State.ReferenceX; break;
    case 39: case 102: ++State.ReferenceX; break;
    case 38: case 104: --State.ReferenceY; break;
    case 40: case 98: ++State.ReferenceY; break;
    default: break;
    }
}

int32_t ParseSelectionMode(const QString& Text)
{
    if (SameKeywordIgnoringCase(Text, "ADD"))
        return 1;
    if (SameKeywordIgnoringCase(Text, "SUB"))
        return 2;
    if (SameKeywordIgnoringCase(Text, "CUT"))
        return 3;
    // Unknown or empty text falls back to the replace mode, and so does the "Norm" that
    // SelectionModeKey writes, so a saved mode reads back as the same number.
    return 0;
}

QString SelectionModeKey(int32_t Mode)
{
    switch (Mode) {
    case 1: return QStringLiteral("Add");
    case 2: return QStringLiteral("Sub");
    case 3: return QStringLiteral("Cut");
    default: return QStringLiteral("Norm");
    }
}

void WarnNoPixelsSelected()
{
    TCVPreferences* options = PreferencesManager ? PreferencesManager->GetPreferences() : nullptr;
    // Without preferences the warning still appears. During playback it is left out, so a replay
    // does not stop at a dialog.
    if ((options && options->HideNoneSelectedWarning) || IsPlaybackActive())
        return;
    MessageDlg(TranslateText(QStringLiteral("Warnung: Es sind keine Pixel gewählt.")), 0,
               Btn(mbOK) | Btn(mbDoNotShowAgain));
    // Read straight after the dialog, because the answer of the check box is left in a global.
    if (options)
        options->HideNoneSelectedWarning = DoNotShowAgainChecked;
}

// --- what the shape, lasso and wand tools share ------------------------------------

namespace {

void RefreshView(TCVDocumentWindow* window)
{
    if (ToolShellLink.RefreshDocumentView)
        ToolShellLink.RefreshDocumentView(window, 0);
}

void UpdatePalettes(TCVDocumentWindow* window, uint8_t flags, uint8_t rebuild)
{
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(window, flags, rebuild);
}

// The selection's data as it was, in a step of its own.
void RecordSelectionBefore(TCVDocumentWindowAccess* access, const QString& caption, uint8_t icon)
{
    TCVUndoRedoManager* manager = access != nullptr ? access->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    manager->BeginStep(caption, icon);
    // No flags are set here, unlike in the move's step: Combine can change the mask as well as the
    // bounds, so the facet is left to its own default.
    if (TCVUndoRedoItem* item = manager->CurrentItem())
        item->Facet<TCVUndoRedoFGESelectionData>()->Capture(access);
    manager->EndStep();
}

// The new selection where there was none: its creation and its bounds.
void RecordSelectionAfter(TCVDocumentWindowAccess* access, const QString& caption, uint8_t icon)
{
    TCVUndoRedoManager* manager = access != nullptr ? access->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    manager->BeginStep(caption, icon);
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        item->Facet<TCVUndoRedoFGESelectionCreation>()->Capture(access);
        auto* data = item->Facet<TCVUndoRedoFGESelectionData>();
        data->SetFlags(kSelectionDataBounds);
        data->Capture(access);
    }
    manager->EndStep();
}

}  // namespace

bool IsOverMovableSelection(TCVDocumentWindow* window, int32_t mode, int32_t x, int32_t y)
{
    if (mode != 0 || window == nullptr)
        return false;
    TCVToolWindowContext context(window);
    if (context.Context == nullptr || context.Context->Selection == nullptr || !HasSelection(context.Context))
        return false;
    TFGESelection* selection = context.Context->Selection;
    const TFGERect bounds = RoundedSelectionBounds(selection);
    // Right and bottom are exclusive: bounds from 100 to 140 accept x 100 to 139.
    if (x < bounds.Left || x >= bounds.Right || y < bounds.Top || y >= bounds.Bottom)
        return false;
    uint8_t value = 0;
    // The mask starts at the corner of the bounds, so image x 130 with Left 100 reads mask column
    // 30.
    if (!ReadBitmapPixel(x - bounds.Left, y - bounds.Top, selection->Mask(), &value))
        return false;
    // In a soft edge only the stronger part can be grabbed: 129 counts, 128 does not.
    return value > 128;
}

void CommitPendingMouseEvent()
{
    if (InputControllerManager != nullptr)
        InputControllerManager->CommitMouseEvent();
}

bool WantsSelectionMoveCursor(uint8_t dragKind, int32_t mode)
{
    // During a drag the kind of drag decides and not the pointer's place, so the cursor does not
    // change when the pointer leaves the selection.
    if (IsToolBusy())
        return dragKind == 1;
    if (InputControllerManager == nullptr)
        return false;
    const TCVToolInput& last = InputControllerManager->Input();
    return IsOverMovableSelection(GetActiveDocumentWindow(), mode, last.ImageX, last.ImageY);
}

TFGERect ClipSelectionRect(const TFGERect& rect, const TFGERect& area)
{
    const TFGERect r {std::max(rect.Left, area.Left), std::max(rect.Top, area.Top), std::min(rect.Right, area.Right),
                      std::min(rect.Bottom, area.Bottom)};
    // Rectangles that only touch count as not meeting. (0, 0, 50, 50) in the area (40, 40, 100,
    // 100) gives (40, 40, 50, 50), while an area starting at 50 gives all zeros.
    return r.Right <= r.Left || r.Bottom <= r.Top ? TFGERect {0, 0, 0, 0} : r;
}

int32_t FeatherInset(int32_t feather, int32_t width, int32_t height)
{
    // Halves go to the even number in the default rounding mode: feather 3 gives 4.5 and so 4,
    // feather 5 gives 7.5 and so 8. For feather 20 on 30 x 50 the inset of 30 reaches the width,
    // so it becomes 15 - 2 = 13.
    int32_t inset = int32_t(std::nearbyint(1.5 * feather));
    if (inset >= width || inset >= height)
        inset = std::min(width, height) / 2 - 2;
    return inset;
}

float FeatherBlurRadius(int32_t feather, int32_t width, int32_t height)
{
    // Half the shorter side is the upper limit: feather 10 on 100 x 30 gives the smaller of 20 and
    // 15, so 15.
    return std::min(2.0f * float(feather), float(std::min(width, height)) / 2.0f);
}

std::unique_ptr<TFGEBitmap> BeginSelectionMask(TCVAggShapeRenderer& renderer, int32_t width, int32_t height,
                                               bool antiAlias)
{
    auto mask = std::make_unique<TFGEBitmap>();
    mask->SetSize(width, height, pfGray);
    // The renderer stays attached to this bitmap until FinishSelectionMask detaches it, so the
    // caller must keep the returned mask alive for that long.
    renderer.AttachBitmapRect(mask.get(), {0, 0, width, height}, true, 0);
    renderer.SetFillColor({255, 255, 255, 255});
    renderer.SetLineColor({255, 255, 255, 255});
    renderer.SetAntiAliased(antiAlias ? 1 : 0);
    renderer.SetMode(0);
    renderer.Clear(0, 0, 0, 255);
    return mask;
}

void FinishSelectionMask(TCVAggShapeRenderer& renderer, TFGEBitmap* mask, int32_t feather)
{
    // Has to come before the blur, because the drawing is written back to the mask here and the
    // blur works on the mask.
    renderer.Detach();
    if (feather > 0)
        BlurMask(mask, false, FeatherBlurRadius(feather, mask->Width(), mask->Height()));
}

bool TCVHeldSelection::Hold(TCVDocumentWindow* window)
{
    // An earlier hold is closed first, so that holding twice does not leave a bracket open on the
    // first selection.
    Release();
    TCVToolWindowContext context(window);
    if (context.Context == nullptr || context.Context->Selection == nullptr || !HasSelection(context.Context))
        return false;
    FSelection = context.Context->Selection;
    FSelection->BeginUpdate();
    if (ToolShellLink.RefreshDocumentRect)
        ToolShellLink.RefreshDocumentRect(window, RoundedSelectionBounds(FSelection), 0);
    return true;
}

void TCVHeldSelection::Release()
{
    // The member is cleared before EndUpdate is called, so a second Release, such as the one in
    // the destructor, finds nothing and the bracket is closed once. The selection is not owned and
    // must outlive the hold.
    TFGESelection* selection = FSelection;
    FSelection = nullptr;
    if (selection != nullptr)
        selection->EndUpdate();
}

bool CombineSelectionArea(TCVDocumentWindow* window, const std::function<std::unique_ptr<TFGEBitmap>()>& makeMask,
                          const TFGERect& rect, int32_t mode, bool trim, const QString& caption, uint8_t icon,
                          TCVHeldSelection& held, const std::function<void()>& beforeWaitEnds)
{
    TCVToolWindowContext context(window);
    TFGESelection* selection = context.Context != nullptr ? context.Context->Selection : nullptr;
    if (selection == nullptr) {
        held.Release();
        return false;
    }
    // Read now, because Release clears it and the outline decision at the end still needs it.
    const bool wasHeld = held.Held();
    {
        TCVWaitCursorScope wait;
        std::unique_ptr<TFGEBitmap> mask = makeMask();
        if (mask == nullptr) {
            held.Release();
            if (beforeWaitEnds)
                beforeWaitEnds();
            return false;
        }
        TCVDocumentWindowAccess* access = WindowAccessOf(window);
        // This bracket is separate from the held one and may lie inside it; both have to be closed
        // before the view is refreshed.
        selection->BeginUpdate();
        try {
            // Remembered before Combine, which can create a selection where there was none. It
            // decides which record is made: the old data before the change, or the creation after
            // it.
            const bool had = HasSelection(context.Context);
            if (had)
                RecordSelectionBefore(access, caption, icon);
            selection->Combine(mask.get(), rect, mode);
            // Trimming comes before the record of a new selection, so that the captured bounds are
            // the final ones.
            if (trim)
                selection->TrimToContent();
            if (!had)
                RecordSelectionAfter(access, caption, icon);
        } catch (...) {
            // On an error both brackets are closed and the exception goes on to the caller;
            // beforeWaitEnds does not run in that case.
            selection->EndUpdate();
            held.Release();
            throw;
        }
        // The mask is freed as soon as it has been combined, before the repaint starts.
        mask.reset();
        selection->EndUpdate();
        held.Release();
        if (beforeWaitEnds)
            beforeWaitEnds();
    }
    RefreshView(window);
    // When a drag held the selection, showing the outline again is left to the caller.
    if (!wasHeld)
        SetWindowSelectionOutline(window, true);
    if (ToolShellLink.ValidateSelection)
        ToolShellLink.ValidateSelection(window);
    UpdatePalettes(window, 10, 4);
    return true;
}

void DeselectForClick(TCVDocumentWindow* window)
{
    TCVToolWindowContext context(window);
    if (context.Context != nullptr && HasSelection(context.Context)) {
        // The step has to be recorded while the selection still exists, so it comes before
        // Deselect.
        RecordSelectionDeleteUndo(WindowAccessOf(window), TranslateText(QStringLiteral("Auswahl aufheben")));
        Deselect(context.Context);
        RefreshView(window);
        UpdatePalettes(window, 10, 4);
    }
    // Shown whether or not there was a selection to remove.
    WarnNoPixelsSelected();
}

void ShowSelectionSize(int32_t width, int32_t height, bool shown)
{
    if (ToolShellLink.ShowSelectionSize)
        ToolShellLink.ShowSelectionSize(width, height, shown);
}

void RecordSelectionToolKey(TCVKeyboardEvent* event, bool down, uint16_t key, TCVShiftSet shift)
{
    if (IsPlaybackActive() || event == nullptr)
        return;
    event->Capture(down ? TCVKeyDirection::KeyDown : TCVKeyDirection::KeyUp, key, ShiftToEventModifiers(shift));
    RecordEvent(event);
}

// The first accepted key hides the outline, sets busy, records one undo step and stores the start
// bounds; later keys, including repeats of a held key, only change the offset. Holding a key for
// ten repeats therefore moves ten pixels under one step.
void TCVSelectionKeyMove::KeyDown(TCVDocumentWindow* window, uint16_t key, TCVShiftSet shift,
                                  TCVKeyboardEvent* event, uint8_t& dragKind)
{
    if (!HostReadyForUserAction() || IsToolDragging() || !IsSelectionMoveKey(key, shift))
        return;
    try {
        TCVDocumentWindowAccess* access = WindowAccessOf(window);
        if (!FActive) {
            dragKind = 1;
            TCVToolWindowContext context(window);
            // Without a selection the move stays inactive and the key is not recorded, so the next
            // key makes the same test again.
            if (access == nullptr || context.Context == nullptr || !HasSelection(context.Context))
                return;
            SetWindowSelectionOutline(window, false);
            if (TCVToolHost* host = GetToolHost())
                host->SetToolBusy(true);
            BeginSelectionMoveUndo(access);
            TFGERect bounds;
            GetSelectionBounds(context.Context, bounds);
            // The start bounds come first and the two zeros are the reference point, which serves
            // as the summed offset here.
            FState = {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom, 0, 0};
            FActive = true;
        }
        RecordSelectionToolKey(event, true, key, shift);
        ApplySelectionMoveKey(FState, key);
        // The sum is applied to the stored start bounds, so the selection is placed anew with each
        // key and not shifted from its last place.
        MoveSelectionBy(FState, access, FState.ReferenceX, FState.ReferenceY);
    } catch (...) {
        ShowCommandError();
    }
}

// The release of whichever key comes first ends the move, even while another arrow key is still
// down; the next press then opens a new undo step.
void TCVSelectionKeyMove::KeyUp(TCVDocumentWindow* window, uint16_t key, TCVShiftSet shift, TCVKeyboardEvent* event)
{
    if (FActive) {
        try {
            RecordSelectionToolKey(event, false, key, shift);
            if (TCVToolHost* host = GetToolHost())
                host->SetToolBusy(false);
            SetWindowSelectionOutline(window, true);
            UpdatePalettes(window, 2, 4);
        } catch (...) {
            ShowCommandError();
        }
    }
    // Outside the try, so the move also counts as over after an error, and the next key takes
    // fresh start bounds.
    FActive = false;
}
