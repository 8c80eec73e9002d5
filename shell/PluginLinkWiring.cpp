#include "shell/PluginLinkWiring.h"

#include "files/plugins/PluginFaultGuard.h"

#include "CVControls/CVLayerPaletteTables.h"
#include "files/CVDDocument.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginInterface.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetServices.h"

#include <cstddef>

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

// The routine in a slot of the table a plug-in registered for document
// data; nullptr while no plug-in has one.
CVPluginRoutine DataTableRoutine(int32_t slot)
{
    if (PluginManager == nullptr)
        return nullptr;
    return CVPluginBlockOperation(PluginManager->BlockHolder().Find(CV_PLUGIN_DATA_TABLE), slot);
}

} // namespace

void InstallPluginLinkWiring()
{
    // Plug-in data kept with documents goes through the table a plug-in
    // registers; a routine that fails, faults or is missing counts as no data.
    CVDPluginDataTable.Present = [] {
        return DataTableRoutine(CV_PLUGIN_DATA_HAS) != nullptr && DataTableRoutine(CV_PLUGIN_DATA_SET) != nullptr
               && DataTableRoutine(CV_PLUGIN_DATA_GET) != nullptr;
    };
    CVDPluginDataTable.HasData = [](int32_t documentId) {
        auto routine = reinterpret_cast<CVPluginDataHasFunc>(DataTableRoutine(CV_PLUGIN_DATA_HAS));
        return routine == nullptr ? 0
                                  : GuardedPluginCall("Plugin_DataTable_HasData", int32_t(0), [&] {
                                        return CallGuardedPluginRoutine([&] { return routine(documentId); });
                                    });
    };
    CVDPluginDataTable.GetData = [](int32_t documentId, uint8_t* buffer, uint32_t& size) {
        auto routine = reinterpret_cast<CVPluginDataGetFunc>(DataTableRoutine(CV_PLUGIN_DATA_GET));
        if (routine == nullptr)
            return int32_t(-1);
        return GuardedPluginCall("Plugin_DataTable_GetData", int32_t(-1), [&] {
            return CallGuardedPluginRoutine([&] { return routine(documentId, buffer, &size); });
        });
    };
    CVDPluginDataTable.SetData = [](int32_t documentId, const uint8_t* buffer, uint32_t size) {
        auto routine = reinterpret_cast<CVPluginDataSetFunc>(DataTableRoutine(CV_PLUGIN_DATA_SET));
        return routine == nullptr ? int32_t(-1)
                                  : GuardedPluginCall("Plugin_DataTable_SetData", int32_t(-1), [&] {
                                        return CallGuardedPluginRoutine(
                                            [&] { return routine(documentId, buffer, size); });
                                    });
    };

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

    // The preset block's active item: its name, its place and the library's
    // data for it, in the records plug-ins read (valid until the next call).
    PluginServices.ActivePreset = [](int32_t kind, TCVPluginPresetItem& item) {
        const TCVGenericPresetLibrary* library = PresetLibraryOfKind(kind);
        const TCVPresetItem* active = library != nullptr ? library->GetActiveItemRecord() : nullptr;
        if (active == nullptr)
            return false;
        item.Name = active->Name;
        item.Index = library->GetActiveIndex();
        thread_local CVPluginPresetPixels pixels;
        thread_local CVPluginPresetSheet sheet;
        thread_local const void* points = nullptr;
        switch (kind) {
        case 1: {
            const TCVPresetPixelBuffer& paper = PaperLibrary->GetPaperBuffer();
            pixels = {paper.Pixels.empty() ? nullptr : paper.Pixels.data(), paper.Width, paper.Height};
            item.Data = &pixels;
            item.Size = sizeof(pixels);
            break;
        }
        case 2: {
            const TCVTipBuffer& tip = CapturedLibrary->GetTipBuffer();
            pixels = {tip.Pixels, tip.Width, tip.Height};
            item.Data = &pixels;
            item.Size = sizeof(pixels);
            break;
        }
        case 3: {
            const TCVStampSheet& stamp = ImageStampLibrary->GetSheetBuffer();
            sheet = {stamp.Pixels.empty() ? nullptr : stamp.Pixels.data(), stamp.Width, stamp.Height,
                     stamp.FrameWidth, stamp.FrameHeight, stamp.FrameCount, 0};
            item.Data = &sheet;
            item.Size = sizeof(sheet);
            break;
        }
        case 4: {
            // The host's own segment list has the plug-ins' record layout.
            static_assert(sizeof(TCVGradientSegment) == sizeof(CVPluginGradientSegment));
            static_assert(offsetof(TCVGradientSegment, LeftColor) == offsetof(CVPluginGradientSegment, LeftColor));
            static_assert(offsetof(TCVGradientSegment, Blend) == offsetof(CVPluginGradientSegment, Blend));
            static_assert(offsetof(TCVGradientSegment, Next) == offsetof(CVPluginGradientSegment, Next));
            const auto* gradient = static_cast<const TCVGradientItem*>(active);
            item.Data = gradient->FirstSegment;
            item.Size = gradient->FirstSegment != nullptr ? int64_t(sizeof(CVPluginGradientSegment)) : 0;
            break;
        }
        case 5: {
            const auto* shape = static_cast<const TCVCustomShapeItem*>(active);
            points = shape->Points.empty() ? nullptr : shape->Points.data();
            item.Data = &points;
            item.Size = int64_t(shape->Points.size() * sizeof(TCVShapePoint));
            break;
        }
        default: return false;
        }
        return true;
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
