/*
 * Registers the three selection tools and fills the hooks that tie them to the shell and to event
 * replay. While a shape is dragged its size goes to the info palette, and a lock request goes to
 * the main interface. Replayed option records are copied into the matching tool's playback
 * options. The palette and the tools are looked up on each call, and one that is not there makes
 * the call do nothing.
 */
#include "shell/SelectionToolWiring.h"

#include "history/EventLassoSelectionToolEvent.h"
#include "history/EventMagicWandSelectionToolEvent.h"
#include "history/EventShapeSelectionToolEvent.h"
#include "history/ToolEventServices.h"
#include "palettes/InfoPaletteFrameUnit.h"
#include "shell/ViewMoveToolWiring.h"
#include "tools/LassoSelectionTool.h"
#include "tools/MagicWandSelectionTool.h"
#include "tools/ShapeSelectionTool.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

void InstallSelectionToolWiring()
{
    RegisterShapeSelectionTool();
    RegisterLassoSelectionTool();
    RegisterMagicWandSelectionTool();

    // The polygon lasso locks everything, the palettes included.
    ToolShellLink.SetUserInterfaceLocked = [](bool locked) { LockMainInterface(locked, {}); };
    // The info palette shows the size of the shape being dragged (the crop
    // tool's band too).
    ToolShellLink.ShowSelectionSize = [](int32_t width, int32_t height, bool shown) {
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ShowSelectionSize(width, height, shown);
    };
    // ValidateSelection: the selection palette's wiring.

    ToolEventServices.ReplayShapeSelectionToolOptions = [](const TCVShapeSelectionToolEvent& options) {
        // The tool id and the class must belong together, here and in the two hooks below. Without
        // a matching tool the record's options are dropped.
        if (auto* tool = ToolOfClass<TCVShapeSelectionTool>(tiShapeSelection))
            tool->PlaybackOptions().CaptureToolOptions(options);
    };
    ToolEventServices.ReplayLassoSelectionToolOptions = [](const TCVLassoSelectionToolEvent& options) {
        if (auto* tool = ToolOfClass<TCVLassoSelectionTool>(tiLasso))
            tool->PlaybackOptions().CaptureToolOptions(options);
    };
    ToolEventServices.ReplayMagicWandSelectionToolOptions = [](const TCVMagicWandSelectionToolEvent& options) {
        if (auto* tool = ToolOfClass<TCVMagicWandSelectionTool>(tiMagicWand))
            tool->PlaybackOptions().CaptureToolOptions(options);
    };
}
