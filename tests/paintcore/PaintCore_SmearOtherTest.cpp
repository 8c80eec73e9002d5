#include <gtest/gtest.h>

#include "PaintCoreDabRig.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_OtherMethod.h"
#include "paintcore/PaintCore_Smear.h"
#include "paintcore/PaintCore_SmearMethod.h"

namespace {

int t(int i) { return std::min(255, i / 255); }

struct OtherMethodTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        other.Register();
    }
    TCVPaintCoreOtherMethod other{&core};
};

TEST_F(OtherMethodTest, SubmethodsChooseRoutineAndKernel)
{
    EXPECT_EQ(QStringLiteral("Other"), other.Key);
    EXPECT_EQ(QStringLiteral("Sonstige"), other.Caption);
    ASSERT_EQ(8u, other.Submethods.size());
    EXPECT_EQ(QStringLiteral("Reduce Saturation Other"), other.Submethods[6].Key);
    EXPECT_EQ(QStringLiteral("Struktur hinzufügen"), other.Submethods[4].Caption);
    EXPECT_EQ(TCVPaintCoreOtherMethod::KernelNone, other.Kernel);
    other.SelectSubmethod(3);
    EXPECT_EQ(TCVPaintCoreOtherMethod::KernelBlur, other.Kernel);
    const auto blur = other.DabRoutine;
    // Index 9 keeps the routine and the kernel.
    other.SelectSubmethod(9);
    EXPECT_EQ(9, other.Submethod);
    EXPECT_TRUE(blur == other.DabRoutine);
    EXPECT_EQ(TCVPaintCoreOtherMethod::KernelBlur, other.Kernel);
    other.SelectSubmethod(2);
    EXPECT_EQ(TCVPaintCoreOtherMethod::KernelSharpen, other.Kernel);
    other.SelectSubmethod(5);
    EXPECT_EQ(TCVPaintCoreOtherMethod::KernelNone, other.Kernel);
    EXPECT_EQ(1, other.Soft);
    EXPECT_EQ(0xFFFFFFFFu & ~((1u << 3) | (1u << 4) | (1u << 5) | (1u << 21)), other.GetCapabilities(0xFFFFFFFF));
}

TEST_F(OtherMethodTest, ConvolutionsReadClampedStrokeStartNeighbours)
{
    // A 3 x 2 area, 3 bytes a pixel; only the first channel varies.
    const std::vector<uint8_t> start = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 50, 0, 0, 60, 0, 0};
    other.SelectSubmethod(3);  // blur
    Start(3, 2, pfRGB, start);
    Dab(other, Full());
    // Top left: neighbours clamped into the area (x - 1 -> 0, y - 1 -> 0):
    // rows (10 10 20) (10 _ 20) (40 40 50), the centre not counted.
    EXPECT_EQ((2 * (10 + 10 + 20 + 10 + 20 + 40 + 40 + 50)) / 16, Work[0]);
    // Middle of the bottom row: rows (10 20 30) (40 _ 60) (40 50 60).
    EXPECT_EQ((2 * (10 + 20 + 30 + 40 + 60 + 40 + 50 + 60)) / 16, Work[12]);
    // Sharpen on a flat area changes nothing, edges included.
    other.SelectSubmethod(2);
    Start(3, 2, pfRGB, std::vector<uint8_t>(18, 77));
    Dab(other, Full());
    EXPECT_EQ(std::vector<uint8_t>(18, 77), Work);
    // Sharpen clamps and truncates: 16 x 10 - (...) over 8.
    Start(3, 2, pfRGB, start);
    Dab(other, Full());
    EXPECT_EQ(std::clamp((16 * 10 - (10 + 10 + 20 + 10 + 20 + 40 + 40 + 50)) / 8, 0, 255), Work[0]);
    // Negative sums clamp to 0, the division truncating toward zero first.
    const std::vector<uint8_t> dip = {0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    Start(3, 2, pfRGB, dip);
    Dab(other, Full());
    EXPECT_EQ(0, Work[0]);
}

TEST_F(OtherMethodTest, BlurErasesALonePixelAmongTransparentOnes)
{
    std::vector<uint8_t> start(3 * 3 * 4, 0);
    start[16] = 200, start[17] = 100, start[18] = 50, start[19] = 255;  // the centre
    other.SelectSubmethod(3);
    core.Working.Opacity = 20;
    Start(3, 3, pfRGBA, start);
    Dab(other, Full());
    // The centre's own weight is 0: its convolved alpha is 0 and it is
    // erased whatever the opacity; its neighbours each get 2/16 of it.
    EXPECT_EQ(std::vector<uint8_t>(4, 0), PixelOf(4));
    std::vector<uint8_t> neighbour = {0, 0, 0, 0};
    const uint8_t spread[4] = {2 * 200 / 16, 2 * 100 / 16, 2 * 50 / 16, 2 * 255 / 16};
    CompositePixel32(spread, neighbour.data(), GetProductRow(20)[255]);
    EXPECT_EQ(neighbour, PixelOf(0));
    EXPECT_EQ(neighbour, PixelOf(5));
}

TEST_F(OtherMethodTest, PixelEffects)
{
    core.DabColor[0] = 100;
    core.DabColor[1] = 100;
    core.DabColor[2] = 100;
    core.Working.Opacity = 255;
    const uint8_t* darken = GetDarkenRow(255);
    const uint8_t* lighten = GetLightenRow(255);
    const struct {
        int32_t Submethod;
        std::vector<uint8_t> Start;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {0, {10, 128, 250, 77}, {darken[10], darken[128], darken[250], 77}},  // keeps the start alpha
        {1, {10, 128, 250, 77}, {lighten[10], lighten[128], lighten[250], 77}},
        {5, {10, 128, 250, 255}, {90, 28, 150, 255}},
        {5, {10, 128, 250, 0}, {10, 128, 250, 0}},  // transparent: left alone
        {6, {255, 0, 0, 255}, {25, 25, 25, 255}},   // pure blue greys to 25
        {6, {0, 0, 255, 255}, {75, 75, 75, 255}},   // pure red to 75
        {6, {0, 255, 0, 255}, {153, 153, 153, 255}},
        {7, {30, 128, 219, 255}, {ContrastRamp[30], ContrastRamp[128], ContrastRamp[219], 255}},
        {7, {30, 128, 219, 0}, {30, 128, 219, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Submethod << " " << testing::PrintToString(c.Start));
        other.SelectSubmethod(c.Submethod);
        Start(1, 1, pfRGBA, c.Start);
        Dab(other, Full());
        EXPECT_EQ(c.Expected, Work);
    }
    EXPECT_EQ(25, ReducedSaturationGrey(std::array<uint8_t, 3>{255, 0, 0}.data()));
}

TEST_F(OtherMethodTest, AddGrainDarkensOnlyAboveGrain110)
{
    other.SelectSubmethod(4);
    for (uint8_t grain : {uint8_t(0), uint8_t(110), uint8_t(111), uint8_t(200)}) {
        SCOPED_TRACE(int(grain));
        presets.Grain = grain;
        Start(1, 1, pfRGB, {200, 200, 200});
        Dab(other, {255});
        const uint8_t coverage = uint8_t(t(255 * std::max(0, grain - 110)));
        EXPECT_EQ(GrainShift[grain], std::max(0, grain - 110));
        EXPECT_EQ(coverage, Mask.Pixels[0]);
        std::vector<uint8_t> expected = {200, 200, 200};
        if (coverage != 0) {
            const uint8_t black[3] = {0, 0, 0};
            PaintColor24(black, expected.data(), GetProductRow(255)[coverage]);
        }
        EXPECT_EQ(expected, Work);
    }
}

// The smear method through its dab routine, with the core's smear source.
struct SmearMethodTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        smearMethod.Register();
        core.Smear = &smear;
        core.Working.ImpastoDrawTo = 0;
        core.Base.JitterRate = 0;
        core.Tip.Width = 3;
        core.Tip.Height = 1;
        core.Tip.BytesPerPixel = 1;
        core.Tip.Pixels = {255, 255, 255};
    }
    // A dab of the 3 x 1 tip centred at layer x, on an 8 x 1 layer whose
    // pixels are Work (written back after the dab).
    void SmearDab(int32_t x)
    {
        PlaceDab(x + 0.5, 0.5);
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 7, 0, Work.data(), 8 * Bpp);
        Mask.Adopt(std::vector<uint8_t>(3, 255), 3, 1);
        TCVDabArea area;
        area.Left = x - 1;
        area.Right = x + 2;
        area.Bottom = 1;
        area.Pixels = Work.data() + (x - 1) * Bpp;
        area.BytesPerPixel = uint8_t(Bpp);
        area.OpacityRow = GetProductRow(core.Working.Opacity);
        smearMethod.CallDabRoutine(Mask, category, area);
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 7, 0, Work.data(), 8 * Bpp);
    }
    TCVPaintCoreSmear smear{&core};
    TCVPaintCoreSmearMethod smearMethod{&core};
};

TEST_F(SmearMethodTest, EachDabDragsThePreviousDabsPixelsHalfWay)
{
    EXPECT_EQ(QStringLiteral("Verwischen"), smearMethod.Caption);
    EXPECT_EQ(QStringLiteral("Grainy Flat Smear"), smearMethod.Submethods[2].Key);
    const uint32_t cleared = (1u << 4) | (1u << 5) | (1u << 7) | (1u << 12) | (1u << 21);
    EXPECT_EQ(0u, smearMethod.GetCapabilities(0xFFFFFFFF) & cleared);
    smearMethod.SelectSubmethod(1);
    // Black then white: the first dab picks up black and changes nothing.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8; ++i)
        pixels.insert(pixels.end(), {uint8_t(i < 3 ? 0 : 255), uint8_t(i < 3 ? 0 : 255), uint8_t(i < 3 ? 0 : 255)});
    Start(8, 1, pfRGB, pixels);
    SmearDab(1);
    EXPECT_EQ(pixels, Work);
    // One pixel on: pixel x + i takes the pixel the previous dab had at i.
    SmearDab(2);
    const auto half = [](uint8_t from, uint8_t toward) {
        uint8_t x[3] = {from, from, from};
        const uint8_t s[3] = {toward, toward, toward};
        PaintColor24(s, x, 127);
        return x[0];
    };
    EXPECT_EQ(0, Work[3 * 1]);                 // 0 toward 0
    EXPECT_EQ(0, Work[3 * 2]);                 // 0 toward 0
    EXPECT_EQ(half(255, 0), Work[3 * 3]);      // white toward the black at 2
    // The capture after the dab holds the pixels the dab made, so the next
    // dab drags them on.
    ASSERT_EQ(3, smear.ColorBuffer.Width);
    EXPECT_EQ(half(255, 0), smear.ColorBuffer.Pixels[3 * 2]);
    const uint8_t dragged = Work[3 * 3];
    SmearDab(3);
    EXPECT_EQ(half(255, dragged), Work[3 * 4]);
}

TEST_F(SmearMethodTest, AreaColumnsBeyondTheCaptureAreLeftAlone)
{
    // With jitter the capture starts that many pixels left of the dab but is
    // only the tip wide: the dab's rightmost column has no source and keeps
    // its pixels (it must not take the first pixel of the next captured row).
    core.Base.JitterRate = 1;
    core.Tip.Width = 3;
    core.Tip.Height = 3;
    core.Tip.Pixels.assign(9, 255);
    smearMethod.SelectSubmethod(1);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.insert(pixels.end(), 3, uint8_t(10 + 30 * x + 5 * y));
    Start(8, 5, pfRGB, pixels);
    PlaceDab(3.5, 2.5); // captures x 1..3, y 0..2
    // The dab covers x 2..4, y 1..3.
    std::vector<uint8_t> dab;
    for (int y = 1; y < 4; ++y)
        dab.insert(dab.end(), pixels.begin() + (y * 8 + 2) * 3, pixels.begin() + (y * 8 + 5) * 3);
    const std::vector<uint8_t> before = dab;
    Mask.Adopt(std::vector<uint8_t>(9, 255), 3, 3);
    TCVDabArea area;
    area.Left = 2;
    area.Top = 1;
    area.Right = 5;
    area.Bottom = 4;
    area.Pixels = dab.data();
    area.BytesPerPixel = 3;
    area.OpacityRow = GetProductRow(core.Working.Opacity);
    smearMethod.CallDabRoutine(Mask, category, area);
    ASSERT_EQ(3, smear.ColorBuffer.Width);
    // Every pixel with a source took itself; the others were not touched.
    EXPECT_EQ(before, dab);
}

// A dab area wider than the pixels picked up (the tip grew between dabs):
// the columns beyond the pick-up are left alone instead of taking pixels from
// the start of the pick-up's next row.
TEST_F(SmearMethodTest, ColumnsBeyondAPickUpNarrowerThanTheAreaAreLeftAlone)
{
    smearMethod.SelectSubmethod(0);
    core.Tip.Width = 3;
    core.Tip.Height = 2;
    core.Tip.Pixels.assign(6, 255);
    // Row 0 white, row 1 black.
    std::vector<uint8_t> pixels(5 * 2 * 3, 255);
    std::fill(pixels.begin() + 15, pixels.end(), uint8_t(0));
    Start(5, 2, pfRGB, pixels);
    PlaceDab(1.5, 1.0);
    smear.Capture();
    ASSERT_EQ(3, smear.ColorBuffer.Width);
    ASSERT_EQ(2, smear.ColorBuffer.Height);
    ASSERT_EQ(0, smear.MarginX);
    Dab(smearMethod, Full());  // one 5 x 2 area
    // Within the pick-up every pixel takes its own row's colour: nothing moves.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(PixelOf(i), std::vector<uint8_t>(3, i < 5 ? 255 : 0)) << i;
}

TEST_F(SmearMethodTest, WithReliefTheRoutineLeavesTheCaptureToTheReliefStep)
{
    core.Working.ImpastoDrawTo = 2;
    smearMethod.SelectSubmethod(0);
    std::vector<uint8_t> pixels(8 * 4, 0);
    for (int i = 0; i < 8; ++i)
        pixels[size_t(i) * 4 + 3] = 255, pixels[size_t(i) * 4] = uint8_t(i * 30);
    Start(8, 1, pfRGBA, pixels);
    SmearDab(1);  // captures before its walk: blue 0, 30, 60
    const std::vector<uint8_t> captured = smear.ColorBuffer.Pixels;
    SmearDab(4);
    EXPECT_EQ(captured, smear.ColorBuffer.Pixels);  // no capture after the dab
    // 32 bits: composited at t[255 x 127] = 127.
    std::vector<uint8_t> expected = {90, 0, 0, 255};
    CurCompositePixel32(&captured[0], expected.data(), uint8_t(t(255 * 127)));
    EXPECT_EQ(expected, PixelOf(3));
}

}  // namespace
