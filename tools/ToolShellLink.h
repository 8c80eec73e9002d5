#pragma once

// What the move, view and crop tools ask of the program above the tools:
// repainting a document window, telling the palettes, the guides of its
// grid overlay, the zoom and view rotation, the navigator and the options
// bar. Set by the shell; every member may be empty, and an empty one does
// nothing (a question gets the neutral answer named).

#include "engine/FGE_Types.h"
#include "operations/PaintFormHelper.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TCVDocumentContext;
class TCVDocumentWindow;

struct TCVToolShellLink
{
    // The window's document context as the operations use it; when empty
    // the history's view of the window stands in.
    std::function<TCVDocumentContext*(TCVDocumentWindow* window)> DocumentContext;
    // Mode 0 repaints the view, 1 renders the image again.
    std::function<void(TCVDocumentWindow* window, int32_t mode)> RefreshDocumentView;
    std::function<void(TCVDocumentWindow* window, const TFGERect& imageRect, int32_t mode)> RefreshDocumentRect;
    std::function<void(TCVDocumentWindow* window, uint8_t flags, uint8_t rebuild)> UpdatePalettesForDocument;
    // False when empty.
    std::function<bool(TCVDocumentWindow* window)> AreGuidesLocked;
    // The first guide within the tolerance of an image point; -1 when empty.
    std::function<int32_t(TCVDocumentWindow* window, int32_t x, int32_t y, int32_t tolerance)> FindGuideAt;
    // Scale clamped there to 1/16 .. 16; with resize the window follows the image.
    std::function<void(TCVDocumentWindow* window, bool resize, float scale)> SetDocumentZoom;
    // The navigator palette's next zoom step from the scale (up: zoom in);
    // empty while there is no navigator palette.
    std::function<float(float scale, bool up)> GetZoomStep;
    // The navigator palette is told that the view changed.
    std::function<void()> NavigatorViewChanged;
    // The options bar shows a view angle.
    std::function<void(int32_t angle)> UpdateRotateCanvasAngle;
    std::function<void(TCVDocumentWindow* window, int32_t degrees)> SetDocumentViewRotation;
    // 0 when empty.
    std::function<int32_t(TCVDocumentWindow* window)> GetDocumentViewRotation;
    std::function<void()> SyncToolPropertiesPalette;
    // True while the application closes; false when empty.
    std::function<bool()> ApplicationClosing;
    // A message with an OK button.
    std::function<void(const QString& text)> ShowMessage;
    // A question with Yes, No and Cancel: 6 yes, 7 no, 2 cancel (cancel when empty).
    std::function<int32_t(const QString& text)> AskYesNoCancel;
    // The crop mode of the main window: menus, shortcuts, all palettes but
    // the listed ones and the zoom edit disabled (or enabled again).
    std::function<void(bool on, const QStringList& keptPalettes)> SetCropMode;
    // The options bar's apply and cancel buttons of the crop tool.
    std::function<void(bool show)> ShowCropButtons;
    // The info palette's selection size.
    std::function<void(int32_t width, int32_t height, bool shown)> ShowSelectionSize;
    // The locked mode of the transform and text tools: menus, shortcuts, all
    // palettes but the listed ones and the zoom edit disabled (or enabled again).
    std::function<void(bool on, const QStringList& keptPalettes)> SetToolMode;
    // Whether the keyboard shortcuts are on (true when empty), and switching them.
    std::function<bool()> ShortcutsEnabled;
    std::function<void(bool enabled)> SetShortcutsEnabled;
    // The window's view takes the keyboard focus.
    std::function<void(TCVDocumentWindow* window)> FocusDocumentView;
    // The polygon lasso locks the whole interface: menus, shortcuts, every
    // palette and the zoom edit disabled (or enabled again).
    std::function<void(bool locked)> SetUserInterfaceLocked;
    // The selection palette drops a selection without selected pixels and
    // warns; empty while there is no selection palette.
    std::function<void(TCVDocumentWindow* window)> ValidateSelection;
};
extern TCVToolShellLink ToolShellLink;

class TCVDocumentWindowAccess;
class TCVGenericTool;
class TThreadPersistent;
struct TCVToolInput;

// The operations' context of a window for the length of one call: the
// shell's, or else one made from the history's view of the window (Context
// stays nil when there is neither).
struct TCVToolWindowContext
{
    explicit TCVToolWindowContext(TCVDocumentWindow* window);
    TCVToolWindowContext(const TCVToolWindowContext&) = delete;
    TCVToolWindowContext& operator=(const TCVToolWindowContext&) = delete;
    TCVDocumentContext Own;
    TCVDocumentContext* Context = nullptr;
};

// The history's and the operations' view of a tool's document window (the
// shell's document window is both); nil for nil.
TCVDocumentWindowAccess* WindowAccessOf(TCVDocumentWindow* window);
// The view's update bracket of a window for one scope (nothing without a view).
class TCVToolViewUpdate
{
public:
    explicit TCVToolViewUpdate(TCVDocumentWindow* window);
    ~TCVToolViewUpdate();
    TCVToolViewUpdate(const TCVToolViewUpdate&) = delete;
    TCVToolViewUpdate& operator=(const TCVToolViewUpdate&) = delete;

private:
    TCVDocumentWindow* FWindow;
};
// RefreshDocumentView and RefreshDocumentRect of the link for a window
// (nothing for nil).
void RefreshWindowView(TCVDocumentWindow* window, int32_t mode);
void RefreshWindowRect(TCVDocumentWindow* window, const TFGERect& rect, int32_t mode);
// Freezes the window's selection, when it has one, by raising its update
// count, and repaints its bounds grown by `grow` pixels (mode 0). Returns the
// held selection (for EndUpdate), or nil.
TThreadPersistent* HoldWindowSelection(TCVDocumentWindow* window, int32_t grow);
// The question before a window with a pending tool operation closes: Yes
// finishes the operation (finish(false)), No cancels it (finish(true)),
// Cancel (or no way to ask) keeps the window open.
void AskToFinishBeforeClose(const QString& question, const std::function<void(bool cancel)>& finish, bool& canClose);
// Frees an overlay a tool owns (its destroy handler dropped first) and
// clears the tool's pointer to it.
template <class TOverlay>
void FreeToolOverlay(TOverlay*& overlay)
{
    TOverlay* owned = overlay;
    overlay = nullptr;
    if (owned == nullptr)
        return;
    owned->OnDestroy = nullptr;
    delete owned;
}
// Hides or shows the selection outline of the window's view.
void SetWindowSelectionOutline(TCVDocumentWindow* window, bool visible);
// Sets or clears both session flags of a drag.
void SetToolDragFlags(bool busy, bool dragging);
bool IsToolDragging();
// The tool's pop-up menu at the screen cursor position, when it has one.
void PopupToolMenu(TCVGenericTool* tool);

// What the hand, zoom and view-rotation tools share. A press: the
// other-button flag is cleared; nothing unless the program is ready and no
// tool operation is busy; a press the tool does not drag with sets the flag;
// otherwise the drag starts (outline hidden, busy and dragging set) and true
// is returned.
bool BeginViewToolDrag(TCVDocumentWindow* window, const TCVToolInput& input, bool drags, bool& otherButton);
// The end of the drag: both flags cleared, the outline shown again.
void EndViewToolDrag(TCVDocumentWindow* window);
// After every release: the other-button flag is cleared, and a release of
// the right button while no tool operation is busy pops up the tool's menu.
void ViewToolReleaseMenu(TCVGenericTool* tool, const TCVToolInput& input, bool& otherButton);
