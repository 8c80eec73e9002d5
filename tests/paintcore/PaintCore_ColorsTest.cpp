/*
 * Pins the colour each dab gets, with integer blend routines and fixed colour sources so that
 * results can be worked out by hand. A test writes core.Working, calls BeginStroke, which prepares
 * the well, the bleed weight and the variation table, and then calls ComputeDabColor once per dab.
 * That call leaves its result in DabColor and may also lower core.Working.Opacity. State carries
 * over from dab to dab, so the order of calls matters, and changed settings need a new
 * BeginStroke. Colour bytes are compared in the order blue, green, red.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "PaintCoreLayerFixture.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_Colors.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/RandomLib.h"

namespace {

// Plain integer mixes, so that the expected colours can be worked out by hand.
void Mix24(const void* source, void* destination, uint8_t weight)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(destination);
    // Weight 255 gives the source and 0 keeps the destination. The division truncates, so expected
    // values round down: 200 mixed with 10 at weight 182 is 16420 / 255 = 64.
    for (int c = 0; c < 3; ++c)
        d[c] = uint8_t((s[c] * weight + d[c] * (255 - weight)) / 255);
}
void Composite24(const void* source, void* destination, uint8_t weight)
{
    const auto* s = static_cast<const uint8_t*>(source);
    // The source has a fourth byte, its alpha, which scales the weight: alpha 255 leaves the
    // weight as it is, alpha 0 leaves the destination untouched.
    Mix24(source, destination, uint8_t(weight * s[3] / 255));
}

class FakeColorSources : public TCVPaintCoreColorSources {
public:
    TRGBTriple Foreground() const override { return ForegroundColor; }
    TRGBTriple Background() const override { return {255, 255, 255}; }
    void ForegroundHSL(float& h, float& s, float& l) const override
    {
        // Fixed values that do not follow ForegroundColor, so the HSL table is the same whatever
        // colour a test sets.
        h = 200.0f;
        s = 0.5f;
        l = 0.5f;
    }
    int32_t ColorSetCount() const override { return int32_t(Set.size()); }
    TRGBTriple ColorSetColor(int32_t i) const override { return Set[size_t(i)]; }
    bool RenderGradient(uint8_t* pixels, int32_t width, bool) override
    {
        // Each pixel encodes its own position, so a table entry shows which gradient pixel it came
        // from.
        for (int32_t i = 0; i < width; ++i) {
            pixels[i * 3] = uint8_t(i);
            pixels[i * 3 + 1] = uint8_t(255 - i);
            pixels[i * 3 + 2] = 7;
        }
        return true;
    }
    // Initialised as blue 200, green 100, red 0; the zero red byte matters in the variation test.
    TRGBTriple ForegroundColor{200, 100, 0};
    std::vector<TRGBTriple> Set;
};

class DryingCategory : public TCVPaintCoreGenericCategory {
public:
    using TCVPaintCoreGenericCategory::TCVPaintCoreGenericCategory;
    uint32_t GetCapabilities() override { return Capabilities; }
    uint32_t Capabilities = kCapabilityDryout;
};

class ColorManagerTest : public PaintCoreLayerFixture {
protected:
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        InitBlendRoutines({Mix24, nullptr, Composite24, nullptr});
        SetPaintCoreColorSources(&sources);
        core.Category = &drying;
        // Resaturation 100 starts the well empty, and with no bleed and no drying a dab has the
        // plain foreground colour. Each test then turns on just the effect it examines.
        core.Working.Resaturation = 100;
        core.Working.Bleed = 0;
        core.Working.Dryout = kDryoutNever;
        core.Working.Opacity = 100;
        core.Working.Size = 20;
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetPaintCoreColorSources(nullptr);
        PaintCoreLayerFixture::TearDown();
    }
    TCVPaintCorePoint At(int32_t x, int32_t y)
    {
        TCVPaintCorePoint p;
        // Positions are 16.16 fixed point: 20 becomes 1310720.
        p.X = x << 16;
        p.Y = y << 16;
        return p;
    }
    std::vector<uint8_t> Colour() const { return {colors.DabColor[0], colors.DabColor[1], colors.DabColor[2]}; }
    // The opacities of n dabs, each starting from opacity.
    std::vector<int> Opacities(int n, uint8_t opacity)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            // ComputeDabColor writes the thinned value back, so without this reset the reductions
            // of successive dabs would multiply.
            core.Working.Opacity = opacity;
            colors.ComputeDabColor(At(20, 20));
            out.push_back(core.Working.Opacity);
        }
        return out;
    }
    FakeColorSources sources;
    DryingCategory drying{&core};
    TCVPaintCoreColorManager colors{&core};
};

TEST_F(ColorManagerTest, GammaAndBleedWeights)
{
    EXPECT_EQ(colors.Gamma[0], 0);
    EXPECT_EQ(colors.Gamma[1], 0);
    // The pinned entries fit 255 x (i / 255)^1.5, rounded: for 128 that is 90.7, so 91.
    EXPECT_EQ(colors.Gamma[128], 91);
    EXPECT_EQ(colors.Gamma[254], 254);
    EXPECT_EQ(colors.Gamma[255], 255);
    const std::pair<uint8_t, uint8_t> bleeds[] = {{0, 0}, {50, 157}, {100, 254}};
    for (auto [bleed, weight] : bleeds) {
        core.Working.Bleed = bleed;
        colors.BeginStroke(At(20, 20));
        // The weight is not proportional to the percentage: 50 gives 157, where half of 254 would
        // be 127.
        EXPECT_EQ(colors.BleedWeight, weight) << int(bleed);
    }
}

TEST_F(ColorManagerTest, TheWellMixesTheStartSampleAsItEmpties)
{
    // The layer is (b 10, g 20, r 30), opaque; the foreground (200, 100, 0).
    struct Case {
        uint8_t resaturation;
        int32_t well, step;
        std::vector<uint8_t> first, second;
    };
    // In these cases the well starts at 255 x (100 - resaturation) / 100 and drops by half the
    // resaturation per dab, at least 1. For 20 that is 204 and 10. The first dab's blue is then
    // (10 x 182 + 200 x 73) / 255 = 64 and the second's (10 x 169 + 200 x 86) / 255 = 74, moving
    // towards the foreground's 200.
    const Case cases[] = {
        {100, 0, 50, {200, 100, 0}, {200, 100, 0}},
        {0, 255, 1, {10, 20, 30}, {10, 20, 29}},   // full weight, then Gamma[254] = 254
        {20, 204, 10, {64, 42, 21}, {74, 46, 19}},  // Gamma[204] = 182, then Gamma[194] = 169
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.resaturation));
        core.Working.Resaturation = c.resaturation;
        colors.BeginStroke(At(20, 20));
        EXPECT_EQ(colors.Well, c.well);
        EXPECT_EQ(colors.WellStep, c.step);
        EXPECT_EQ(std::vector<uint8_t>(colors.StartSample, colors.StartSample + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
        colors.ComputeDabColor(At(20, 20));
        EXPECT_EQ(Colour(), c.first);
        colors.ComputeDabColor(At(20, 20));
        EXPECT_EQ(Colour(), c.second);
        EXPECT_EQ(core.Working.Opacity, 100);
    }
    // On a transparent start the well thins the opacity instead.
    layer->Bitmap()->FillRGBA(0);
    core.Working.Resaturation = 0;
    colors.BeginStroke(At(20, 20));
    EXPECT_EQ(colors.StartSample[3], 0);
    EXPECT_EQ(Opacities(2, 200), (std::vector<int>{0, 1}));  // (1 - 255/255) x 200, Round(200 / 255)
    // The transparent sample adds nothing to the colour, which stays the foreground; only the
    // opacity shows the well.
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{200, 100, 0}));
}

TEST_F(ColorManagerTest, DryOutThinsTheOpacityDabByDab)
{
    struct Case {
        uint16_t dryout;
        uint32_t capabilities;
        std::vector<int> opacities;
    };
    const Case cases[] = {
        {10, kCapabilityDryout, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0}},
        {0, kCapabilityDryout, {100, 0, 0}},  // 0 counts as 1
        {kDryoutNever, kCapabilityDryout, {100, 100, 100}},
        {10, 0, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dryout);
        core.Working.Dryout = c.dryout;
        drying.Capabilities = c.capabilities;
        // Starting a stroke also restarts the drying, which each case needs because the one before
        // may have ended at opacity 0.
        colors.BeginStroke(At(20, 20));
        EXPECT_EQ(Opacities(int(c.opacities.size()), 100), c.opacities);
    }
}

TEST_F(ColorManagerTest, VariationTables)
{
    // RGB: red (the third byte) 200 +- 10 %, over round(10 x 5.12) = 51 entries.
    const auto entry = [&](int k) {
        return std::vector<uint8_t>(&colors.VariationTable[size_t(k) * 3], &colors.VariationTable[size_t(k) * 3 + 3]);
    };
    core.Working.ColorVariation = 1;
    core.Working.ColorRange1 = 10;
    // A zero byte steps by the range itself: red 0 runs from 0 (-1 clamped) to 1.
    colors.BeginStroke(At(20, 20));
    ASSERT_EQ(colors.VariationCount, 51);
    EXPECT_EQ(entry(0), (std::vector<uint8_t>{200, 100, 0}));
    EXPECT_EQ(entry(50), (std::vector<uint8_t>{200, 100, 1}));
    sources.ForegroundColor = {50, 100, 200};
    colors.BeginStroke(At(20, 20));
    ASSERT_EQ(colors.VariationCount, 51);
    EXPECT_EQ(entry(0), (std::vector<uint8_t>{50, 100, 180}));
    // The lower half climbs from 180 to 200 in m = 26 steps, so entry 13 is 180 + 20 x 13 / 26 =
    // 190.
    EXPECT_EQ(entry(13), (std::vector<uint8_t>{50, 100, 190}));
    EXPECT_EQ(entry(26), (std::vector<uint8_t>{50, 100, 200}));  // m = Round(25.5) = 26
    EXPECT_EQ(entry(50), (std::vector<uint8_t>{50, 100, 220}));
    // Dabs draw entries 0 .. 49, never the last one.
    RandomSeed(11);
    std::set<int> reds;
    for (int i = 0; i < 3000; ++i) {
        colors.ComputeDabColor(At(20, 20));
        reds.insert(colors.DabColor[2]);
    }
    EXPECT_EQ(*reds.begin(), 180);
    EXPECT_LT(*reds.rbegin(), 220);
    uint8_t table[3];
    // The lookup wraps at the count less one, so like the random draw it leaves out the last
    // entry.
    colors.GetTableColor(50 + 3, table);  // 53 mod 50
    EXPECT_EQ(std::vector<uint8_t>(table, table + 3), entry(3));

    // HSL: ColorRange1 50 gives 256 entries, from hue 100 to 300.
    core.Working.ColorVariation = 0;
    core.Working.ColorRange1 = 50;
    colors.BeginStroke(At(20, 20));
    EXPECT_EQ(colors.VariationCount, 256);
    // The range reaches 100 degrees to either side of hue 200, so entry 0 has hue 100 and entry
    // 128 is back at the foreground's hue.
    const TRGBTriple start = HSLToRGB(100.0f, 0.5f, 0.5f), centre = HSLToRGB(200.0f, 0.5f, 0.5f);
    EXPECT_EQ(entry(0), (std::vector<uint8_t>{start.Blue, start.Green, start.Red}));
    EXPECT_EQ(entry(128), (std::vector<uint8_t>{centre.Blue, centre.Green, centre.Red}));

    sources.ForegroundColor = {200, 100, 0};
    // A one-colour set: every dab and every table lookup gets that colour.
    core.Working.ColorVariation = 2;
    // With one entry the count less one is 0, so neither the draw nor the wrapped lookup can use
    // it as a divisor here.
    sources.Set = {{1, 2, 3}};
    colors.BeginStroke(At(20, 20));
    ASSERT_EQ(colors.VariationCount, 1);
    for (int i = 0; i < 5; ++i) {
        colors.ComputeDabColor(At(20, 20));
        EXPECT_EQ(Colour(), (std::vector<uint8_t>{1, 2, 3}));
        colors.GetTableColor(i * 7, table);
        EXPECT_EQ(std::vector<uint8_t>(table, table + 3), (std::vector<uint8_t>{1, 2, 3}));
    }
    // An empty set: no variation, the foreground colour.
    sources.Set.clear();
    colors.BeginStroke(At(20, 20));
    // ColorVariation is still 2; it is the empty set that switches the variation off.
    EXPECT_FALSE(colors.HasColorVariation());
    colors.ComputeDabColor(At(20, 20));
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{200, 100, 0}));

    // Gradient: 255 entries rendered from the active gradient.
    core.Working.ColorVariation = 3;
    colors.BeginStroke(At(20, 20));
    ASSERT_EQ(colors.VariationCount, 255);
    EXPECT_EQ(entry(254), (std::vector<uint8_t>{254, 1, 7}));
}

TEST_F(ColorManagerTest, BleedPicksUpTheColourUnderTheDab)
{
    core.Working.Bleed = 50;  // weight 157
    colors.BeginStroke(At(20, 20));
    colors.ComputeDabColor(At(20, 20));
    // For blue, (10 x 157 + 200 x 98) / 255 = 83.
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{83, 50, 18}));
    EXPECT_EQ(colors.HasPrevious, 1);
    EXPECT_EQ(std::vector<uint8_t>(colors.PreviousColor, colors.PreviousColor + 3), (std::vector<uint8_t>{83, 50, 18}));
    // Then the previous colour half mixed with the new sample goes in.
    colors.ComputeDabColor(At(20, 20));
    // For blue, 83 and 10 in equal parts give 46, and (46 x 157 + 200 x 98) / 255 = 105.
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{105, 59, 14}));
    // From the second dab on show, the raw layer sample is stored here, not the dab's own colour
    // as after the first.
    EXPECT_EQ(std::vector<uint8_t>(colors.PreviousColor, colors.PreviousColor + 3), (std::vector<uint8_t>{10, 20, 30}));
}

TEST_F(ColorManagerTest, CloneColourFallsBackToThePaperOutsideTheSource)
{
    // The clone is given no source, so there is no pixel to take and the paper colour replaces the
    // foreground.
    TCVPaintCoreClone clone(&core);
    core.Clone = &clone;
    core.Paper = {240, 230, 220};
    core.Working.CloneColor = 1;
    colors.BeginStroke(At(20, 20));
    colors.ComputeDabColor(At(20, 20));
    EXPECT_EQ(Colour(), (std::vector<uint8_t>{240, 230, 220}));
}

}  // namespace
