#pragma once
// What the selection tools share: moving the selection by dragging or with
// the arrow keys under one undo step, the combine-mode keywords of their
// settings, and the warning shown when no pixel is selected. Main thread
// only.

#include "tools/GenericTool.h"

#include <QString>

#include <cstdint>
#include <functional>

class TCVDocumentWindow;
class TCVDocumentWindowAccess;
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

// "ADD" 1, "SUB" 2, "CUT" 3 ignoring case, anything else 0.
int32_t ParseSelectionMode(const QString& Text);
// 1 "Add", 2 "Sub", 3 "Cut", anything else "Norm".
QString SelectionModeKey(int32_t Mode);

// --- warning ---------------------------------------------------------------------

// Unless HideNoneSelectedWarning is set or events play back: the warning
// with its do-not-show-again box, whose state goes to the option.
void WarnNoPixelsSelected();
