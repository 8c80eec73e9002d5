#include "shell/BrushPaletteWiring.h"

#include "dialogs/SetCloneModeFormUnit.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "shell/BrushLibraryWiring.h"
#include "shell/SessionManager.h"

void InstallBrushPaletteWiring()
{
    BrushPaletteHooks.ApplicationClosing = [] {
        return SessionManager != nullptr && SessionManager->ApplicationState() == asClosing;
    };
    BrushPaletteHooks.ImageList = [](const QString& name) -> const TCVPresetImageList* {
        if (name == QLatin1String("BrushTypePreviewList"))
            return &BrushTypePreviewList();
        if (name == QLatin1String("BrushVariantPreviewList"))
            return &BrushVariantPreviewList();
        return nullptr;
    };
    BrushPaletteHooks.EditCloneModes = EditCloneModes;
}
