#pragma once

// What the shape selection, lasso and magic wand tools have in common: the
// user's options, the options a replayed record sets and which of them act;
// the tool event that records them at the start of a stroke; the drag kind
// (0 the tool's own drag, 1 moving the selection) with the selection move
// and the held selection; the right-button flag; the hover cursor. OptionsRecord
// is the tool's event class, which holds the options in recorded order.

#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/CursorLib.h"
#include "tools/GenericTool.h"
#include "tools/SelectionToolHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <cstdint>
#include <memory>

template <class OptionsRecord>
class TCVSelectionToolBase : public TCVGenericTool
{
public:
    explicit TCVSelectionToolBase(int32_t index) : FToolEvent(std::make_unique<OptionsRecord>())
    {
        SetDescription(ToolTable[size_t(index)]);
    }

    bool CanAct() override { return true; }
    void RecordStrokeStart() override
    {
        FActiveOptions = StartSelectionToolStroke(FOptions, FPlaybackOptions, *FToolEvent);
    }

    // The user's options (the options bar binds to them), the options a
    // replayed record sets, and the ones the current stroke uses.
    OptionsRecord& Options() { return FOptions; }
    OptionsRecord& PlaybackOptions() { return FPlaybackOptions; }
    const OptionsRecord& ActiveOptions() const { return *FActiveOptions; }
    uint8_t DragKind() const { return FDragKind; }

protected:
    // Without a drag the pointer over the view gets the tool's cursor (while
    // the program is ready); true when there was no drag.
    bool HoverCursor(TCVDocumentWindow* window)
    {
        if (IsToolDragging())
            return false;
        if (HostReadyForUserAction() && window != nullptr)
            SetControlCursor(window->Viewer(), GetCursor());
        return true;
    }
    // After every release: the right-button flag is cleared, and a release
    // of the right button pops up the menu when the tool allows it.
    void RightButtonRelease(const TCVToolInput& input, bool allowed)
    {
        if (!FRightButton)
            return;
        FRightButton = false;
        if (input.Button == 1 && allowed)
            PopupToolMenu(this);
    }
    // The move cursor, or the tool's own.
    TCursor CursorFor(TCursor own) const
    {
        return WantsSelectionMoveCursor(FDragKind, FOptions.Mode) ? crSelectionMove : own;
    }

    OptionsRecord FOptions;
    OptionsRecord FPlaybackOptions;
    const OptionsRecord* FActiveOptions = &FOptions;
    uint8_t FDragKind = 0;
    TCVHeldSelection FHeld;
    bool FRightButton = false;
    SelectionMoveState FMoveState;
    std::unique_ptr<OptionsRecord> FToolEvent;
};
