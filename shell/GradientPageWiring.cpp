/*
 * Passes the gradient kind's glyph on to the options bar, whose frame is looked up at each call
 * and may be absent.
 */
#include "shell/GradientPageWiring.h"

#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"

void InstallGradientPageWiring()
{
    BrushPaletteHooks.SetGradientKindButton = [](int32_t glyph) {
        if (ToolPropertiesPaletteFrame != nullptr)
            ToolPropertiesPaletteFrame->SetGradientKindButton(glyph);
    };
}
