// The preset libraries as the brush engine reads them.

#include "presets/CapturedLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetPaintCoreLink.h"

#include "PresetTestSupport.h"
#include "paintcore/PaintCoreStrokeFixture.h"
#include "paintcore/PaintCore_CoverMethod.h"

namespace {

// Joins the temporary preset folders with the stroke rig, so that real library files feed a real
// brush stroke. SetUp and TearDown are overridden to run both halves, and TearDown takes them in
// reverse order.
class PresetPaintCoreLinkTest : public PresetFolders, public PaintCoreStrokeRig {
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        SetUpRig();
        SetPaintCorePresets(&PresetPaintCoreLink());
    }
    void TearDown() override
    {
        TearDownRig();
        // The tests point these globals at libraries on their own stack, which are gone when
        // TearDown runs. Clearing them keeps the next test from reading a dead object.
        PaperLibrary = nullptr;
        CapturedLibrary = nullptr;
        ImageStampLibrary = nullptr;
        PresetFolders::TearDown();
    }
};

TEST_F(PresetPaintCoreLinkTest, GrainyStrokesTakeTheWorkingPapersGrain)
{
    // Without a paper library the paper is even.
    uint8_t row[3] = {1, 2, 3};
    PresetPaintCoreLink().GetGrainRow(5, 5, 3, row);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255}), std::vector<uint8_t>(row, row + 3));

    // The paper has no pixels of its own, so it gets the ramp (x + 3y) & 255. The area compared
    // below lies within its 50 x 40 pixels, so the test doesn't touch on how a paper repeats.
    WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes({{"Ramp", 50, 40, {}}}));
    TCVPaperLibrary papers;
    papers.Reload();
    papers.SetActiveIndex(0);
    PaperLibrary = &papers;

    // Grainy flat at full grain on a transparent layer: each covered pixel's
    // alpha is the paper's grain at its document position.
    MakeLayer(64, 48, PackARGB(0, 0, 0, 0));
    Brush(0, 2);
    settings.Size = 11;
    settings.Grain = 100;
    settings.GrainController = csNone;
    Stroke({{30, 20}});
    const std::vector<uint8_t> pixels = Pixels();
    // Counts the compared pixels, since a stroke that painted nothing would otherwise pass. More
    // than 40 of the 81 must be covered.
    int checked = 0;
    for (int32_t y = 16; y <= 24; ++y)
        for (int32_t x = 26; x <= 34; ++x) {
            const uint8_t alpha = At(pixels, x, y)[3];
            // Zero can only mean a pixel outside the tip: the smallest ramp value in this area is
            // 26 + 3 * 16 = 74.
            if (alpha == 0)
                continue;
            EXPECT_EQ(papers.GetGrain(x, y), alpha) << x << "," << y;
            // Compared with the formula too, so that an error shared by GetGrain and the link
            // can't hide. At (30, 20) the value is 30 + 60 = 90.
            EXPECT_EQ((x + 3 * y) & 255, alpha) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 40);
}

TEST_F(PresetPaintCoreLinkTest, CapturedTipsAreFoundByTheirId)
{
    // A tip 2 high and 3 wide, hence six equal bytes.
    auto tip = [](const QString& name, int value) {
        return Int32Bytes(2) + Int32Bytes(3) + MakePresetNameField(name) + QByteArray(6, char(value));
    };
    WriteBytes(Factory("Captured") + "/Default Captured.cbr",
               MakePresetFileHeader("CBR", 30, 2) + tip("Light", 40) + tip("Dark", 220));
    TCVCapturedLibrary library;
    library.Reload();
    library.SetActiveIndex(0);
    CapturedLibrary = &library;
    // The last id belongs to no tip. The answer is then "Light" with 40, the active tip, and not
    // an empty buffer.
    const struct {
        uint32_t Id;
        uint8_t Value;
    } cases[] = {{library.GetItemId(0), 40}, {library.GetItemId(1), 220}, {12345u, 40}};
    for (const auto& c : cases) {
        TCVTipBuffer buffer;
        PresetPaintCoreLink().GetCapturedTip(c.Id, false, buffer);
        ASSERT_EQ(3, buffer.Width);
        ASSERT_EQ(2, buffer.Height);
        EXPECT_EQ(c.Value, buffer.Pixels[5]) << c.Id;
    }
    // Playback holds no captured tip yet.
    TCVTipBuffer buffer;
    PresetPaintCoreLink().GetCapturedTip(library.GetItemId(0), true, buffer);
    EXPECT_EQ(nullptr, buffer.Pixels);
}

TEST_F(PresetPaintCoreLinkTest, TheActiveStampSheetIsHandedOverWithItsFrames)
{
    EXPECT_FALSE(PresetPaintCoreLink().GetStampSheet(false).HasPixels());
    // The stored frame count is 0, so it follows from the sizes: a sheet 24 wide holds 3 frames of
    // 8.
    WriteBytes(Factory("Imagestamp") + "/Default Imagestamps.ims",
               MakePresetFileHeader("IMS", 20, 1) + MakePresetNameField("Sheet") + Int32Bytes(8) + Int32Bytes(24) +
                   Int32Bytes(8) + Int32Bytes(8) + Int32Bytes(0) + QByteArray(8 * 24 * 4, '\x40'));
    TCVImageStampLibrary library;
    library.Reload();
    library.SetActiveIndex(0);
    ImageStampLibrary = &library;
    const TCVPaintCoreStampSheet sheet = PresetPaintCoreLink().GetStampSheet(false);
    ASSERT_TRUE(sheet.HasPixels());
    EXPECT_EQ(24, sheet.Width);
    EXPECT_EQ(8, sheet.FrameHeight);
    EXPECT_EQ(3, sheet.FrameCount);
    // The sheet points into the library's own buffer and no copy is made, so it is valid no longer
    // than that buffer.
    EXPECT_EQ(library.GetSheetBuffer().Pixels.data(), sheet.Pixels);
}

}  // namespace
