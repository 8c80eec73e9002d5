#include "shell/BrushPaletteWiring.h"

#include "dialogs/SetCloneModeFormUnit.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "shell/PreviewListWiring.h"
#include "tools/BrushTool.h"
#include "shell/SessionManager.h"

void InstallBrushPaletteWiring()
{
    BrushPaletteHooks.ApplicationClosing = [] {
        return SessionManager != nullptr && SessionManager->ApplicationState() == asClosing;
    };
    BrushPaletteHooks.ImageList = MainFormImageList;
    BrushPaletteHooks.EditCloneModes = EditCloneModes;
    // The brush tool's size drag sets the size through the palette, which
    // writes the record and updates its rows.
    BrushToolShellLink.SetBrushSize = [](int32_t size, bool refresh) {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->SetBrushSize(size, refresh);
    };
}
