#include "shell/CrossLinkWiring.h"

#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVSpinEditEx.h" // before the paper picker, whose header needs it
#include "CVControls/CVPaperSelectorBtn.h"
#include "engine/FGE_TileTypes.h"
#include "history/DocumentEventServices.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "paintcore/PaintCore.h"
#include "presets/BrushLib.h"
#include "presets/ColorManager.h"
#include "shell/DebugLib.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/EditCommands.h"
#include "shell/MenuShortcutManager.h"
#include "tools/BrushTool.h"
#include "tools/ToolManager.h"
#include "tools/Tablet.h"
#include "tools/ToolShellLink.h"
#include "tools/ZoomTool.h"

void InstallCrossLinkWiring()
{
    // Event playback: a restored configuration and the end of playback make
    // the brush engine rebuild the tip; after playback the library's current
    // brush goes back to the brush engine.
    EventServices.RebuildBrush = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->RebuildBrush();
    };
    EventPlaybackServices.ApplyLibraryBrush = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->ApplyBrush(0);
    };

    // The brush tool's reset restores the selected variant through the
    // brushes palette.
    BrushToolShellLink.RestoreBrushVariant = [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->MenuRestoreBrushVariantClick();
    };

    // The zoom tool steps along the navigator's zoom table (down when zooming
    // out); without the navigator the scale stays.
    ToolShellLink.GetZoomStep = [](float scale, bool up) {
        return PreviewPaletteFrame != nullptr ? PreviewPaletteFrame->GetZoomStep(!up) : scale;
    };
    ZoomToolResizesWindow = [] {
        const TCVZoomTool* tool = ToolOfClass<TCVZoomTool>(tiZoom);
        return tool != nullptr && tool->ResizeWindow();
    };

    // The text tool remembers the shortcut state before it switches the
    // shortcuts off, and restores it; without the manager they count as on.
    ToolShellLink.ShortcutsEnabled = [] {
        return MenuShortcutManager == nullptr || MenuShortcutManager->ShortcutsEnabled();
    };

    // A replayed layer task that does not fit the document goes to the skip
    // log of the document events.
    LayerPaletteServices.ReportSkippedReplay = [](const QString& message) { LogSkippedEventRecord(message); };

    // The system report names the tablet the tablet component found.
    // The engine's count of open tile locks.
    ReportSources.TileReferenceCount = []() -> int64_t { return TileLockCount.load(std::memory_order_relaxed); };
    ReportSources.Tablet = [](QString& name, QString& id) {
        if (WinTabTablet == nullptr || !WinTabTablet->TabletPresent())
            return false;
        name = WinTabTablet->DeviceName();
        id = WinTabTablet->WintabID();
        return true;
    };

    // The brushes and colour palettes: the colour palette takes the clone-
    // colour mode from the brush record the brushes palette shows (and after
    // Clone Image), writes the mode back into the record and shows or hides
    // the brushes palette's clone-settings button; the gradient picker
    // repaints with new colours; the tools palette's paper picker follows the
    // brush's grain group.
    BrushPaletteHooks.UpdateColors = [] {
        if (ColorPaletteFrame != nullptr)
            ColorPaletteFrame->UpdateColors();
    };
    EditCommandServices.UpdateColorPalette = BrushPaletteHooks.UpdateColors;
    ColorPaletteHooks.CurrentBrushCloneColor = [] {
        const TCVBrushSettings* brush = BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
        return brush != nullptr ? brush->CloneColor != 0
                                : ColorManager != nullptr && ColorManager->CloneColorMode();
    };
    ColorPaletteHooks.SetCurrentBrushCloneColor = [](bool on) {
        if (TCVBrushSettings* brush = BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr)
            brush->CloneColor = on ? 1 : 0;
    };
    // The current paint-core method's mask of setting groups.
    ColorPaletteHooks.CurrentMethodMask = []() -> uint32_t {
        return PaintCore != nullptr && PaintCore->Method != nullptr ? PaintCore->Method->GetCapabilities(0) : 0u;
    };
    // The brushes palette adds the current method's clone-settings bit itself.
    ColorPaletteHooks.ShowCloneSettingsButton = [](bool visible) {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->ShowCloneSettingsButton(visible);
    };
    ColorPaletteHooks.RepaintBrushGradientPicker = [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->GradientSelector->update();
    };
    BrushPaletteHooks.SetToolPaperPickerEnabled = [](bool enabled) {
        if (ToolPaletteFrame != nullptr)
            ToolPaletteFrame->PaperSelector()->setEnabled(enabled);
    };
}
