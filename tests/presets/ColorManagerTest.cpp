/*
 * Checks the manager of the foreground and background colour, which keeps each colour as a byte
 * triple together with its HSV and HSL forms and reports changes through events. Dialog, plug-in
 * lookup and busy state reach it through the callbacks in the global PresetServices, which the
 * fixture swaps out around each of its tests. Three byte orders meet here: an engine colour has
 * red in its high byte, a TColor has red in its low byte, and a triple lists blue, green, red.
 */
#include "presets/ColorManager.h"

#include "presets/PresetServices.h"

#include <gtest/gtest.h>

namespace {

bool SameTriple(const TRGBTriple& a, const TRGBTriple& b)
{
    return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
}

class ColorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = PresetServices;
        // With the callbacks emptied, a test works with just those it sets itself.
        PresetServices = {};
    }
    // The callbacks set by the tests capture local variables by reference, so they must not stay
    // in the global after a test has ended.
    void TearDown() override { PresetServices = m_Saved; }

private:
    TCVPresetServices m_Saved;
};

TEST_F(ColorManagerTest, SettersKeepTheDerivedFormsAndIgnoreReentry)
{
    TCVColorManager colours;
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0, 0, 0}));
    EXPECT_TRUE(SameTriple(colours.Background(), {255, 255, 255}));

    std::vector<uint8_t> changedSlots;
    colours.OnColorChange = [&](TCVColorManager* sender, uint8_t slot) {
        changedSlots.push_back(slot);
        // If this call took effect and raised the event again, the handler would call itself
        // without end.
        sender->SetForegroundColor(TEngineColor(0x123456));  // ignored while the event runs
    };
    colours.SetForegroundColor(TEngineColor(0xFFFF8000));
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0x00, 0x80, 0xFF}));  // low 24 bits, red high
    // For red 255, green 128, blue 0 the hue is 60 x 128 / 255 = 30.1 and the lightness is half of
    // the maximum, 0.5.
    EXPECT_NEAR(colours.ForegroundHSV().C[0], 30.1f, 0.1f);
    EXPECT_NEAR(colours.ForegroundHSL().C[2], 0.5f, 0.001f);
    colours.SetActiveSlot(csBackground);
    colours.SetActiveColor(TEngineColor(0x0000FF));
    EXPECT_TRUE(SameTriple(colours.Background(), {0xFF, 0, 0}));
    // One entry for each outer call; the nested calls inside the handler added none.
    EXPECT_EQ(changedSlots, (std::vector<uint8_t> {csForeground, csBackground}));

    const TCVColorComponents hsl {{120.0f, 1.0f, 0.25f}};
    colours.SetForegroundComponents(hsl);
    EXPECT_EQ(colours.ForegroundHSL(), hsl);  // kept as given, not recomputed
    // Lightness 0.25 at full saturation gives a green of 0.5, or 127.5 of 255, which is cut to
    // 127. Computing HSL back from 127 would give about 0.249, hence the given components are
    // kept.
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0, 127, 0}));
}

TEST_F(ColorManagerTest, WithNotificationsOffChangesAreSilent)
{
    TCVColorManager colours;
    int events = 0;
    colours.OnColorChange = [&](TCVColorManager*, uint8_t) { ++events; };
    colours.OnSwap = [&](TCVColorManager*) { ++events; };
    // Only the events are switched off. The colours still change, as the last check shows: the new
    // background arrives in the foreground through the swap.
    colours.NotifyEnabled = false;
    colours.SetBackgroundColor(TEngineColor(0x102030));
    colours.SwapColors();
    colours.NotifyEnabled = true;
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0x30, 0x20, 0x10}));
}

TEST_F(ColorManagerTest, SwappingTwiceRestoresEverythingExactly)
{
    TCVColorManager colours;
    // These components do not survive rounding to bytes, so the exact comparison below passes only
    // if a swap moves the stored forms along.
    colours.SetForegroundComponents({{33.3f, 0.7f, 0.41f}});
    colours.SetBackgroundColor(TEngineColor(0x4080C0));
    const auto fg = colours.Foreground();
    const auto fgHSL = colours.ForegroundHSL();
    const auto bgHSV = colours.BackgroundHSV();
    colours.SwapColors();
    EXPECT_EQ(colours.BackgroundHSL(), fgHSL);
    colours.SwapColors();
    EXPECT_TRUE(SameTriple(colours.Foreground(), fg));
    EXPECT_EQ(colours.ForegroundHSL(), fgHSL);
    EXPECT_EQ(colours.BackgroundHSV(), bgHSV);
}

TEST_F(ColorManagerTest, SelectColorGoesThroughTheDialogInTheClassLibraryPacking)
{
    TCVColorManager colours;
    TColor shown {};
    bool addSwatch = false;
    PresetServices.ShowColorDialog = [&](const QString&, bool showAdd, TColor& value) {
        shown = value;
        addSwatch = showAdd;
        value = TColor(0x0000FF);  // pure red, red low
        return true;
    };
    // A plug-in name that names no plug-in falls back to the dialog.
    PresetServices.PluginIndexOfKindName = [](const QString&, uint8_t) { return -1; };
    TRGBTriple colour {0x10, 0x20, 0x30};  // blue, green, red
    ASSERT_TRUE(colours.SelectColor("Farbe", colour, 0));
    // Red 0x30 moves to the low byte and blue 0x10 to the high byte, which gives 0x102030.
    EXPECT_EQ(static_cast<int32_t>(shown), 0x102030);
    EXPECT_FALSE(addSwatch);
    EXPECT_TRUE(SameTriple(colour, {0, 0, 255}));

    // Picking the active colour opens the same dialog with the swatch option shown, which
    // SelectColor left off.
    colours.PickActiveColor("Farbe");
    EXPECT_TRUE(addSwatch);
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0, 0, 255}));

    // A dialog that returns false stands for cancelling, and the caller's colour must stay as it
    // was.
    PresetServices.ShowColorDialog = [](const QString&, bool, TColor&) { return false; };
    TRGBTriple kept {1, 2, 3};
    EXPECT_FALSE(colours.SelectColor("Farbe", kept, 0));
    EXPECT_TRUE(SameTriple(kept, {1, 2, 3}));
}

TEST_F(ColorManagerTest, TheSwapCommandWaitsForTheUser)
{
    TCVColorManager colours;
    bool ready = false, busy = false;
    // Captured by reference, so changing the two variables below changes the answers without
    // setting the callbacks again.
    PresetServices.IsReadyForUserAction = [&] { return ready; };
    PresetServices.IsBusy = [&] { return busy; };
    colours.SwapColorsCommand();
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0, 0, 0}));
    // Ready but busy still blocks the swap; both conditions have to be right.
    ready = busy = true;
    colours.SwapColorsCommand();
    EXPECT_TRUE(SameTriple(colours.Foreground(), {0, 0, 0}));
    busy = false;
    colours.SwapColorsCommand();
    EXPECT_TRUE(SameTriple(colours.Foreground(), {255, 255, 255}));
}

TEST(ColorEncodings, ClassLibraryColourOfTheOptionsBecomesTheTriple)
{
    // 255 stored (red in the class library's packing) is red 255.
    const TRGBTriple red = ColorToRGBTriple(TColor(255));
    EXPECT_TRUE(SameTriple(red, {0, 0, 255}));
    EXPECT_EQ(static_cast<uint32_t>(TripleToEngineColor(red)), 0xFF0000u);
    EXPECT_EQ(static_cast<int32_t>(SwapRedBlue(TripleToEngineColor(red))), 255);
    // The top byte 0xAB is dropped, and the triple lists the remaining bytes from blue up to red.
    EXPECT_TRUE(SameTriple(EngineColorToTriple(TEngineColor(0xAB123456)), {0x56, 0x34, 0x12}));
}

} // namespace
