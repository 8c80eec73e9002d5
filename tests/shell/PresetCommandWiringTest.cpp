/*
 * Checks that the preset command wiring connects the preset libraries to real document windows:
 * pixels are captured from a window's selection, and presets open as new documents. The wiring
 * fills hooks in several global service tables, and the fixture empties them again after each
 * test. No palettes are created here, which is the condition the replay check depends on.
 */
#include "ShellTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/PresetCommandsLib.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/PresetServices.h"
#include "shell/PaintFormUnit.h"
#include "shell/PresetCommandWiring.h"

namespace {

class PresetCommandWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallPresetCommandWiring();
    }
    void TearDown() override
    {
        // These tables outlive the fixture, so the hooks are emptied here to keep them out of
        // later tests.
        PresetCommandServices = {};
        PresetServices.CopySelectedLayerPixels = nullptr;
        EventServices.ReplayNewPreset = nullptr;
        ToolPaletteHooks.ChildPaperSelector = nullptr;
        ShellFixture::TearDown();
    }
};

TEST_F(PresetCommandWiringTest, TheLibrariesCaptureFromTheWindowsActiveLayer)
{
    TPaintForm* form = NewDocument(64, 48);
    ASSERT_NE(form, nullptr);
    TCVSelectedPixels pixels;
    TCVDocumentWindowAccess* window = form;
    // Without a selection there is nothing to capture.
    EXPECT_FALSE(PresetServices.CopySelectedLayerPixels(window, pixels));
    // Right and bottom are exclusive: 12 - 2 gives 10 columns and 7 - 2 gives 5 rows. At 3 bytes
    // per pixel that is 10 * 5 * 3 = 150 bytes, so the rows are packed without padding.
    SetSelectionRect(form->Context(), {2, 2, 12, 7}, 255);
    ASSERT_TRUE(PresetServices.CopySelectedLayerPixels(window, pixels));
    EXPECT_EQ(pixels.Width, 10);
    EXPECT_EQ(pixels.Height, 5);
    EXPECT_EQ(pixels.BytesPerPixel, 3);
    EXPECT_EQ(pixels.Pixels.size(), 150u);
}

TEST_F(PresetCommandWiringTest, PresetsOpenInNewWindowsOfTheirSize)
{
    struct TCase
    {
        bool Transparent;
        uint8_t Format;
    };
    // Transparency decides the pixel format of the single layer: without it the layer has no alpha
    // channel.
    for (const TCase c : {TCase {false, pfRGB}, TCase {true, pfRGBA}}) {
        const TPresetDocument document = PresetCommandServices.CreateDocument(30, 20, c.Transparent);
        ASSERT_TRUE(document);
        EXPECT_EQ(GetLayerCount(document.Context), 1);
        const TFGEBitmap* bitmap = GetLayer(document.Context, 0)->Bitmap();
        EXPECT_EQ(bitmap->Width(), 30);
        EXPECT_EQ(bitmap->Height(), 20);
        EXPECT_EQ(bitmap->Format(), c.Format);
    }
    // The edit-preset replays do nothing without the palettes.
    ASSERT_TRUE(EventServices.ReplayNewPreset);
    const int32_t count = GetDocumentCount();
    // An unchanged document count shows that none of the four actions opened a window.
    for (uint8_t action : {1, 2, 3, 0})
        EventServices.ReplayNewPreset(action);
    EXPECT_EQ(GetDocumentCount(), count);
}

} // namespace
