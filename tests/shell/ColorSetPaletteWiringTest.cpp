/*
 * Builds palettes through a local manager to check how the colour set palette's hooks join
 * callbacks that are already set, and which picker style the colour dialog gets. The earlier frame
 * and the new one must come out in that order, and freeing them must clear the global frame
 * pointer and still run the earlier callback. The dialog part works through globals, which are put
 * back or emptied at the end.
 */
#include "CVControls/CVColorPicker.h"
#include "dialogs/ColorSelectorFormUnit.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/ColorSetPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/PresetServices.h"
#include "shell/ColorSetPaletteWiring.h"

#include <gtest/gtest.h>

TEST(ColorSetPaletteWiring, TheColourSetPaletteFollowsTheEarlierFramesAndIsForgotten)
{
    TCVPaletteManager manager;
    TCVPaletteManagerHooks& hooks = manager.Hooks;
    QStringList calls;
    hooks.CreatePaletteFrames = [&](TCVPaletteManager& m) {
        auto* frame = new TCVPaletteFrame;
        frame->SetPaletteID(PaletteIdColor);
        auto* picker = new TCVColorPicker(frame);
        picker->SetStyle(psBox);
        frame->AfterConstruction();
        m.RegisterFrame(frame);
        calls << QStringLiteral("earlier");
    };
    hooks.ClearFrameReferences = [&] { calls << QStringLiteral("cleared"); };
    // Comes after the two assignments above, which would otherwise overwrite what it installs.
    InstallColorSetPaletteHooks(hooks);
    manager.CreatePalettes(false);
    ASSERT_EQ(manager.FrameCount(), 2);
    EXPECT_EQ(manager.GetFrame(1)->PaletteID(), PaletteIdColorSet);
    EXPECT_EQ(ColorSetPaletteFrame, manager.GetFrame(1));
    EXPECT_EQ(calls, QStringList {"earlier"});

    // The colour dialog takes the colour palette's picker style.
    InstallColorSetPaletteWiring();
    EXPECT_TRUE(bool(PresetServices.ShowColorDialog));
    TCVPaletteManager* saved = PaletteManager;
    PaletteManager = &manager;
    EXPECT_EQ(ColorSelectorFormHooks.PickerStyle(), psBox);
    // With no palette manager, the style falls back to psTriangle.
    PaletteManager = nullptr;
    EXPECT_EQ(ColorSelectorFormHooks.PickerStyle(), psTriangle);
    PaletteManager = saved;

    manager.SaveAndFreePalettes(false);
    EXPECT_EQ(ColorSetPaletteFrame, nullptr);
    EXPECT_EQ(calls, (QStringList {"earlier", "cleared"}));
    PresetServices.ShowColorDialog = nullptr;
    ColorSelectorFormHooks = {};
    ColorSetPaletteHooks = {};
}
