/*
 * Pins the cover method from its arithmetic up to painted pixels. The first tests fix the contrast
 * ramp and the coverage rules at the ends of the grain range, and the next checks what selecting a
 * submethod changes. The last two paint a dab on a transparent layer, where the alpha left behind
 * is the coverage itself. One of them recomputes that coverage for each tip pixel from the same
 * CoverageRules, so it checks which rule is applied and at which position, while the rules
 * themselves are held by the earlier tests.
 */
#include <gtest/gtest.h>

#include "PaintCoreStrokeFixture.h"
#include "paintcore/PaintCore_CoverMethod.h"

namespace {

TEST(ContrastRampTest, PinnedValues)
{
    // The ramp is 0 up to 35 and 255 from 220 on, with 128 mapped to itself. The pairs on both
    // sides of each end catch a shift by one entry.
    const std::pair<int, int> pinned[] = {{0, 0},     {35, 0},    {36, 1},    {39, 5},    {47, 16},   {48, 17},
                                          {64, 39},   {95, 83},   {128, 128}, {143, 148}, {176, 194}, {207, 237},
                                          {208, 239}, {219, 254}, {220, 255}, {223, 255}, {255, 255}};
    for (const auto& [input, value] : pinned)
        EXPECT_EQ(value, ContrastRamp[input]) << input;
    for (int i = 1; i < 256; ++i) {
        EXPECT_GE(ContrastRamp[i], ContrastRamp[i - 1]) << i;
        // 255 levels are spread over about 185 inputs, so some steps must be 2, but a larger jump
        // would show as a visible edge in a soft tip.
        EXPECT_LE(ContrastRamp[i] - ContrastRamp[i - 1], 2) << i;
    }
}

TEST(CoverageRulesTest, GrainExtremes)
{
    // Truncating division, so 77 x 40 = 3080 gives 12.
    auto t = [](int i) { return int(i / 255); };
    for (int p : {0, 19, 77, 200, 255})
        for (int a : {1, 40, 255}) {
            SCOPED_TRACE(testing::Message() << "p " << p << " a " << a);
            // Grainy flat: full cover at grain 0, the paper value at 255.
            EXPECT_EQ(255, CoverageRules::GrainyFlat(0, p));
            EXPECT_EQ(p, CoverageRules::GrainyFlat(255, p));
            // Grainy soft: nothing at grain 0, t[p a] at 255.
            EXPECT_EQ(0, CoverageRules::GrainySoft(0, p, a));
            EXPECT_EQ(t(p * a), CoverageRules::GrainySoft(255, p, a));
            // Grainy edge: nothing at grain 255; at 0 all or nothing at 20.
            EXPECT_EQ(0, CoverageRules::GrainyEdge(255, p, a));
            // The grid covers both outcomes: paper 200 with tip 40 gives 31 and paints fully,
            // paper 19 with tip 255 gives 19 and paints nothing.
            EXPECT_EQ(t(p * a) >= 20 ? 255 : 0, CoverageRules::GrainyEdge(0, p, a));
            // Grainy hard: h = p - 80 at grain 255, p + 118 at 0 (clamped).
            const int h255 = std::clamp(p - 80, 0, 255), h0 = std::clamp(p + 118, 0, 255);
            EXPECT_EQ(Times35Table[ContrastRamp[t(a * h255)]],
                      CoverageRules::GrainyHard(CoverageRules::GrainyHardThreshold(255), p, a));
            EXPECT_EQ(Times35Table[ContrastRamp[t(a * h0)]],
                      CoverageRules::GrainyHard(CoverageRules::GrainyHardThreshold(0), p, a));
        }
    EXPECT_EQ(80, CoverageRules::GrainyHardThreshold(255));
    EXPECT_EQ(-118, CoverageRules::GrainyHardThreshold(0));
    // These values fit 80 - 2 x round(99 x (255 - grain) / 255). Rounding before doubling makes
    // the threshold move in steps of two, so it goes from -18 to -20 without passing -19.
    EXPECT_EQ(-18, CoverageRules::GrainyHardThreshold(128));  // round(49.31) = 49
    EXPECT_EQ(-20, CoverageRules::GrainyHardThreshold(127));  // round(49.69) = 50
    // The edge threshold sits at exactly 20.
    EXPECT_EQ(255, CoverageRules::GrainyEdge(0, 255, 20));
    EXPECT_EQ(0, CoverageRules::GrainyEdge(0, 255, 19));
}

class CoverMethodTest : public PaintCoreStrokeFixture {
protected:
    // The cast is unchecked and relies on method id 0 being the cover method.
    TCVPaintCoreCoverMethod& Cover() { return static_cast<TCVPaintCoreCoverMethod&>(*core->FindMethod(0)); }
};

TEST_F(CoverMethodTest, SubmethodsSetSoftnessRoutineAndTipPostProcessing)
{
    TCVPaintCoreCoverMethod& cover = Cover();
    ASSERT_EQ(6u, cover.Submethods.size());
    EXPECT_EQ(QStringLiteral("Cover"), cover.Key);
    EXPECT_EQ(QStringLiteral("Grainy Edge Flat Cover"), cover.Submethods[4].Key);
    EXPECT_EQ(QStringLiteral("Struktur Hart"), cover.Submethods[5].Caption);
    const uint8_t soft[6] = {0, 1, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        cover.SelectSubmethod(i);
        EXPECT_EQ(soft[i], cover.Soft);
        TCVBrushTip tip;
        tip.Width = 3;
        tip.Height = 1;
        tip.BytesPerPixel = 1;
        // One empty, one barely set and one middle pixel: hard submethods raise any nonzero value
        // to 255, soft ones keep all three as they are.
        tip.Pixels = {0, 1, 128};
        uint8_t abort = 0;
        cover.PostProcessTip(settings, tip, abort);
        EXPECT_EQ(soft[i] ? (std::vector<uint8_t>{0, 1, 128}) : (std::vector<uint8_t>{0, 255, 255}), tip.Pixels);
        // Grain applies from the grainy submethods on.
        EXPECT_EQ(i >= 2, (cover.GetCapabilities(0x02A7EF7F) & 8u) != 0);
        // Starts at a value that is neither 0 nor 1, so the check fails if BeginStroke leaves the
        // flag unwritten.
        uint8_t hard = 7;
        cover.BeginStroke(hard);
        EXPECT_EQ(soft[i] ? 0 : 1, hard);
    }
    // An index outside the list changes only the stored index.
    cover.SelectSubmethod(2);
    const auto routine = cover.DabRoutine;
    cover.SelectSubmethod(7);
    EXPECT_EQ(7, cover.Submethod);
    EXPECT_EQ(0, cover.Soft);
    EXPECT_TRUE(routine == cover.DabRoutine);
}

TEST_F(CoverMethodTest, GrainyDabsTakeTheirCoverageFromThePaper)
{
    // A transparent layer: the alpha of each painted pixel is its coverage.
    const struct {
        int32_t Submethod;
        uint8_t Grain;
    } cases[] = {{2, 100}, {3, 60}, {5, 40}};  // grain in percent
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Submethod);
        MakeLayer(64, 48, PackARGB(0, 0, 0, 0));
        layer->SetLocation({4.0f, 3.0f, 68.0f, 51.0f});  // grain is read at document positions
        Brush(0, c.Submethod);
        settings.Size = 15;
        settings.Grain = c.Grain;
        // Without a controller the grain stays at the set percentage, so a single g holds for the
        // whole dab.
        settings.GrainController = csNone;
        settings.Profile = 2;
        // The core is reused across the cases and the settings are written directly, so a tip kept
        // from the previous case must not be used again.
        core->InvalidateTip();
        Stroke({{30, 24}});
        const TCVBrushTip* tip = core->GetTip();
        const std::vector<uint8_t> pixels = Pixels();
        const uint8_t g = PercentToByte[c.Grain];
        // This threshold depends on the grain alone, so it is computed once for all pixels.
        const int32_t k = CoverageRules::GrainyHardThreshold(g);
        int checked = 0;
        for (int32_t ty = 0; ty < tip->Height; ++ty)
            for (int32_t tx = 0; tx < tip->Width; ++tx) {
                const uint8_t a = tip->Pixels[size_t(ty) * tip->Width + tx];
                // Document position and layer position of the tip pixel.
                const int32_t dx = 30 - tip->Width / 2 + tx, dy = 24 - tip->Height / 2 + ty;
                const uint8_t p = FakeStrokePresets::Grain(dx, dy);
                // Pixels outside the tip stay at 0 explicitly, because GrainyFlat takes no tip
                // value and would report cover there too.
                uint8_t coverage = 0;
                if (a != 0)
                    coverage = c.Submethod == 2   ? CoverageRules::GrainyFlat(g, p)
                               : c.Submethod == 3 ? CoverageRules::GrainySoft(g, p, a)
                                                  : CoverageRules::GrainyHard(k, p, a);
                EXPECT_EQ(coverage, At(pixels, dx - 4, dy - 3)[3]) << dx << "," << dy;
                checked += coverage != 0;
            }
        // Without this count the comparison would also pass if the dab and the expected coverage
        // were both empty.
        EXPECT_GT(checked, 20);
    }
}

TEST_F(CoverMethodTest, GrainyEdgePaintsAtTheWorkingOpacityOrNotAtAll)
{
    MakeLayer(64, 48, PackARGB(0, 0, 0, 0));
    Brush(0, 4);
    settings.Size = 15;
    // At grain 0 the edge rule yields only 0 or 255, so each pixel is either skipped or painted at
    // the full working opacity.
    settings.Grain = 0;
    settings.GrainController = csNone;
    settings.Opacity = 90;
    settings.Profile = 2;
    Stroke({{30, 24}});
    const std::vector<uint8_t> pixels = Pixels();
    int painted = 0, skipped = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t alpha = At(pixels, x, y)[3];
            EXPECT_TRUE(alpha == 0 || alpha == PercentToByte[90]) << x << "," << y << " " << int(alpha);
            painted += alpha != 0;
            // Only gaps in the 7 x 7 square around the centre count, well inside the tip, so the
            // empty area around the dab cannot satisfy the check.
            skipped += alpha == 0 && std::abs(x - 30) <= 3 && std::abs(y - 24) <= 3;
        }
    EXPECT_GT(painted, 10);
    EXPECT_GT(skipped, 0);  // dark paper leaves holes even in the middle
}

}  // namespace
