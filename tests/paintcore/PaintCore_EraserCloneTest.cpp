/*
 * Paints single dabs with the eraser and clone methods on images a few pixels wide and compares
 * the resulting bytes. The fixtures hang their colour source or document list into pointers
 * outside the object in SetUp and take them out again in TearDown. A case sets colours, grain or
 * source first, then picks the submethod and, where the method must pick up stroke values, begins
 * a stroke. Start then loads the target, Dab runs the method with a list of coverages, and Work
 * and PixelOf give the result.
 */
#include <gtest/gtest.h>

#include <map>

#include "PaintCoreDabRig.h"
#include "PaintCoreStrokeFakes.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_CloneMethod.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_EraserMethod.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_ProgramLink.h"

namespace {

// The colour source is a member, so its address has to be withdrawn before the fixture is
// destroyed. TearDown does that first and leaves the rest to the base.
struct EraserTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        SetPaintCoreColorSources(&colors);
        eraser.Register();
    }
    void TearDown() override
    {
        SetPaintCoreColorSources(nullptr);
        PaintCoreDabRig::TearDown();
    }
    FakeStrokeColors colors;
    TCVPaintCoreEraserMethod eraser{&core};
};

TEST_F(EraserTest, SubmethodsStaySoftAndKeepGrainOnlyForTheGrainyOne)
{
    EXPECT_EQ(QStringLiteral("Eraser"), eraser.Key);
    EXPECT_EQ(QStringLiteral("Radierer"), eraser.Caption);
    ASSERT_EQ(4u, eraser.Submethods.size());
    EXPECT_EQ(QStringLiteral("Background Soft Eraser"), eraser.Submethods[2].Key);
    EXPECT_EQ(QStringLiteral("Papierfarbe Weich"), eraser.Submethods[0].Caption);
    // Bits 3, 4, 5 and 21 are taken out for the first three submethods, which leaves 0xFFDFFFC7 of
    // a full mask. Submethod 3 passes the mask through unchanged.
    const uint32_t all = 0xFFFFFFFF, cleared = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 21);
    for (int i = 0; i < 4; ++i) {
        eraser.SelectSubmethod(i);
        EXPECT_EQ(1, eraser.Soft) << i;
        EXPECT_EQ(i == 3 ? all : all & ~cleared, eraser.GetCapabilities(all)) << i;
        // Starts at 9 so that the 0 checked below must have been written by BeginStroke.
        uint8_t hard = 9;
        eraser.BeginStroke(hard);
        EXPECT_EQ(0, hard);
    }
    TCVBrushTip tip;
    tip.Width = 2;
    tip.Height = 1;
    tip.Pixels = {0, 7};
    uint8_t abort = 0;
    // The eraser leaves the tip as it is: the low value 7 is neither raised nor cut off.
    eraser.PostProcessTip(core.Working, tip, abort);
    EXPECT_EQ((std::vector<uint8_t>{0, 7}), tip.Pixels);
}

TEST_F(EraserTest, RemoveTakesAlphaAwayOnThirtyTwoBitsAndPaintsWhiteOnTwentyFour)
{
    eraser.SelectSubmethod(1);
    core.Working.Opacity = 255;
    Start(2, 1, pfRGBA, {10, 20, 30, 255, 10, 20, 30, 200});
    Dab(eraser, Full());
    EXPECT_EQ((std::vector<uint8_t>(8, 0)), Work);  // fully transparent, colour too
    core.Working.Opacity = 128;
    // At opacity 128 a share of 127 remains. Alpha 255 becomes 127 and keeps its colour, but alpha
    // 1 gives 127/255, which comes out as 0, so all four bytes are cleared.
    Start(2, 1, pfRGBA, {10, 20, 30, 255, 10, 20, 30, 1});
    Dab(eraser, Full());
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, uint8_t(127 * 255 / 255)}), PixelOf(0));
    EXPECT_EQ((std::vector<uint8_t>(4, 0)), PixelOf(1));  // t[127] = 0 clears the pixel
    // 24 bits: white, not the paper colour.
    core.Paper = {1, 2, 3};
    core.Working.Opacity = 255;
    Start(1, 1, pfRGB, {10, 20, 30});
    Dab(eraser, Full());
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255}), Work);
}

TEST_F(EraserTest, PaperBackgroundAndGrainyColours)
{
    // The paper, background and foreground colours share no channel value, so each expected result
    // shows which source the submethod took.
    core.Paper = {40, 50, 60};
    colors.BackgroundColor = {70, 80, 90};
    colors.Color = {1, 2, 3};
    struct Case {
        int32_t Submethod;
        uint8_t Grain;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {0, 255, {40, 50, 60, 255}},
        {2, 255, {70, 80, 90, 255}},
        {3, 35, {1, 2, 3, 255}},    // grain below 36: the pure foreground
        {3, 220, {70, 80, 90, 255}},  // above 219: the pure background
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Submethod);
        presets.Grain = c.Grain;
        eraser.SelectSubmethod(c.Submethod);
        uint8_t hard = 0;
        // Comes after the grain and the submethod are set and before the dab, so the stroke starts
        // with the values of this case.
        eraser.BeginStroke(hard);  // takes the paper colour
        Start(1, 1, pfRGBA, {0, 0, 0, 255});
        Dab(eraser, Full());
        EXPECT_EQ(c.Expected, Work);
    }
    // The grain moves the colour, not the coverage: half-way grain, half coverage.
    presets.Grain = 128;  // ContrastRamp 128
    eraser.SelectSubmethod(3);
    Start(1, 1, pfRGB, {0, 0, 0});
    Dab(eraser, {128});
    // The expected value is built in two steps. The foreground is first mixed towards the
    // background by the grain's ramp value, then that colour is painted over black with the weight
    // for coverage 128 at full opacity.
    std::vector<uint8_t> colour = {1, 2, 3};
    const uint8_t background[3] = {70, 80, 90};
    PaintColor24(background, colour.data(), ContrastRamp[128]);
    std::vector<uint8_t> expected = {0, 0, 0};
    PaintColor24(colour.data(), expected.data(), GetProductRow(255)[128]);
    EXPECT_EQ(expected, Work);
}

// A category that lets the paint methods apply (capability bit 17) or not.
class MethodCategory : public TCVPaintCoreGenericCategory {
public:
    using TCVPaintCoreGenericCategory::TCVPaintCoreGenericCategory;
    // Returns a plain field, so a test can withdraw the capability in the middle by setting it to
    // 0.
    uint32_t GetCapabilities() override { return Capabilities; }
    uint32_t Capabilities = 1u << 17;
};

// Layer 4 is the clone source and layer 5 the painted, active one. The source's four pixels are
// opaque, half transparent, clear and opaque, one for each case that compositing must handle. The
// document list is withdrawn in TearDown while it still exists.
struct CloneMethodTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        source = sourceLayers.Add<TCVLayer>();
        source->Bitmap()->SetSize(4, 1, pfRGBA);
        const uint8_t pixels[16] = {10, 20, 30, 255, 200, 0, 0, 128, 1, 2, 3, 0, 9, 9, 9, 255};
        // The right and bottom edges are inclusive, so 0 to 3 covers the four pixels, and 16 is
        // the length of a row in bytes.
        TileManagerWriteRect(source->Bitmap()->TileManager(), 0, 0, 3, 0, pixels, 16);
        source->SetLocation({0, 0, 4, 1});
        documents.Layers[4] = source;
        documents.Layers[5] = layer;
        documents.Active = 5;
        SetPaintCoreDocuments(&documents);
        core.Clone = &clone;
        core.Category = &methodCategory;
        core.Holder = &holder;
        core.DocumentWidth = 4;
        core.DocumentHeight = 1;
        cloneMethod.Register();
    }
    void TearDown() override
    {
        SetPaintCoreDocuments(nullptr);
        PaintCoreDabRig::TearDown();
    }
    TFGELayerCollection sourceLayers;
    TCVLayer* source = nullptr;
    FakeDocuments documents;
    TCVPaintCoreClone clone{&core};
    MethodCategory methodCategory{&core};
    TCVPaintCorePointsHolder holder{false};
    TCVPaintCoreCloneMethod cloneMethod{&core};
};

TEST_F(CloneMethodTest, PaintsTheSourcePixelsCompositedAndSkipsMissingOnes)
{
    EXPECT_EQ(QStringLiteral("Klonen"), cloneMethod.Caption);
    ASSERT_EQ(4u, cloneMethod.Submethods.size());
    EXPECT_EQ(QStringLiteral("Grainy Soft Clone"), cloneMethod.Submethods[3].Key);
    // Bit 19 is left out of the input and must still come back set, so the method adds it itself.
    // Bit 21 goes in set and must come back cleared.
    const uint32_t caps = cloneMethod.GetCapabilities(0xFFFFFFFF & ~(1u << 19));
    EXPECT_EQ(0u, caps & (1u << 21));
    EXPECT_NE(0u, caps & (1u << 19));
    clone.SetSourceId(4);
    core.Base.CloneMode = crSourceAreaOnly;
    // The source id and the clone mode are set before this call, and the source layer is checked
    // right after it, before any dab uses it.
    clone.BeginStroke(TCVPaintCorePoint{});
    ASSERT_EQ(source, clone.SourceLayer);
    cloneMethod.SelectSubmethod(1);
    // 5 target pixels: the fifth has no source pixel under the source-area rule.
    Start(5, 1, pfRGBA, {50, 60, 70, 255, 50, 60, 70, 255, 50, 60, 70, 255, 0, 0, 0, 0, 50, 60, 70, 255});
    Dab(cloneMethod, std::vector<uint8_t>(5, 255));
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 255}), PixelOf(0));
    // Half-transparent source: the target shows through.
    std::vector<uint8_t> half = {50, 60, 70, 255};
    // Same bytes as the source's second pixel. The expected result comes from the compositing
    // routine at full weight, so the check does not depend on hand-rounded values.
    const uint8_t s1[4] = {200, 0, 0, 128};
    CompositePixel32(s1, half.data(), 255);
    EXPECT_EQ(half, PixelOf(1));
    EXPECT_EQ((std::vector<uint8_t>{50, 60, 70, 255}), PixelOf(2));  // transparent source
    EXPECT_EQ((std::vector<uint8_t>{9, 9, 9, 255}), PixelOf(3));
    EXPECT_EQ((std::vector<uint8_t>{50, 60, 70, 255}), PixelOf(4));  // outside the source
    // 24 bits: the colour routine.
    Start(2, 1, pfRGB, {50, 60, 70, 50, 60, 70});
    // The second pixel has coverage 0 and keeps its old colour, although its source pixel is not
    // empty.
    Dab(cloneMethod, {255, 0});
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 50, 60, 70}), Work);
}

TEST_F(CloneMethodTest, CloningFromThePaintedDocumentStopsTheStrokeAndReportsOnce)
{
    clone.SetSourceId(5);  // the active document
    // The question has side effects: it raises the holder's abort flag and notes the error. The
    // message waits until the stroke ends, and EndStroke then resets the error, so a second call
    // reports nothing more.
    EXPECT_FALSE(cloneMethod.IsReady());
    EXPECT_EQ(1, holder.Abort.load());
    EXPECT_EQ(1, cloneMethod.SourceError);
    EXPECT_TRUE(core.Messages.empty());
    cloneMethod.EndStroke();
    cloneMethod.EndStroke();
    EXPECT_EQ(std::vector<int32_t>{1}, core.Messages);
    EXPECT_EQ(0, cloneMethod.SourceError);
    // The clone-stamp tool's own strokes (check off), other sources and
    // categories without the methods are not stopped.
    holder.Abort.store(0);
    // Three exceptions follow, each tried alone with the other conditions put back. Abort was
    // cleared by hand, so finding it still 0 at the end proves that none of the three calls raised
    // it.
    core.CloneCheck = false;
    EXPECT_TRUE(cloneMethod.IsReady());
    core.CloneCheck = true;
    methodCategory.Capabilities = 0;
    EXPECT_TRUE(cloneMethod.IsReady());
    methodCategory.Capabilities = 1u << 17;
    clone.SetSourceId(4);
    EXPECT_TRUE(cloneMethod.IsReady());
    EXPECT_EQ(0, holder.Abort.load());
    cloneMethod.EndStroke();
    EXPECT_EQ(std::vector<int32_t>{1}, core.Messages);
}

}  // namespace
