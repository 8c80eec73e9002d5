#pragma once
// What the paint core asks of the application shell beyond the session
// flags: the application state, the tool-operation flag, the active tool,
// its messages, the brush library's current brush and the keyboard-shortcut
// manager's custom commands. The shell installs it with SetPaintCoreShell
// when it starts. Without it the engine counts as running with no tool
// active, shows no message (answering No) and registers no command.
//
// Main thread only, except ApplicationRunning and ActiveToolIndex, which the
// tip wait also asks from the drawing thread.

#include <QString>

#include <cstdint>
#include <functional>

struct TCVBrushSettings;

class TCVPaintCoreShell {
public:
    virtual ~TCVPaintCoreShell() = default;
    // The application state is "running" (not starting, not closing).
    virtual bool ApplicationRunning() const = 0;
    virtual bool ToolOperationBusy() const = 0;
    virtual void SetToolOperationBusy(bool busy) = 0;
    // Index of the active tool (the brush tool is 0), -1 without one.
    virtual int32_t ActiveToolIndex() const = 0;
    // A message dialog: kind 0 is a warning with Yes and No, kind 1 an error
    // with OK; the text is already translated. Returns the dialog result.
    virtual int32_t ShowMessage(int32_t kind, const QString& text) = 0;
    // The brush library's current brush; false when it has none.
    virtual bool LibraryBrushSettings(TCVBrushSettings& settings) = 0;
    // Adds a menu command of the keyboard-shortcut manager.
    virtual void RegisterCustomCommand(int32_t id, const QString& caption, std::function<void()> handler) = 0;
};

TCVPaintCoreShell* PaintCoreShell();
void SetPaintCoreShell(TCVPaintCoreShell* shell);
