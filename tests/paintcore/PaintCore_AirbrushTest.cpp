/*
 * Checks how a single dab gets from a mask onto the layer, and how the airbrush makes its masks.
 * The dab tests swap the blend routines for one that writes the weight into the pixel, so
 * placement, clipping, opacity and selection can be read off the layer as numbers. Further tests
 * run the real routines for the transparency lock and check the choice between colour and relief.
 * The rest work on masks alone: shifting by a fraction of a pixel, then spraying and scattering,
 * which are repeatable because the random generator is seeded first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PaintCoreLayerFixture.h"
#include "engine/FGE_Composite.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/RandomLib.h"

namespace {

// Writes the weight into the blue and green bytes, so the test sees which
// weight reached which pixel while alpha stays as it was.
void RecordWeight(const void*, void* destination, uint8_t weight)
{
    auto* d = static_cast<uint8_t*>(destination);
    d[0] = weight;
    d[1] = weight;
}

// The routines are shared state: a test that needs real blending has to install it again, and the
// choice is made after the table has been filled.
void UseRecordingBlend()
{
    InitBlendRoutines({RecordWeight, RecordWeight, RecordWeight, RecordWeight});
    SelectBlendRoutines(false);
}

// A 5 x 5 mask of the values 10, 20, ..., 250, row by row.
struct CountingMask {
    uint8_t values[25];
    TCVTipBuffer mask;
    CountingMask()
    {
        // Row r and column c hold 10 x (5r + c + 1), so a blue byte on the layer tells which mask
        // pixel landed there. The last value, 250, still fits in a byte.
        for (int i = 0; i < 25; ++i)
            values[i] = uint8_t(10 * (i + 1));
        mask.View(values, 5, 5);
    }
};

class DabTest : public PaintCoreLayerFixture {
protected:
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        UseRecordingBlend();
        // Full opacity and colour only, so the recorded weight equals the mask value unless a test
        // changes one of them.
        core.Working.Opacity = 255;
        core.Working.ImpastoDrawTo = 0;
        ViewUpdateHook = [this](const TFGERect& r) { refreshed.push_back(r); };
    }
    std::vector<TFGERect> refreshed;
};

TEST_F(DabTest, AreaIsPlacedOnTheLayerAndClippedToIt)
{
    // A 5 x 5 dab reaches from two pixels before to two after the whole pixel below its position.
    // Painted is what the layer keeps of it, and maskX, maskY is the first mask pixel left after
    // clipping.
    struct Case {
        double x, y;
        int32_t layerX, layerY;
        TFGERect painted;  // layer pixels; empty: the layer stays unchanged
        int32_t maskX, maskY;
    };
    const Case cases[] = {
        {20, 20, 0, 0, {18, 18, 23, 23}, 0, 0},
        {0, 0, 0, 0, {0, 0, 3, 3}, 2, 2},           // centred on the corner: the lower-right quarter
        {129.9, 69.5, 0, 0, {127, 67, 130, 70}, 0, 0},
        {-0.5, 10, 0, 0, {0, 8, 2, 13}, 3, 0},      // whole pixel -1: rounds towards minus infinity
        {52, 41, 50, 40, {0, 0, 5, 4}, 0, 1},       // a layer away from the origin
        {300, 300, 0, 0, {}, 0, 0},
        {-3, 20, 0, 0, {}, 0, 0},                   // Right ends exactly on the layer's left edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        MakeLayer(130, 70, c.layerX, c.layerY);
        // The refresh list is emptied for each case, so that the count of one below belongs to
        // this dab.
        refreshed.clear();
        CountingMask m;
        PlaceDab(c.x, c.y);
        ApplyMaskDab(m.mask, category);
        const std::vector<uint8_t> pixels = Pixels();
        for (int32_t y = 0; y < 70; ++y)
            for (int32_t x = 0; x < 130; ++x) {
                const bool inside = x >= c.painted.Left && x < c.painted.Right && y >= c.painted.Top &&
                                    y < c.painted.Bottom;
                // For the dab on the corner, layer pixel (0, 0) reads index (0 + 2) x 5 + 2 = 12
                // of the mask, which is 130. Outside the painted part the background's blue of 10
                // must remain.
                const uint8_t expected =
                    inside ? m.values[(y - c.painted.Top + c.maskY) * 5 + (x - c.painted.Left + c.maskX)] : 10;
                ASSERT_EQ(At(pixels, x, y)[0], expected) << x << "," << y;
                ASSERT_EQ(At(pixels, x, y)[3], 255);
            }
        if (c.painted.Right > c.painted.Left) {
            ASSERT_EQ(refreshed.size(), 1u);
            // The view is told in document coordinates, so the layer's position is added: the
            // layer at (50, 40) reports {50, 40, 55, 44}.
            EXPECT_EQ(refreshed[0], (TFGERect{c.painted.Left + c.layerX, c.painted.Top + c.layerY,
                                              c.painted.Right + c.layerX, c.painted.Bottom + c.layerY}));
        } else {
            EXPECT_TRUE(refreshed.empty());
        }
    }
}

TEST_F(DabTest, OpacityAndSelectionWeighTheMask)
{
    // The selection covers columns 20..29 of the document at half strength.
    selection.SetMaskSize(10, 70, 20, 0);
    selection.Mask()->FillGray(128);
    struct Case {
        bool selectionActive;
        uint8_t opacity;
        double x;
        int32_t column;     // a column of the dab (the dab spans x - 2 .. x + 2)
        uint8_t expected;   // at that column in the mask's last row (mask value 210 + column offset * 10)
    };
    const Case cases[] = {
        {false, 128, 20, 22, 125},  // 250 x 128 / 255 = 125.5 -> 125
        {false, 255, 20, 22, 250},
        {true, 255, 20, 22, 125},   // 250 x 128 div 255 = 125
        {true, 128, 20, 22, 63},    // 125 x 128 / 255 = 62.75 -> 63
        {true, 255, 20, 19, 10},    // left of the selection: unchanged
        {true, 255, 60, 60, 10},    // the whole dab outside the selection's bounds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selectionActive << " " << int(c.opacity) << " " << c.column);
        MakeLayer(130, 70, 0, 0);
        // Category and method each hold this flag, and the test keeps the two equal.
        category.SelectionActive = c.selectionActive;
        method.SelectionActive = c.selectionActive;
        core.Working.Opacity = c.opacity;
        CountingMask m;
        PlaceDab(c.x, 20);
        ApplyMaskDab(m.mask, category);
        // With the dab centred on row 20, row 22 is the mask's last. Column 22 of a dab at x 20 is
        // its fifth column, which holds 250.
        EXPECT_EQ(At(Pixels(), c.column, 22)[0], c.expected);
    }
    // Outside the selection's bounds no pixel of the layer changes.
    category.SelectionActive = method.SelectionActive = 1;
    MakeLayer(130, 70, 0, 0);
    const std::vector<uint8_t> before = Pixels();
    CountingMask m;
    PlaceDab(60, 20);
    ApplyMaskDab(m.mask, category);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(DabTest, TransparencyLockKeepsAlpha)
{
    InitCompositeTables();
    // Called without arguments this replaces the recording routine from SetUp, as the lock only
    // shows with real blending.
    InitBlendRoutines();
    // Columns 0..9 transparent, 10.. half covered.
    std::vector<uint8_t> pixels(size_t(130) * 70 * 4);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            uint8_t* p = &pixels[(size_t(y) * 130 + x) * 4];
            p[0] = p[1] = p[2] = 0;
            p[3] = x < 10 ? 0 : 128;
        }
    core.DabColor[0] = core.DabColor[1] = core.DabColor[2] = 200;
    uint8_t full[25];
    std::memset(full, 255, sizeof full);
    TCVTipBuffer mask;
    mask.View(full, 5, 5);
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        // Both passes change the layer, so each starts from the same pixels. The corner 129, 69 is
        // inclusive, and a row is 130 x 4 bytes.
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 129, 69, pixels.data(), 130 * 4);
        SelectBlendRoutines(locked);
        // The dab spans columns 8 to 12: two transparent ones and three half covered ones.
        PlaceDab(10, 20);
        ApplyMaskDab(mask, category);
        const std::vector<uint8_t> after = Pixels();
        for (int32_t x = 8; x <= 12; ++x) {
            const uint8_t* p = At(after, x, 20);
            if (x < 10) {
                // One comparison serves both passes: alpha must stay as it was with the lock and
                // must change without it.
                EXPECT_EQ(p[3] == 0, locked) << x;
            } else {
                EXPECT_EQ(p[3] == 128, locked) << x;
                // The lock holds back alpha but not colour, so red moves towards 200 in either
                // pass.
                EXPECT_GT(p[2], 100) << x;
            }
        }
    }
}

using TMember = void (*)(TCVPaintCoreGenericCategory&, const TCVTipBuffer&);

// Marks the first byte of each pixel and treats the area as packed, with no gap between rows.
void PaintNinetyNine(TCVPaintCoreGenericCategory&, TCVDabArea& area)
{
    for (int32_t i = 0; i < (area.Right - area.Left) * (area.Bottom - area.Top); ++i)
        area.Pixels[i * area.BytesPerPixel] = 99;
}
void AirbrushNinetyNine(TCVPaintCoreGenericCategory& c, const TCVTipBuffer&, TCVDabArea& area)
{
    PaintNinetyNine(c, area);
}
void StampNinetyNine(TCVPaintCoreGenericCategory& c, const TBrushDataHolder32&, TCVDabArea& area)
{
    PaintNinetyNine(c, area);
}

TEST_F(DabTest, ImpastoDrawToChoosesColourReliefOrBoth)
{
    layer->AllocateImpasto();
    core.Impasto = [](const TCVTipBuffer&, TCVDabArea& area) {
        // The area may come without relief, so the pointer is tested before writing. The value 77
        // is just a mark to look for.
        if (area.Relief != nullptr)
            std::memset(area.Relief, 77, size_t(area.Right - area.Left) * (area.Bottom - area.Top) * area.ReliefBytesPerPixel);
    };
    // Wraps four functions with different parameters in one signature, so that the cases can pick
    // them by index.
    const TMember members[] = {
        [](TCVPaintCoreGenericCategory& c, const TCVTipBuffer& m) { ApplyMaskDab(m, c); },
        [](TCVPaintCoreGenericCategory& c, const TCVTipBuffer& m) { ApplyAirbrushDab(m, c, AirbrushNinetyNine); },
        [](TCVPaintCoreGenericCategory& c, const TCVTipBuffer& m) {
            // The stamp takes a colour frame instead of a mask; only its size matters here, since
            // the paint routine ignores the content.
            TBrushDataHolder32 frame;
            frame.Allocate(m.Width, m.Height);
            ApplyStampDab(frame, c, StampNinetyNine);
        },
        [](TCVPaintCoreGenericCategory& c, const TCVTipBuffer& m) { ApplyPixelDab(m, c, PaintNinetyNine); },
    };
    struct Case {
        int member;
        uint8_t drawTo;
        bool colour, relief;
    };
    const Case cases[] = {
        {0, 0, true, false}, {0, 1, false, true}, {0, 2, true, true},
        {1, 0, true, false}, {1, 1, false, true}, {1, 2, true, true},
        {2, 2, true, false}, {3, 2, true, false},  // stamp and pixel dabs have no relief step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << " " << int(c.drawTo));
        MakeLayer(130, 70, 0, 0);
        // Layer and relief are both reset for each case, so a 77 or a changed blue byte comes from
        // this dab.
        layer->ReliefBitmap()->FillRelief(0);
        core.ImpastoCalls = 0;
        core.Working.ImpastoDrawTo = c.drawTo;
        CountingMask m;
        PlaceDab(40, 30);
        members[c.member](category, m.mask);
        EXPECT_EQ(At(Pixels(), 40, 30)[0] != 10, c.colour);
        EXPECT_EQ(core.ImpastoCalls, c.relief ? 1 : 0);
        const std::vector<uint8_t> relief = Pixels(layer->ReliefBitmap());
        // The relief has 3 bytes per pixel where the colour has 4, so pixel (40, 30) lies at 3940
        // x 3 = 11820.
        EXPECT_EQ(relief[(size_t(30) * 130 + 40) * 3], c.relief ? 77 : 0);
    }
}

// --- sub-pixel placement ----------------------------------------------------

TEST(ShiftDabMask, MovesTheMaskByTheFractionOfAPixel)
{
    FakePaintCore core;
    TCVPaintCoreGenericCategory category(&core);
    const uint8_t source[9] = {100, 200, 50, 0, 255, 7, 9, 11, 13};
    struct Case {
        uint8_t antiAlias;
        double x, y;
        uint8_t expected[9];
    };
    // At x 10.25 a pixel keeps three quarters of itself and takes a quarter of its left neighbour:
    // 200 x 0.75 + 100 x 0.25 = 175. The first column has 0 for a neighbour, so 100 becomes 75,
    // and fractions are cut off, as 87.5 to 87.
    const Case cases[] = {
        {0, 10.5, 10.5, {100, 200, 50, 0, 255, 7, 9, 11, 13}},   // anti-aliasing off
        {1, 10.0, -3.0, {100, 200, 50, 0, 255, 7, 9, 11, 13}},   // whole pixels
        {1, 10.5, 4.0, {50, 150, 125, 0, 127, 131, 4, 10, 12}},  // half of itself, half of the left neighbour
        {1, 4.0, 10.5, {50, 100, 25, 50, 227, 28, 4, 133, 10}},  // the same from above
        {1, 10.25, 0.0, {75, 175, 87, 0, 191, 69, 6, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        core.Working.AntiAlias = c.antiAlias;
        category.CurrentPoint.X = TFixed(c.x * 65536.0);
        category.CurrentPoint.Y = TFixed(c.y * 65536.0);
        TCVTipBuffer mask;
        mask.View(source, 3, 3);
        ShiftDabMask(mask, category);
        // The mask keeps its size, so whatever would move past the right or lower edge is lost.
        ASSERT_EQ(mask.Width, 3);
        EXPECT_EQ(std::vector<uint8_t>(mask.Pixels, mask.Pixels + 9), std::vector<uint8_t>(c.expected, c.expected + 9));
    }
    // Left of the layer's origin the fraction is x - floor(x): -0.75 moves
    // like 0.25.
    core.Working.AntiAlias = 1;
    TCVTipBuffer left, right;
    left.View(source, 3, 3);
    right.View(source, 3, 3);
    category.CurrentPoint.X = TFixed(-0.75 * 65536.0);
    category.CurrentPoint.Y = 0;
    ShiftDabMask(left, category);
    category.CurrentPoint.X = TFixed(0.25 * 65536.0);
    ShiftDabMask(right, category);
    EXPECT_EQ(std::vector<uint8_t>(left.Pixels, left.Pixels + 9), std::vector<uint8_t>(right.Pixels, right.Pixels + 9));
}

// --- spray --------------------------------------------------------------------

class SprayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCompositeTables();
        tip.Width = tip.Height = 41;
        tip.BytesPerPixel = 1;
        // A flat tip of 200 gives the spray a known ceiling that differs from a full 255.
        tip.Pixels.assign(41 * 41, 200);
        core.Tip.Width = core.Tip.Height = 0;
        core.Tip = tip;
        core.Working.Size = 40;
    }
    // The draws a spray or scatter consumed from the shared generator.
    int32_t DrawsConsumed(uint32_t seed, void (TCVPaintCoreAirbrush::*make)(TCVTipBuffer&))
    {
        // Draws once more after the call, then starts again from the same seed and counts the
        // draws until that value turns up. If the call used 4 numbers, the value is found at n =
        // 4. With 2^30 possible values a chance match before that is very unlikely, and -1 means
        // none was found in 10000 draws.
        RandomSeed(seed);
        TCVTipBuffer mask;
        (airbrush.*make)(mask);
        const int32_t after = Random(1 << 30);
        RandomSeed(seed);
        for (int32_t n = 0; n < 10000; ++n)
            if (Random(1 << 30) == after)
                return n;
        return -1;
    }
    FakePaintCore core;
    // Takes the address of core, so it has to be declared after it.
    TCVPaintCoreAirbrush airbrush{&core};
    TCVBrushTip tip;
};

TEST_F(SprayTest, DropletCountFollowsTheFlowAndTheDropletHeight)
{
    // The droplet of this size is 5 pixels high.
    core.Working.Feature = 4;
    TCVTipBuffer mask;
    // One spray up front has the droplet for Feature 4 in place, so that its height can be checked
    // before the counts that depend on it.
    airbrush.SprayMask(mask);
    ASSERT_EQ(airbrush.Droplets[4].Height, 5);
    struct Case {
        uint8_t flow;
        int32_t droplets;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {6, 9}, {100, 159}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flow));
        core.Working.AirbrushFlow = c.flow;
        // Each droplet takes two random numbers, so a flow of 6 with its 9 droplets uses 18, and a
        // flow of 0 uses none.
        EXPECT_EQ(DrawsConsumed(1234, &TCVPaintCoreAirbrush::SprayMask), 2 * c.droplets);
    }
}

TEST_F(SprayTest, SprayIsRepeatableAndStaysInsideTheTipsValue)
{
    core.Working.Feature = 6;
    core.Working.AirbrushFlow = 60;
    RandomSeed(99);
    TCVTipBuffer first, second;
    airbrush.SprayMask(first);
    RandomSeed(99);
    airbrush.SprayMask(second);
    ASSERT_EQ(first.Width, 41);
    ASSERT_EQ(first.Height, 41);
    EXPECT_EQ(first.Storage, second.Storage);
    // Droplets pull the mask towards the tip's value, never beyond it.
    const uint8_t top = *std::max_element(first.Storage.begin(), first.Storage.end());
    EXPECT_LE(top, 200);
    // Without a lower limit an empty mask would pass the check for repeatability and the ceiling
    // as well.
    EXPECT_GT(top, 100);
    RandomSeed(100);
    airbrush.SprayMask(second);
    // Another seed must change the result; otherwise the equality above would say nothing about
    // the generator.
    EXPECT_NE(first.Storage, second.Storage);
}

TEST_F(SprayTest, DropletsLargerThanTheTipAreClippedToTheMask)
{
    core.Tip.Width = core.Tip.Height = 3;
    core.Tip.Pixels.assign(9, 255);
    core.Working.Feature = 20;
    core.Working.Size = 40;
    core.Working.AirbrushFlow = 100;
    // Many seeds try many landing places, with droplets hanging over different edges of the 3 x 3
    // mask.
    for (uint32_t seed = 0; seed < 50; ++seed) {
        RandomSeed(seed);
        TCVTipBuffer mask;
        airbrush.SprayMask(mask);
        ASSERT_EQ(mask.Storage.size(), 9u);
    }
    EXPECT_EQ(airbrush.Droplets[20].Height, airbrush.Droplets[20].Width);
    // Confirms that the droplet really was larger than the tip, without which no clipping would
    // have been tested.
    EXPECT_GT(airbrush.Droplets[20].Height, 3);
}

TEST_F(SprayTest, ScatterTakesTipPixelsInsideTheCircleOnly)
{
    // A tip whose value tells where it was read.
    for (int32_t i = 0; i < 41 * 41; ++i)
        core.Tip.Pixels[size_t(i)] = uint8_t(1 + i % 251);
    core.Working.AirbrushFlow = 40;  // (40 div 4) x 20 + 1 = 201 pixels tried
    EXPECT_EQ(DrawsConsumed(5, &TCVPaintCoreAirbrush::ScatterMask), 2 * 201);
    // The same seed as in the count, so this mask comes from the same 402 draws.
    RandomSeed(5);
    TCVTipBuffer mask;
    airbrush.ScatterMask(mask);
    int set = 0;
    for (int32_t y = 0; y < 41; ++y)
        for (int32_t x = 0; x < 41; ++x) {
            const uint8_t v = mask.Storage[size_t(y) * 41 + x];
            if (v == 0)
                continue;
            ++set;
            // A taken pixel keeps its place and its value; scattering copies from the tip and does
            // not move anything.
            EXPECT_EQ(v, core.Tip.Pixels[size_t(y) * 41 + x]);
            EXPECT_LT((x - 20) * (x - 20) + (y - 20) * (y - 20), 400);
            // The last row and column of the 41 pixel tip stay empty, as positions run from 0 to
            // 39.
            EXPECT_LT(x, 40);
            EXPECT_LT(y, 40);
        }
    // Spread evenly over a 40 x 40 square, about 79 % of the 201 tries, some 158, fall inside the
    // circle. Repeats lower that number, so 100 is a cautious limit.
    EXPECT_GT(set, 100);
}

}  // namespace
