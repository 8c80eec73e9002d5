/*
 * Moves a layer, a group's direct members or a guide line, by mouse drag or by key. A press looks
 * for a guide first and a layer second, records an undo step while the old positions still stand,
 * and only then raises the dragging and busy flags that the later mouse calls depend on. Layer
 * positions are computed as start bounds plus total offset, so the move list must be filled before
 * ContinueLayerMove runs. Key moves share that list and FStart with drags, so each kind of move
 * refuses to start while the other is running.
 */
#include "tools/MoveTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/EventMoveToolEvent.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoGuideData.h"
#include "history/UndoRedoManager.h"
#include "history/UndoRedoTextLayerProperties.h"
#include "operations/PaintFormHelper.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <algorithm>
#include <cmath>

namespace {

const QString SettingsSection = QStringLiteral("MoveTool");

// Either lock bit alone is enough to refuse the move.
bool IsLockedForMove(const TCVLayer* layer)
{
    return (layer->Locks() & (kLayerLockPosition | kLayerLockAll)) != 0;
}

void CommitMouseEvent()
{
    if (InputControllerManager != nullptr)
        InputControllerManager->CommitMouseEvent();
}

// The bits are ORed in, so change flags set earlier stay set.
void MarkModified(TCVDocumentWindowAccess* access, uint8_t bits)
{
    if (access != nullptr)
        access->SetChangeFlags(uint8_t(access->ChangeFlags() | bits));
}

// The ToolShellLink members are optional callbacks; when one is not set, the step is skipped and
// the move itself still works.
void RefreshView(TCVDocumentWindow* window, int32_t mode)
{
    if (ToolShellLink.RefreshDocumentView)
        ToolShellLink.RefreshDocumentView(window, mode);
}

void UpdatePalettes(TCVDocumentWindow* window, uint8_t flags, uint8_t rebuild)
{
    if (ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(window, flags, rebuild);
}

// Windows virtual key codes: 37 to 40 are left, up, right and down; 98, 100, 102 and 104 are
// keypad 2, 4, 6 and 8.
bool IsMoveKey(uint16_t key)
{
    switch (key) {
    case 37: case 38: case 39: case 40: case 98: case 100: case 102: case 104: return true;
    default: return false;
    }
}

// An empty rectangle adds nothing. Without that rule a union started from {0, 0, 0, 0} would
// stretch to the image origin. Example: {10, 10, 20, 20} with {15, 12, 30, 18} gives {10, 10, 30,
// 20}.
TFGERect UnionOf(const TFGERect& a, const TFGERect& b)
{
    if (a.Right <= a.Left || a.Bottom <= a.Top)
        return b;
    if (b.Right <= b.Left || b.Bottom <= b.Top)
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

int32_t GuideTolerance(float scale)
{
    // Written as a negation so that a NaN scale is caught too, along with zero and negative ones,
    // before the division.
    if (!(scale > 0))
        return 1;
    // Keeps the catch distance near two screen pixels at any zoom: scale 0.25 gives 8 image pixels
    // and scale 1 gives 2. At scale 4 the quotient 0.5 rounds to 0 in the default rounding mode,
    // and the lower bound lifts it to 1.
    return std::max<int32_t>(1, int32_t(std::nearbyint(2.0 / double(scale))));
}

TCVLayer* FindLayerAtPoint(TCVDocumentWindowAccess* window, int32_t x, int32_t y)
{
    // Higher indexes lie on top, so counting down makes the first hit the topmost one.
    for (int32_t index = GetLayerCount(window) - 1; index >= 0; --index) {
        TCVLayer* layer = GetLayer(window, index);
        if (layer == nullptr || layer->Kind() == kLayerKindGroup || !layer->Visible())
            continue;
        const TFGERect r = RoundedLayerLocation(layer);
        if (x < r.Left || y < r.Top || x >= r.Right || y >= r.Bottom)
            continue;
        TFGEBitmap* bitmap = layer->Bitmap();
        if (bitmap == nullptr)
            continue;
        // These formats are taken without a look at the pixel, so the layer's whole rectangle
        // catches the press.
        if (bitmap->Format() == 1 || bitmap->Format() == 2)
            return layer;
        if (bitmap->Format() != 3)
            continue;
        const int32_t px = x - r.Left;
        const int32_t py = y - r.Top;
        // The rectangle comes from the layer's location and may be larger than the bitmap; this
        // keeps the read below inside the pixel data.
        if (px >= bitmap->Width() || py >= bitmap->Height())
            continue;
        TFGEBitmapDataAccess access(bitmap, 0);
        uint32_t pixel = 0;
        access.ReadRow(px, py, 1, &pixel);
        // Alpha is the top byte. A pixel of 0x01000000 still counts as a hit, while 0x00FFFFFF
        // lets the search go on to the layer below.
        if ((pixel >> 24) > 0)
            return layer;
    }
    return nullptr;
}

TCVMoveTool::TCVMoveTool()
    : FKeyboardEvent(std::make_unique<TCVKeyboardEvent>()), FMoveToolEvent(std::make_unique<TCVMoveToolEvent>())
{
    SetDescription(ToolTable[tiMove]);
}

TCVMoveTool::~TCVMoveTool() = default;

// Returns 1 when an unlocked guide lies within the tolerance, else 0. The guide argument may be
// null; otherwise it receives the guide's index, or -1 on every path that finds none. Used both to
// start a drag and to choose the cursor.
int32_t TCVMoveTool::DragKindAt(TCVDocumentWindow* window, int32_t x, int32_t y, int32_t* guide) const
{
    if (guide != nullptr)
        *guide = -1;
    TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
    if (view == nullptr || !ToolShellLink.FindGuideAt)
        return 0;
    if (ToolShellLink.AreGuidesLocked && ToolShellLink.AreGuidesLocked(window))
        return 0;
    const int32_t found = ToolShellLink.FindGuideAt(window, x, y, GuideTolerance(view->Scale()));
    if (guide != nullptr)
        *guide = found;
    return found >= 0 ? 1 : 0;
}

void TCVMoveTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Cleared before the early returns, so a refusal left from an earlier press cannot bring up
    // the message on this release.
    FLayerLocked = false;
    // A running key move owns FMoveList and FStart, which a drag would overwrite.
    if (!HostReadyForUserAction() || FKeyboardMove)
        return;
    if (IsToolBusy() || input.Button != 0)
        return;
    try {
        FDragKind = DragKindAt(window, input.ImageX, input.ImageY, nullptr);
        FStart = QPoint(input.ImageX, input.ImageY);
        const bool began = FDragKind == 0 ? BeginLayerMove(window, input.ImageX, input.ImageY, OptionInForce())
                                          : BeginGuideMove(window, input.ImageX, input.ImageY);
        // With nothing to move, the dragging flag is not raised here, so this press leads to no
        // layer or guide changes in MouseMove.
        if (!began)
            return;
        if (TCVToolHost* host = GetToolHost())
            host->SetToolDragging(true);
        CommitMouseEvent();
        if (TCVToolHost* host = GetToolHost())
            host->SetToolBusy(true);
        MarkModified(WindowAccessOf(window), 1);
    } catch (...) {
        // Exceptions are caught and reported here, so they do not escape into the event code that
        // called the tool.
        ShowCommandError();
    }
}

bool TCVMoveTool::BeginLayerMove(TCVDocumentWindow* window, int32_t x, int32_t y, bool autoSelect)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    if (access == nullptr)
        return false;
    // FindLayerAtPoint skips groups, so a group can be moved only as the active layer, with
    // autoSelect off.
    TCVLayer* layer = autoSelect ? FindLayerAtPoint(access, x, y) : GetLayer(access, GetActiveLayerIndex(access));
    if (layer == nullptr)
        return false;
    if (IsLockedForMove(layer)) {
        // Only noted here; MouseUp shows the message. The test comes before the active layer
        // changes, so pressing on a locked layer leaves the selection as it was.
        FLayerLocked = true;
        return false;
    }
    if (layer->Index() != GetActiveLayerIndex(access)) {
        SetActiveLayerIndex(access, layer->Index());
        UpdatePalettes(window, 1, 2);
    }
    if (!TakeMoveList(layer))
        return false;
    RecordMoveUndo(window, 0);
    return true;
}

// Stores layer indexes with their start bounds, which ContinueLayerMove resolves again at each
// step. An empty group gives an empty list and false, and the callers then stop before an undo
// step is recorded.
bool TCVMoveTool::TakeMoveList(TCVLayer* layer)
{
    FMovedLayer = layer;
    FMoveList.clear();
    if (TCVGroupLayer* group = AsGroupLayer(layer)) {
        for (TCVLayer* member : group->Children())
            FMoveList.push_back({member->Index(), RoundedLayerLocation(member)});
    } else {
        FMoveList.push_back({layer->Index(), RoundedLayerLocation(layer)});
    }
    return !FMoveList.empty();
}

bool TCVMoveTool::BeginGuideMove(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    // MouseDown's own hit test discarded the index, so it is looked up again here and kept for the
    // whole drag.
    DragKindAt(window, x, y, &FGuideIndex);
    if (FGuideIndex < 0)
        return false;
    RecordMoveUndo(window, 1);
    return true;
}

// Must run before the first position change, since it captures the current state as the one to go
// back to. The step is opened and closed at once; the moves that follow add nothing to it. Without
// an undo manager the move goes ahead unrecorded.
void TCVMoveTool::RecordMoveUndo(TCVDocumentWindow* window, int32_t kind)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    TCVUndoRedoManager* manager = access != nullptr ? access->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    if (kind == 0) {
        manager->BeginStep(TranslateText(QStringLiteral("Verschieben")), hiMove);
        if (TCVUndoRedoItem* item = manager->CurrentItem()) {
            // All bitmap and text layers are captured, not just those in the move list.
            const int32_t count = GetLayerCount(access);
            for (int32_t index = 0; index < count; ++index) {
                TCVLayer* layer = GetLayer(access, index);
                if (layer == nullptr)
                    continue;
                if (layer->Kind() == kLayerKindBitmap)
                    item->Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
                else if (layer->Kind() == kLayerKindText)
                    item->Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 1);
            }
        }
    } else {
        manager->BeginStep(TranslateText(QStringLiteral("Hilfslinie ziehen")), hiGeneral);
        if (TCVUndoRedoItem* item = manager->CurrentItem())
            item->Facet<TCVUndoRedoGuideData>()->Capture(access);
    }
    manager->EndStep();
}

// dx and dy are the total offset since the move began, not the change since the last call. Adding
// them to the stored start bounds keeps repeated calls from piling up errors, and an offset of
// zero returns a layer to its rounded start position.
void TCVMoveTool::ContinueLayerMove(TCVDocumentWindow* window, int32_t dx, int32_t dy)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    if (access == nullptr)
        return;
    TFGERect covered {0, 0, 0, 0};
    {
        TCVViewUpdateBracket bracket(GetDocumentViewer(access));
        for (const TCVMoveLayerItem& item : FMoveList) {
            TCVLayer* layer = GetLayer(access, item.LayerIndex);
            // A group nested in the moved group is in the list as a direct member but is passed
            // over here; its own members were not listed, so they stay where they are.
            if (layer == nullptr || layer->Kind() == kLayerKindGroup)
                continue;
            const TFGERect old = RoundedLayerLocation(layer);
            const int32_t left = item.StartBounds.Left + dx;
            const int32_t top = item.StartBounds.Top + dy;
            const TFGERect now {left, top, left + layer->Bitmap()->Width(), top + layer->Bitmap()->Height()};
            layer->SetLocation({float(now.Left), float(now.Top), float(now.Right), float(now.Bottom)});
            // Joins the place left and the place taken, so both are repainted. Example: a layer 20
            // wide that started at 10 and goes from dx 4 to dx 7 covers 14 to 34 and then 17 to
            // 37; the union is 14 to 37, and the margin of 5 below makes it 9 to 42.
            covered = UnionOf(UnionOf(covered, old), now);
        }
    }
    if (covered.Right > covered.Left && covered.Bottom > covered.Top && ToolShellLink.RefreshDocumentRect)
        ToolShellLink.RefreshDocumentRect(
            window, {covered.Left - 5, covered.Top - 5, covered.Right + 5, covered.Bottom + 5}, 1);
}

void TCVMoveTool::ContinueGuideMove(TCVDocumentWindow* window, int32_t x, int32_t y)
{
    TCVDocumentWindowAccess* access = WindowAccessOf(window);
    if (access == nullptr || FGuideIndex < 0)
        return;
    bool changed = false;
    {
        TCVViewUpdateBracket bracket(GetDocumentViewer(access));
        // A vertical guide is placed by its x, a horizontal one by its y; movement along the guide
        // changes nothing and causes no refresh.
        const int32_t position = access->GetGuideKind(FGuideIndex) == kGuideVertical ? x : y;
        if (position != access->GetGuidePosition(FGuideIndex)) {
            access->SetGuidePosition(FGuideIndex, position);
            changed = true;
        }
    }
    if (changed)
        RefreshView(window, 0);
}

void TCVMoveTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Remembered even during a drag, because GetCursor has no position argument and tests for a
    // guide at this point.
    FPointer = QPoint(input.ImageX, input.ImageY);
    if (IsToolDragging()) {
        try {
            CommitMouseEvent();
            if (FDragKind == 0)
                ContinueLayerMove(window, input.ImageX - FStart.x(), input.ImageY - FStart.y());
            else
                ContinueGuideMove(window, input.ImageX, input.ImageY);
        } catch (...) {
            ShowCommandError();
        }
        return;
    }
    if (CanAct() && HostReadyForUserAction() && window != nullptr)
        SetControlCursor(window->Viewer(), GetCursor());
}

void TCVMoveTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Only the release of the button that can start a drag ends it; other buttons leave it
    // running.
    if (input.Button == 0 && IsToolDragging()) {
        try {
            CommitMouseEvent();
            if (TCVToolHost* host = GetToolHost())
                host->SetToolDragging(false);
            RefreshView(window, 0);
            if (FDragKind == 0) {
                if (!FLayerLocked)
                    UpdatePalettes(window, 19, 5);
            } else {
                UpdatePalettes(window, 2, 4);
            }
        } catch (...) {
            ShowCommandError();
        }
        // Placed after the catch, so the flags and the move list are cleared even when a refresh
        // above has thrown.
        SetToolDragFlags(false, false);
        FMoveList.clear();
        FMovedLayer = nullptr;
    }
    // Reached without a drag, since a locked layer never started one. During playback the flag is
    // cleared but no message is shown.
    if (FLayerLocked) {
        FLayerLocked = false;
        if (!IsPlaybackActive() && ToolShellLink.ShowMessage)
            ToolShellLink.ShowMessage(
                TranslateText(QStringLiteral("Konnte den Vorgang nicht ausführen, weil die Ebene fixiert ist.")));
    }
}

// The first press sets up the move; repeats of a held key skip that part and only change the
// offset, so they all fall under one undo step until KeyUp. Keys pressed with any modifier are
// ignored.
void TCVMoveTool::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    if (!CanAct() || !HostReadyForUserAction() || IsToolDragging())
        return;
    if (!IsMoveKey(key) || shift != 0)
        return;
    try {
        if (!FKeyboardMove) {
            TCVDocumentWindowAccess* access = WindowAccessOf(window);
            // Key moves take the active layer whatever AutoSelect says, and a locked layer is
            // refused without a message.
            TCVLayer* layer = access != nullptr ? GetLayer(access, GetActiveLayerIndex(access)) : nullptr;
            if (layer == nullptr || IsLockedForMove(layer))
                return;
            if (!TakeMoveList(layer))
                return;
            if (TCVToolHost* host = GetToolHost())
                host->SetToolBusy(true);
            MarkModified(access, 1);
            // Here FStart is the offset collected so far, not a press point. Three presses of the
            // right arrow without a release bring it to (3, 0), and a layer that started at left
            // 10 ends at 13.
            FStart = QPoint(0, 0);
            RecordMoveUndo(window, 0);
            FKeyboardMove = true;
        }
        RecordKey(1, key, shift);
        switch (key) {
        case 37: case 100: FStart.rx() -= 1; break;
        case 39: case 102: FStart.rx() += 1; break;
        case 38: case 104: FStart.ry() -= 1; break;
        // Covers 40 and 98, the two down keys, as IsMoveKey has let nothing else through.
        default: FStart.ry() += 1; break;
        }
        ContinueLayerMove(window, FStart.x(), FStart.y());
    } catch (...) {
        ShowCommandError();
    }
}

// The key is not compared with the one that started the move: the first release of any key ends
// it, and the next press begins a new undo step.
void TCVMoveTool::KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift)
{
    if (FKeyboardMove) {
        try {
            RecordKey(2, key, shift);
            if (TCVToolHost* host = GetToolHost())
                host->SetToolBusy(false);
            RefreshView(window, 0);
            UpdatePalettes(window, 19, 5);
        } catch (...) {
            ShowCommandError();
        }
        FMoveList.clear();
        FMovedLayer = nullptr;
    }
    FKeyboardMove = false;
}

// Direction 1 is a press, any other value a release. Nothing is recorded during playback, so
// replayed keys are not recorded a second time. The one event object is refilled on each call and
// stays owned by the tool.
void TCVMoveTool::RecordKey(uint8_t direction, uint16_t key, TCVShiftSet shift)
{
    if (IsPlaybackActive())
        return;
    FKeyboardEvent->Capture(direction == 1 ? TCVKeyDirection::KeyDown : TCVKeyDirection::KeyUp, key,
                            ShiftToEventModifiers(shift));
    RecordEvent(FKeyboardEvent.get());
}

// Shows a guide cursor only while hovering; during a drag, or without a guide under the last
// pointer position, it is the plain move cursor.
TCursor TCVMoveTool::GetCursor()
{
    if (!IsToolDragging()) {
        TCVDocumentWindow* window = GetActiveDocumentWindow();
        int32_t guide = -1;
        if (DragKindAt(window, FPointer.x(), FPointer.y(), &guide) == 1) {
            TCVDocumentWindowAccess* access = WindowAccessOf(window);
            if (access != nullptr)
                return access->GetGuideKind(guide) == kGuideVertical ? crMoveTool3 : crMoveTool2;
        }
    }
    return crMoveTool1;
}

// Judges the active document's layer, not a window passed by a caller. A locked layer still
// passes; the lock is tested when a move starts.
bool TCVMoveTool::CanAct()
{
    TCVDocumentWindowAccess* access = WindowAccessOf(GetActiveDocumentWindow());
    if (access == nullptr)
        return false;
    TCVLayer* layer = GetLayer(access, GetActiveLayerIndex(access));
    return layer != nullptr && layer->Visible();
}

// Decides which AutoSelect value OptionInForce returns, so it has to run before the MouseDown it
// applies to. In playback that is the playback value; otherwise the user's own setting applies and
// is recorded with the stroke.
void TCVMoveTool::RecordStrokeStart()
{
    if (IsPlaybackActive()) {
        FUsePlaybackOption = true;
        return;
    }
    FUsePlaybackOption = false;
    FMoveToolEvent->CaptureToolOptions(FAutoSelect);
    RecordEvent(FMoveToolEvent.get());
}

bool TCVMoveTool::IsTemporaryKey(uint16_t& key, TCVShiftSet shift)
{
    // Key 17 is Ctrl. The shift set must match exactly, so Ctrl together with another modifier
    // does not count.
    return key == 17 && shift == 4;
}

void TCVMoveTool::ResetSettings()
{
    FAutoSelect = false;
    // The palette is told after the field changes, so that it can show the new value.
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVMoveTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteBool(SettingsSection, QStringLiteral("AutoSelect"), FAutoSelect);
}

void TCVMoveTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    FAutoSelect = reader.ReadBool(SettingsSection, QStringLiteral("AutoSelect"), FAutoSelect);
}

void RegisterMoveTool()
{
    // Registers a factory, not an instance: each call of it builds a new tool that the caller
    // owns.
    RegisterToolClass(tiMove, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVMoveTool>()); });
}
