/*
 * Checks that choosing a gradient glyph in the brush palette checks the matching button on the
 * tool properties bar. The fixture installs the wiring into the global BrushPaletteHooks and puts
 * the former hooks back afterwards. The test then calls SetGradientKindButton as the palette
 * would, first without a bar and then with one, and reads the buttons.
 */
#include "ShellTestSupport.h"

#include "CVControls/CVSpeedButton.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "shell/GradientPageWiring.h"

namespace {

class GradientPageWiring : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Copied before the install, so that TearDown can put back hooks without this wiring.
        m_Brush = BrushPaletteHooks;
        InstallGradientPageWiring();
    }
    void TearDown() override
    {
        BrushPaletteHooks = m_Brush;
        ShellFixture::TearDown();
    }

    TBrushPaletteHooks m_Brush;
};

TEST_F(GradientPageWiring, ThePaletteGlyphPressesTheBarKindButton)
{
    ASSERT_EQ(ToolPropertiesPaletteFrame, nullptr);
    BrushPaletteHooks.SetGradientKindButton(2); // no bar: nothing happens
    // The bar is not handed to the hook; constructing it has to be enough for later calls to reach
    // its buttons.
    TToolPropertiesPaletteFrame bar;
    auto button = [&bar](const char* name) { return bar.Control<TCVSpeedButton>(QString::fromLatin1(name)); };
    ASSERT_TRUE(button("GradientLinearBtn")->isChecked());
    const std::pair<int32_t, const char*> glyphs[] = {{3, "GradientBilinearBtn"}, {5, "GradientConicalBtn"},
                                                      {1, "GradientRadialBtn"}};
    // Glyph 1 comes last, so the radial button is the one that must still be checked after the
    // unmatched glyphs 6 and -1.
    for (const auto& [glyph, name] : glyphs) {
        BrushPaletteHooks.SetGradientKindButton(glyph);
        EXPECT_TRUE(button(name)->isChecked()) << glyph;
    }
    // A glyph without a button leaves the buttons as they are.
    BrushPaletteHooks.SetGradientKindButton(6);
    BrushPaletteHooks.SetGradientKindButton(-1);
    EXPECT_TRUE(button("GradientRadialBtn")->isChecked());
}

} // namespace
