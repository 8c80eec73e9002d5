#pragma once

// What the tools that change the pixels of the active bitmap layer in one
// go share (the gradient, bucket fill and shape tools): whether they can
// act, their undo step, the steps after the change, the colours and presets
// they take (the recorded ones while events play back) and the end of a
// drag after an error.

#include "engine/FGE_Types.h"
#include "foundation/ColorConversionLib.h"
#include "tools/CursorLib.h"

#include <QString>

#include <cstdint>

class TCVDocumentWindow;
struct TCVGradientRecord;

// The active document window's active layer exists, is a bitmap layer and
// is visible.
bool ActiveBitmapLayerCanAct();

// The start of a drag with the left button: the pending pointer event is
// recorded, the selection outline hidden, busy and dragging set.
void BeginPixelToolDrag(TCVDocumentWindow* window);
// Its release: the pending pointer event is recorded and dragging cleared
// (busy stays until the release is handled).
void ReleasePixelToolDrag();

// One undo step with the caption and icon: the active layer index, the
// active layer's properties and a copy of its colour bitmap. Nothing for a
// window without an undo manager.
void RecordPixelToolUndo(TCVDocumentWindow* window, const QString& caption, uint8_t icon);

// After the pixels changed: the document is marked modified (2), the view
// renders the image again and the layers, history and navigator palettes
// are told.
void FinishPixelToolChange(TCVDocumentWindow* window);

// The frame of a change: the wait cursor, the undo step, the change, then
// FinishPixelToolChange.
template <class Change>
void RunPixelToolChange(TCVDocumentWindow* window, const QString& caption, uint8_t icon, Change&& change)
{
    const TCVWaitCursorScope wait;
    RecordPixelToolUndo(window, caption, icon);
    change();
    FinishPixelToolChange(window);
}

// Busy and dragging cleared, the selection outline shown again.
void EndPixelToolDrag(TCVDocumentWindow* window);

// The gradient a drag or fill uses: while events play back the one the
// playback carried (the library's active item when it carries none), else
// the gradient library's active item; nil when there is none.
TCVGradientRecord* ToolGradientItem();

// The current foreground and background colours; black and white without
// a colour manager.
TRGBTriple CurrentForegroundColor();
TRGBTriple CurrentBackgroundColor();

// The drag rectangle with Shift: bottom := top + (right - left), so that
// width and height are equal.
void ApplyShiftConstraint(TFGERect& rect, uint16_t shift);
