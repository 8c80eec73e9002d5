#pragma once
// What the selection tools share: moving the selection by dragging or with
// the arrow keys under one undo step, the combine-mode keywords of their
// settings, and the warning shown when no pixel is selected. Main thread
// only.

#include "history/EventManager.h"
#include "tools/GenericTool.h"
#include "tools/ToolHost.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TCVDocumentWindow;
class TCVDocumentWindowAccess;
class TCVGenericTool;
class TCVKeyboardEvent;
class TCVAggShapeRenderer;
class TFGEBitmap;
class TFGESelection;
struct TFGERect;

// --- seams to the application shell -----------------------------------------

// RefreshDocumentRect (window, image rectangle, mode 0). Empty until the
// shell wires it: a move then repaints nothing itself.
extern std::function<void(TCVDocumentWindowAccess* window, const TFGERect& imageRect)> SelectionMoveRefreshHook;
// UpdatePalettesForDocument (window, flags, detail). Empty until the shell
// wires it.
extern std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)>
    SelectionMoveUpdatePalettesHook;

// --- moving the selection ------------------------------------------------------

// Owned by the calling tool. While dragging, the reference point is the
// image point where the drag began; while moving with keys it starts at
// (0, 0) and holds the summed key offset.
struct SelectionMoveState {
    int32_t StartLeft = 0;
    int32_t StartTop = 0;
    int32_t StartRight = 0;
    int32_t StartBottom = 0;
    int32_t ReferenceX = 0;
    int32_t ReferenceY = 0;
};

// Opens the step "Auswahl bewegen" (icon 0) holding only the selection's
// bounds, and closes it again.
void BeginSelectionMoveUndo(TCVDocumentWindowAccess* Form);
// Hides the outline, records the undo step, keeps the input's image point as
// the reference and the selection's integer bounds as the start.
void BeginSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input);
// Hands the pending pointer sample to the event list, then moves by the
// distance from the reference point.
void DragSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input);
// Places the selection at the start bounds moved by (dx, dy) and repaints
// where it was, widened by 5 pixels.
void MoveSelectionBy(const SelectionMoveState& State, TCVDocumentWindowAccess* Form, int32_t dx, int32_t dy);
// Shows the outline again and updates the history palette.
void EndSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input);
// Without modifiers: the arrow keys (37 .. 40) and numeric pad 2, 4, 6, 8.
bool IsSelectionMoveKey(uint16_t Key, TCVShiftSet Shift);
// Moves the reference point one pixel the key's way.
void ApplySelectionMoveKey(SelectionMoveState& State, uint16_t Key);

// Shows or hides the selection outline of a document window's document.
void ShowSelectionOutline(TCVDocumentWindow* window, bool visible);

// --- combine-mode keywords ------------------------------------------------------

// The text upper-cased one UTF-16 unit at a time equals the (upper-case) keyword.
bool SameKeywordIgnoringCase(const QString& text, const char* keyword);
// "ADD" 1, "SUB" 2, "CUT" 3 ignoring case, anything else 0.
int32_t ParseSelectionMode(const QString& Text);
// 1 "Add", 2 "Sub", 3 "Cut", anything else "Norm".
QString SelectionModeKey(int32_t Mode);

// --- warning ---------------------------------------------------------------------

// Unless HideNoneSelectedWarning is set or events play back: the warning
// with its do-not-show-again box, whose state goes to the option.
void WarnNoPixelsSelected();

// --- what the shape, lasso and wand tools share ------------------------------------

inline constexpr TCursor crSelectionMove = 9984; // "SELECTIONMOVE"

// A press at the image point moves the selection: only in the replace mode
// (0), with a selection, inside its rounded bounds and where the mask value
// is above 128.
bool IsOverMovableSelection(TCVDocumentWindow* window, int32_t mode, int32_t x, int32_t y);

// Offers the pending pointer sample to the event list (when there is an
// input manager).
void CommitPendingMouseEvent();

// Whether a selection tool shows the move cursor: while busy when its drag
// moves the selection, otherwise when the move test holds at the input
// manager's last image point on the active window.
bool WantsSelectionMoveCursor(uint8_t dragKind, int32_t mode);

// The start of a selection tool's stroke: during playback the playback
// options act and nothing is recorded; otherwise the live options act and
// go into the tool's event, which is recorded. Returns the acting options.
template <class TOptions>
const TOptions* StartSelectionToolStroke(TOptions& live, TOptions& playback, TOptions& event)
{
    if (IsPlaybackActive())
        return &playback;
    event.CaptureToolOptions(live);
    RecordEvent(&event);
    return &live;
}

// The rectangle clipped to the area; (0, 0, 0, 0) when they do not meet.
TFGERect ClipSelectionRect(const TFGERect& rect, const TFGERect& area);

// The inset of a feathered shape of w x h: round(1.5 feather), or
// min(w, h) div 2 - 2 when that reaches a side.
int32_t FeatherInset(int32_t feather, int32_t width, int32_t height);
// The blur radius of a feathered shape: min(2 feather, min(w, h) / 2).
float FeatherBlurRadius(int32_t feather, int32_t width, int32_t height);

// A new w x h coverage mask (all 0) with the renderer attached to it, filling
// in white and anti-aliased or not. Draw, then FinishSelectionMask.
std::unique_ptr<TFGEBitmap> BeginSelectionMask(TCVAggShapeRenderer& renderer, int32_t width, int32_t height,
                                               bool antiAlias);
// Writes the drawing back and, with a feather, softens the edge.
void FinishSelectionMask(TCVAggShapeRenderer& renderer, TFGEBitmap* mask, int32_t feather);

// The selection a drag holds in its update bracket while it draws over it.
class TCVHeldSelection
{
public:
    ~TCVHeldSelection() { Release(); }
    // Opens the bracket on the window's selection when there is one and
    // repaints its bounds; false when nothing was held.
    bool Hold(TCVDocumentWindow* window);
    void Release();
    bool Held() const { return FSelection != nullptr; }

private:
    TFGESelection* FSelection = nullptr;
};

// What the three tools do with a finished area: the update bracket, the
// step (caption, icon) with the selection as it was ("before") or, where
// there was none, its creation ("after"), the combine by the mode, the trim
// when asked, the brackets closed (the held one too), the repaint, the
// outline shown unless the selection was held, the selection palette's
// check and the palettes. beforeWaitEnds runs just before the wait cursor
// goes. makeMask runs first, so it may fill rect (read only afterwards). A
// missing mask only releases the held selection and returns false; nothing
// is recorded then. The caller checks the memory beforehand.
bool CombineSelectionArea(TCVDocumentWindow* window, const std::function<std::unique_ptr<TFGEBitmap>()>& makeMask,
                          const TFGERect& rect, int32_t mode, bool trim, const QString& caption, uint8_t icon,
                          TCVHeldSelection& held, const std::function<void()>& beforeWaitEnds = {});
// A click without an area: the selection, when there is one, is removed
// with the step "Auswahl aufheben"; then the warning.
void DeselectForClick(TCVDocumentWindow* window);
// The info palette's selection size (hidden with shown false).
void ShowSelectionSize(int32_t width, int32_t height, bool shown);

// Moving the selection with the arrow keys, one step "Auswahl bewegen" for
// the whole move; the keys are recorded through the tool's keyboard event.
class TCVSelectionKeyMove
{
public:
    bool Active() const { return FActive; }
    // Only while the program is ready, no drag runs and the key is a move
    // key. The first key sets dragKind to 1 and starts the move when there
    // is a selection.
    void KeyDown(TCVDocumentWindow* window, uint16_t key, TCVShiftSet shift, TCVKeyboardEvent* event,
                 uint8_t& dragKind);
    // Ends a running move; the move is over after any key-up.
    void KeyUp(TCVDocumentWindow* window, uint16_t key, TCVShiftSet shift, TCVKeyboardEvent* event);

private:
    bool FActive = false;
    SelectionMoveState FState;
};

// Records a key of a selection tool unless events play back.
void RecordSelectionToolKey(TCVKeyboardEvent* event, bool down, uint16_t key, TCVShiftSet shift);
