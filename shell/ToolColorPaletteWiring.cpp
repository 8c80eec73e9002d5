/*
 * Puts the tools and colour palettes into the palette manager and answers their questions about
 * the session. InstallToolColorPaletteHooks extends the manager's hooks and keeps what was
 * installed before; InstallToolColorPaletteWiring fills the palettes' own global hooks. The
 * entries look at the session and the palette frame when they are called, so either may be absent
 * at installation.
 */
#include "shell/ToolColorPaletteWiring.h"

#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

namespace {

bool PointerActionRuns()
{
    return SessionManager != nullptr && SessionManager->PointerDragBusy();
}

// False while a tool's pointer action runs or the program is closing.
bool PaletteAllowEdit()
{
    // Without a session manager both tests pass and editing is allowed.
    return !PointerActionRuns() && (SessionManager == nullptr || SessionManager->ApplicationState() != asClosing);
}

} // namespace

void InstallToolColorPaletteHooks(TCVPaletteManagerHooks& hooks)
{
    // Copied before the hook is replaced, as the new one calls it. A second installation on the
    // same hooks would therefore register both frames twice.
    auto previous = hooks.CreatePaletteFrames;
    hooks.CreatePaletteFrames = [previous](TCVPaletteManager& manager) {
        if (previous)
            previous(manager);
        // The tools palette before the colour palette, which writes into its
        // swatches.
        manager.RegisterFrame(new TToolPaletteFrame());
        manager.RegisterFrame(new TColorPaletteFrame());
    };
    auto previousLayout = hooks.UpdateToolPaletteLayout;
    hooks.UpdateToolPaletteLayout = [previousLayout](bool docked, TCVCustomPaletteFrame* frame) {
        if (auto* tools = dynamic_cast<TToolPaletteFrame*>(frame))
            tools->SetDockedLayout(docked);
        else if (previousLayout)
            previousLayout(docked, frame);
    };
}

void InstallToolColorPaletteWiring()
{
    ToolPaletteHooks.AllowEdit = [] { return PaletteAllowEdit(); };
    ColorPaletteHooks.AllowEdit = [] { return PaletteAllowEdit(); };
    ColorPaletteHooks.PointerActionRunning = [] { return PointerActionRuns(); };
    ColorPaletteHooks.ShowColorValues = [](uint8_t red, uint8_t green, uint8_t blue, bool shown) {
        SeamRun(ShellSeams.Palettes.InfoShowColorValues, red, green, blue, shown);
    };
    // Replaces the entry without keeping an earlier one. InstallToolPropertiesWiring wraps this
    // entry, so it has to run after this function or its part is lost.
    ShellSeams.Palettes.SyncToolPalettes = [] {
        if (ToolPaletteFrame != nullptr)
            ToolPaletteFrame->SyncToolButton();
    };
}
