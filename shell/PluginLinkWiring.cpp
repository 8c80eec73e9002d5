#include "shell/PluginLinkWiring.h"

#include "CVControls/CVLayerPaletteTables.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetServices.h"

namespace {

// The library of a plug-in preset kind (1 paper, 2 captured tip, 3 image
// stamp, 4 gradient, 5 custom shape); nullptr for any other kind.
const TCVGenericPresetLibrary* PresetLibraryOfKind(int32_t kind)
{
    switch (kind) {
    case 1: return PaperLibrary;
    case 2: return CapturedLibrary;
    case 3: return ImageStampLibrary;
    case 4: return GradientLibrary;
    case 5: return CustomShapeLibrary;
    default: return nullptr;
    }
}

} // namespace

void InstallPluginLinkWiring()
{
    // The layer block speaks in the layer palette's blend-mode list indexes.
    PluginServices.BlendModeToListIndex = [](uint8_t mode) {
        return BlendModeToListIndex(static_cast<TFGEBlendMode>(mode));
    };
    PluginServices.ListIndexToBlendMode = [](int32_t index) { return uint8_t(ListIndexToBlendMode(index)); };

    // The colour selector works on the colour manager's working colour
    // (0x00RRGGBB: blue in the low byte, as the colour is stored) and caption.
    PluginServices.GetSelectorColor = []() -> uint32_t {
        if (ColorManager == nullptr)
            return 0;
        const TRGBTriple& c = ColorManager->SelectionColor;
        return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    };
    PluginServices.SetSelectorColor = [](uint32_t colour) {
        if (ColorManager != nullptr)
            ColorManager->SelectionColor = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    };
    PluginServices.GetSelectorCaption = [] {
        return ColorManager != nullptr ? ColorManager->SelectionCaption : QString();
    };

    // The preset block's item count.
    PluginServices.PresetCount = [](int32_t kind) {
        const TCVGenericPresetLibrary* library = PresetLibraryOfKind(kind);
        return library != nullptr ? library->GetCount() : 0;
    };

    // The colour manager finds the colour-selector plug-in by kind and name.
    PresetServices.PluginIndexOfKindName = [](const QString& name, uint8_t kind) {
        return PluginManager != nullptr ? PluginManager->Plugins().IndexOfKindName(name, kind) : -1;
    };
}
