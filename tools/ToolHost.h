#pragma once

// What the tools and the pointer input need of the program above them: the
// document window (one per open document) and the main window with the
// session flags. The shell implements both interfaces and installs its host
// with SetToolHost at start-up; until then there is no document window, the
// program counts as ready for user action and no tool operation is busy.

#include <cstdint>

class TFGERotableImageViewer;
class TFGEDocument;
class TFGEMemoryManager;
struct TCVToolInput;

// Which tool a document window lent out while a temporary key is held.
struct TCVTemporaryToolState
{
    bool InUse = false;
    int32_t PreviousIndex = -1;
};

class TCVDocumentWindow
{
public:
    virtual ~TCVDocumentWindow() = default;

    // The window's image view; nil while the window closes.
    virtual TFGERotableImageViewer* Viewer() = 0;
    virtual TFGEDocument* Document() = 0;
    virtual bool Closing() const = 0;
    // The window's pointer handlers; each ends by passing the input on to the
    // tool manager (PointerDown, PointerMove, PointerUp).
    virtual void ViewerMouseDown(const TCVToolInput& input) = 0;
    virtual void ViewerMouseMove(const TCVToolInput& input) = 0;
    virtual void ViewerMouseUp(const TCVToolInput& input) = 0;
    // Refreshes the window's status-bar texts.
    virtual void RefreshStatus() = 0;

    // The temporary-tool mark and the remembered tool index.
    TCVTemporaryToolState TemporaryTool;
};

class TCVToolHost
{
public:
    virtual ~TCVToolHost() = default;

    // The active document window; nil when there is none or it is closing.
    virtual TCVDocumentWindow* ActiveDocumentForm() = 0;
    // True while events play back, or when the interface is enabled and no
    // command runs.
    virtual bool IsReadyForUserAction() = 0;
    virtual bool PlaybackActive() = 0;
    virtual bool ToolBusy() = 0;
    virtual void SetToolBusy(bool value) = 0;
    virtual bool ToolDragging() = 0;
    virtual void SetToolDragging(bool value) = 0;
    // The engine's memory manager; nil when there is none.
    virtual TFGEMemoryManager* MemoryManager() = 0;
};

// The installed host (nil until the shell installs one).
TCVToolHost* GetToolHost();
void SetToolHost(TCVToolHost* host);

// The host's answers, or the neutral ones without a host. (The shell's own
// GetActiveDocumentForm and IsReadyForUserAction answer for its window types;
// these carry the tools' view of them.)
TCVDocumentWindow* GetActiveDocumentWindow();
bool HostReadyForUserAction();
bool IsPlaybackActive();
bool IsToolBusy();
// Sets or clears both session flags of a tool drag (busy and dragging).
void SetToolBusyAndDragging(bool value);

// The modifier keys held now: 1 Shift, 2 Alt, 4 Ctrl.
uint8_t CurrentModifierKeys();
