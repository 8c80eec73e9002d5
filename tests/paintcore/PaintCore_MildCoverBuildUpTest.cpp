#include <gtest/gtest.h>

#include "PaintCoreDabRig.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_MildCoverMethod.h"

namespace {

int t(int i) { return std::min(255, i / 255); }

struct MildCoverTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        mild.Register();
        core.DabColor[0] = 200;  // paint colour blue 200, green 100, red 0
        core.DabColor[1] = 100;
        core.DabColor[2] = 0;
    }
    TCVPaintCoreMildCoverMethod mild{&core};
};

TEST_F(MildCoverTest, RegistersTheCoverRowsUnderItsOwnKeys)
{
    EXPECT_EQ(QStringLiteral("Mild-Cover"), mild.Key);
    EXPECT_EQ(QStringLiteral("Weich Deckend"), mild.Caption);
    ASSERT_EQ(6u, mild.Submethods.size());
    EXPECT_EQ(QStringLiteral("Grainy Edge Flat Mild-Cover"), mild.Submethods[4].Key);
    EXPECT_EQ(QStringLiteral("Struktur Hart"), mild.Submethods[5].Caption);
    const uint8_t soft[6] = {0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        mild.SelectSubmethod(i);
        EXPECT_EQ(soft[i], mild.Soft) << i;
        EXPECT_EQ(i >= 2, (mild.GetCapabilities(0xFF) & 8u) != 0) << i;
    }
    const auto routine = mild.DabRoutine;
    mild.SelectSubmethod(7);
    EXPECT_TRUE(routine == mild.DabRoutine);
    EXPECT_EQ(7, mild.Submethod);
}

TEST_F(MildCoverTest, RepeatedDabsNeverPassOneCoatOverTheStrokeStart)
{
    // Base opacity 50 %: one coat is the stroke-start colour half-way to the paint.
    core.Base.Opacity = 50;
    const uint8_t base = PercentToByte[50];
    ASSERT_EQ(128, base);
    const std::vector<uint8_t> start = {10, 20, 250};
    const uint8_t coat[3] = {uint8_t(t(base * 200 + 127 * 10)), uint8_t(t(base * 100 + 127 * 20)),
                             uint8_t(t(base * 0 + 127 * 250))};
    for (uint8_t working : {base, uint8_t(64)}) {  // share 100 and 50
        SCOPED_TRACE(int(working));
        Start(1, 1, pfRGB, start);
        core.Working.Opacity = working;
        mild.SelectSubmethod(1);
        std::vector<uint8_t> previous = start;
        for (int dab = 0; dab < 12; ++dab) {
            Dab(mild, Full());
            for (int k = 0; k < 3; ++k) {
                // Each channel moves toward the coat and never beyond it.
                const int before = previous[k], now = Work[k], target = coat[k];
                EXPECT_LE(std::abs(now - target), std::abs(before - target)) << dab << " " << k;
                EXPECT_TRUE((now - start[k]) * (target - start[k]) >= 0) << dab << " " << k;
            }
            if (working == base && dab == 0)  // full share: the first dab lands on the coat
                EXPECT_EQ(std::vector<uint8_t>(coat, coat + 3), Work);
            if (working == 64 && dab == 0)  // share 50: half-way to the coat at most
                for (int k = 0; k < 3; ++k)
                    EXPECT_LE(std::abs(Work[k] - start[k]), (std::abs(coat[k] - start[k]) + 1) / 2 + 1) << k;
            previous = Work;
        }
        EXPECT_NEAR(Work[2], coat[2], 2);
    }
}

TEST_F(MildCoverTest, ThirtyTwoBitPixelsMixTowardACoatOfPaintOverTheStart)
{
    core.Base.Opacity = 100;
    Start(2, 1, pfRGBA, {10, 20, 30, 255, 0, 0, 0, 0});
    mild.SelectSubmethod(0);
    Dab(mild, Full());
    // Full base and share: the coat is the paint colour itself, opaque (the
    // mix rounds down by one).
    const std::vector<uint8_t> first = Work;
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> p = PixelOf(i);
        EXPECT_NEAR(200, p[0], 1);
        EXPECT_NEAR(100, p[1], 1);
        EXPECT_EQ(0, p[2]);
        EXPECT_EQ(255, p[3]);
    }
    // The next dab mixes toward the same target: nothing moves.
    Dab(mild, Full());
    EXPECT_EQ(first, Work);
    // A base opacity of 0 changes nothing.
    core.Base.Opacity = 0;
    Start(1, 1, pfRGBA, {10, 20, 30, 255});
    Dab(mild, Full());
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 255}), Work);
}

TEST_F(MildCoverTest, GrainyEdgeCoversAtTheBaseShareOrNotAtAll)
{
    core.Base.Opacity = 50;
    core.Working.Opacity = PercentToByte[50];
    core.Working.Grain = 0;
    presets.Grain = 255;  // t[255 a] = a: pixels with a mask of 20 or more are covered
    Start(3, 1, pfRGB, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    mild.SelectSubmethod(4);
    Dab(mild, {19, 20, 255});
    const uint8_t base = PercentToByte[50];
    const uint8_t weight = GetPercentRow(100)[base];  // R[base]
    std::vector<uint8_t> covered = {0, 0, 0};
    const uint8_t coat[3] = {uint8_t(t(base * 200)), uint8_t(t(base * 100)), 0};
    PaintColor24(coat, covered.data(), weight);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), PixelOf(0));
    EXPECT_EQ(covered, PixelOf(1));
    EXPECT_EQ(covered, PixelOf(2));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 255}), std::vector<uint8_t>(Mask.Pixels, Mask.Pixels + 3));
}

struct BuildUpTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        buildUp.Register();
    }
    void Paint(uint8_t b, uint8_t g, uint8_t r)
    {
        core.DabColor[0] = b;
        core.DabColor[1] = g;
        core.DabColor[2] = r;
    }
    TCVPaintCoreBuildUpMethod buildUp{&core};
};

TEST_F(BuildUpTest, MultipliesThePaintIntoThePixels)
{
    EXPECT_EQ(QStringLiteral("Buildup"), buildUp.Key);
    EXPECT_EQ(QStringLiteral("Lasierend"), buildUp.Caption);
    EXPECT_EQ(QStringLiteral("Grainy Soft Buildup"), buildUp.Submethods[3].Key);
    const struct {
        uint8_t Format;
        std::vector<uint8_t> Pixel;
        uint8_t Paint[3];
        std::vector<uint8_t> Expected;
    } cases[] = {
        // 3 bytes: t[P q]; white leaves the pixel, black turns it black.
        {pfRGB, {200, 100, 50}, {255, 255, 255}, {200, 100, 50}},
        {pfRGB, {200, 100, 50}, {0, 0, 0}, {0, 0, 0}},
        {pfRGB, {200, 100, 50}, {128, 64, 255}, {uint8_t(t(200 * 128)), uint8_t(t(100 * 64)), 50}},
        // An opaque 32-bit pixel gets what a 3-byte pixel gets: white never
        // lightens it and black leaves no channel at 1.
        {pfRGBA, {200, 100, 255, 255}, {255, 255, 255}, {200, 100, 255, 255}},
        {pfRGBA, {200, 100, 255, 255}, {0, 0, 0}, {0, 0, 0, 255}},
        {pfRGBA, {200, 100, 50, 255}, {128, 64, 255}, {uint8_t(t(200 * 128)), uint8_t(t(100 * 64)), 50, 255}},
        // A transparent pixel gets the paint colour itself.
        {pfRGBA, {0, 0, 0, 0}, {30, 60, 90}, {30, 60, 90, 255}},
    };
    buildUp.SelectSubmethod(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Pixel));
        Paint(c.Paint[0], c.Paint[1], c.Paint[2]);
        Start(1, 1, c.Format, c.Pixel);
        Dab(buildUp, Full());
        EXPECT_EQ(c.Expected, Work);
    }
    // Between the two: P on a transparent pixel, t[q P] on an opaque one.
    for (int a : {0, 1, 128, 254, 255})
        for (int q : {0, 77, 255})
            for (int p : {0, 90, 255}) {
                const int v = BuildUpChannel(uint8_t(q), uint8_t(p), uint8_t(a));
                const int lo = std::min(p, t(q * p)), hi = std::max(p, t(q * p));
                EXPECT_TRUE(v >= lo && v <= hi) << a << " " << q << " " << p;
                if (a == 0)
                    EXPECT_EQ(p, v);
                if (a == 255)
                    EXPECT_EQ(t(q * p), v);
            }
}

TEST_F(BuildUpTest, EachDabMultipliesWhatThePreviousLeftAndGrainyEdgeIsAllOrNothing)
{
    Paint(128, 128, 128);
    Start(1, 1, pfRGB, {255, 200, 100});
    buildUp.SelectSubmethod(0);
    Dab(buildUp, Full());
    Dab(buildUp, Full());
    EXPECT_EQ((std::vector<uint8_t>{uint8_t(t(128 * t(255 * 128))), uint8_t(t(128 * t(200 * 128))),
                                    uint8_t(t(128 * t(100 * 128)))}),
              Work);
    // Grainy edge at the working opacity wherever the mask passes 20.
    core.Working.Opacity = 100;
    core.Working.Grain = 0;
    Paint(0, 0, 0);
    Start(3, 1, pfRGB, {200, 200, 200, 200, 200, 200, 200, 200, 200});
    buildUp.SelectSubmethod(4);
    Dab(buildUp, {10, 30, 255});
    std::vector<uint8_t> expected = {200, 200, 200};
    const uint8_t black[3] = {0, 0, 0};
    PaintColor24(black, expected.data(), 100);
    EXPECT_EQ((std::vector<uint8_t>{200, 200, 200}), PixelOf(0));
    EXPECT_EQ(expected, PixelOf(1));
    EXPECT_EQ(expected, PixelOf(2));
}

}  // namespace
