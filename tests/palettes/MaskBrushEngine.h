#pragma once

// The paint-core category and method with settable capability masks, and a
// tool host whose playback and busy states a test sets.

#include "support/MaskPaintCore.h"
#include "tools/ToolHost.h"

struct TFakeToolHost : public TCVToolHost
{
    TCVDocumentWindow* ActiveDocumentForm() override { return nullptr; }
    bool IsReadyForUserAction() override { return true; }
    bool PlaybackActive() override { return Playback; }
    bool ToolBusy() override { return Busy; }
    void SetToolBusy(bool value) override { Busy = value; }
    bool ToolDragging() override { return false; }
    void SetToolDragging(bool) override {}
    TFGEMemoryManager* MemoryManager() override { return nullptr; }
    bool Playback = false;
    bool Busy = false;
};

