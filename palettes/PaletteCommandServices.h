#pragma once

// What the palettes that change a document (layers, saved selections) need
// of the shell for their commands: the session's flags, the main window's
// command bracket and error dialog, the wait cursor, and the document
// window's modified bits, view and palette refreshes. Each hook stays empty
// (a neutral answer, a call that does nothing) until the shell sets it.

#include <cstdint>
#include <functional>

class TCVDocumentWindowAccess;

struct TPaletteCommandServices {
    // A tool operation is in progress (the session's busy flag).
    std::function<bool()> SessionBusy;
    // Recorded events are being played back.
    std::function<bool()> PlayingEvents;
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    std::function<void()> ShowCommandError;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    std::function<void(TCVDocumentWindowAccess*, uint8_t bits)> MarkModified;
    // Mode 0 repaint, 1 recompute and repaint.
    std::function<void(TCVDocumentWindowAccess*, int32_t mode)> RefreshView;
    std::function<void(TCVDocumentWindowAccess*, uint8_t flags, uint8_t detail)> UpdatePalettes;
};

// Runs the command inside the command bracket when ready() allows it; an
// exception goes to the command error dialog and the bracket always closes.
void RunPaletteCommand(const TPaletteCommandServices& services, const std::function<bool()>& ready,
                       const std::function<void()>& command);

// The wait cursor for one scope.
class TPaletteWaitCursor {
public:
    explicit TPaletteWaitCursor(const TPaletteCommandServices& services);
    ~TPaletteWaitCursor();
    TPaletteWaitCursor(const TPaletteWaitCursor&) = delete;
    TPaletteWaitCursor& operator=(const TPaletteWaitCursor&) = delete;

private:
    const TPaletteCommandServices& m_Services;
};
