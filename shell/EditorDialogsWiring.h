#pragma once

// Wires the brush variant editor, the preset manager and the preferences
// dialog to the main window and the palettes.

#include <cstdint>
#include <functional>

// The palettes' preset commands the preset manager runs (kind 1..7 as the
// manager counts them; index: the kind's selected item; category: the shown
// brush category). Empty until the palettes that own those commands provide
// them; an empty entry does nothing. The colour set's load and save are
// wired to the colour-set palette already.
struct TPresetPaletteCommandSeams
{
    std::function<void(int32_t kind)> Import;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Rename;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Delete;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Export;
    std::function<void(int32_t category)> RenameBrushCategory;
    std::function<void(int32_t category)> DeleteBrushCategory;
    // Whether the tool options palette exists (false until it does).
    std::function<bool()> ToolOptionsPaletteExists;
};

extern TPresetPaletteCommandSeams PresetPaletteCommandSeams;

void InstallEditorDialogsWiring();
