/*
 * Holds the one installed host and forwards the tools' questions to it, with a fixed answer for
 * each while none is installed.
 */
#include "tools/ToolHost.h"

// Kept apart from the engine headers, whose ClampByte clashes with this one's.
#include "foundation/CVUtilsLib.h"

namespace {
// Borrowed: SetToolHost replaces the pointer without freeing the former host, so the installer
// must keep the host alive while it is installed.
TCVToolHost* Host = nullptr;
}

TCVToolHost* GetToolHost() { return Host; }
void SetToolHost(TCVToolHost* host) { Host = host; }

TCVDocumentWindow* GetActiveDocumentWindow() { return Host ? Host->ActiveDocumentForm() : nullptr; }
bool HostReadyForUserAction() { return Host ? Host->IsReadyForUserAction() : true; }
bool IsPlaybackActive() { return Host && Host->PlaybackActive(); }
bool IsToolBusy() { return Host && Host->ToolBusy(); }
uint8_t CurrentModifierKeys() { return GetModifierKeys(); }

void SetToolBusyAndDragging(bool value)
{
    if (TCVToolHost* host = GetToolHost()) {
        host->SetToolBusy(value);
        host->SetToolDragging(value);
    }
}
