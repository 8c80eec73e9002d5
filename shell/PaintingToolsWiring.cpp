/*
 * Plugs the eraser, stamp, dropper and perspective-grid tools into the shell.
 * InstallPaintingToolsWiring registers the tools, then fills hooks in shared objects such as
 * PerspectiveGridLink and ShellSeams, through which other code reaches the document windows, the
 * palettes and the brush engine. The hooks look up the global managers when they run, not when
 * they are installed. ShellSeams.Presets.LoadBrushes must hold its real loader before the
 * installation, because that loader is wrapped here.
 */
#include "shell/PaintingToolsWiring.h"

#include "foundation/ui/MessageDialogs.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "presets/BrushLib.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/DropperTool.h"
#include "tools/EraserTool.h"
#include "tools/VanishingGridTool.h"
#include "tools/StampTool.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"

namespace {

// The cast gives null both for a null window and for a window that is not a TPaintForm, so one
// test in each hook covers both cases.
TPaintForm* FormOf(TCVDocumentWindow* window) { return dynamic_cast<TPaintForm*>(window); }

// The own brush of the eraser or the stamp tool while it is the active tool.
const TCVBrushSettings* ActiveToolBrushSettings()
{
    if (ToolManager == nullptr)
        return nullptr;
    const int32_t index = ToolManager->ActiveIndex();
    // Only these two tools supply a brush here; for any other active tool the answer is null, even
    // if it has the TCVOwnBrushTool base.
    if (index != tiEraser && index != tiStamp)
        return nullptr;
    auto* tool = dynamic_cast<TCVOwnBrushTool*>(ToolManager->ActiveTool());
    return tool != nullptr ? &tool->OwnSettings() : nullptr;
}

void ConnectBrushLibrary()
{
    if (BrushLibrary != nullptr)
        BrushLibrary->ActiveToolBrushSettings = ActiveToolBrushSettings;
    // The library is made with the process's managers; its start-up load
    // hands it the hook.
    TShellPresetSeams& presets = ShellSeams.Presets;
    // The init-capture copies the present loader before the assignment replaces it; calling
    // LoadBrushes by name inside the lambda would recurse without end. A later plain assignment to
    // LoadBrushes would drop this step.
    presets.LoadBrushes = [load = presets.LoadBrushes] {
        if (BrushLibrary != nullptr)
            BrushLibrary->ActiveToolBrushSettings = ActiveToolBrushSettings;
        // An empty std::function throws when called, hence the test.
        if (load)
            load();
    };
}

void ConnectPerspectiveGrid()
{
    TCVPerspectiveGridLink& grid = PerspectiveGridLink;
    grid.IsPerspectiveGridVisible = [](TCVDocumentWindow* window) {
        return FormOf(window) != nullptr && IsPerspectiveGridVisible(FormOf(window));
    };
    grid.SetPerspectiveGridEditing = [](TCVDocumentWindow* window, bool on) {
        if (TPaintForm* form = FormOf(window))
            SetPerspectiveGridEditing(form, on);
    };
    grid.GetVanishingPoint1 = [](TCVDocumentWindow* window) {
        return FormOf(window) != nullptr ? GetVanishingPoint1(FormOf(window)) : QPoint();
    };
    grid.GetVanishingPoint2 = [](TCVDocumentWindow* window) {
        return FormOf(window) != nullptr ? GetVanishingPoint2(FormOf(window)) : QPoint();
    };
    grid.SetVanishingPoint1 = [](TCVDocumentWindow* window, const QPoint& point) {
        if (TPaintForm* form = FormOf(window))
            SetVanishingPoint1(form, point);
    };
    grid.SetVanishingPoint2 = [](TCVDocumentWindow* window, const QPoint& point) {
        if (TPaintForm* form = FormOf(window))
            SetVanishingPoint2(form, point);
    };
    // Mode 0 only repaints. The vanishing point setters do not repaint, so a moved point needs
    // this call to show.
    grid.RefreshDocumentView = [](TCVDocumentWindow* window) {
        if (TPaintForm* form = FormOf(window))
            RefreshDocumentView(form, 0);
    };
}

} // namespace

void InstallPaintingToolsWiring()
{
    RegisterEraserTool();
    RegisterStampTool();
    RegisterDropperTool();
    RegisterPerspectiveGridTool();
    ConnectBrushLibrary();
    ConnectPerspectiveGrid();

    ShowStampToolMessage = [](const QString& text) { MessageDlg(text, mtCustom, Btn(mbOK)); };
    ToolPropertiesLink.SyncToolPropertiesPalette = [] { SeamRun(ShellSeams.Palettes.SyncToolPropertiesPalette); };
    // SetEraserSize, SetStampSize and ShowDropperColor: ToolPropertiesWiring.

    // The colour under a point for the info palette: red, green and blue
    // of the composite.
    ShellSeams.Tools.PickCompositeColor = [](TPaintForm* window, int32_t x, int32_t y, uint8_t& red, uint8_t& green,
                                             uint8_t& blue) {
        uint32_t colour = 0;
        // The colour is packed blue low: 0x00FF8040 gives red 255, green 128, blue 64. The three
        // outputs are written even when the read fails, so callers must go by the result.
        const bool read = PickCompositeColor(window, x, y, colour);
        blue = uint8_t(colour);
        green = uint8_t(colour >> 8);
        red = uint8_t(colour >> 16);
        return read;
    };

    // The File menu's clone sources: the brush engine's clone source window.
    ShellSeams.MenuState.CloneSourceForm = []() -> TPaintForm* {
        // The clone source is held as a document id, so the window is searched for anew on each
        // call.
        return PaintCore != nullptr ? FindDocumentFormById(PaintCore->GetClone()->GetSourceForm()) : nullptr;
    };
    ShellSeams.MenuState.SetCloneSourceForm = [](TPaintForm* window) {
        // A null window leaves the present source in place; this hook cannot clear it.
        if (PaintCore != nullptr && window != nullptr)
            PaintCore->GetClone()->SetSourceId(GetDocumentId(window));
    };
}
