/*
 * Builds brush tips and bristle sets and checks their sizes, symmetry, brightness and placement.
 * Most tests go through Mask, which returns a finished tip of one byte per pixel, stored row by
 * row. Expected values come from geometry, from comparing two tips, or from limits where the
 * bristles vary at random.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "paintcore/PaintCore_BristleMaskBuilder.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/RandomLib.h"

namespace {

TCVBrushTip Mask(int shape, int size, int profile, int angle, int ratio, int hardness = 0, int edges = 1)
{
    TCVBrushTip tip;
    BuildBrushMask(tip, shape, size, profile, angle, ratio, hardness, edges);
    return tip;
}

// Dimensions are compared too, since a 3 x 5 and a 5 x 3 tip could hold the same bytes.
bool SameMask(const TCVBrushTip& a, const TCVBrushTip& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels;
}

// There is no range check, so x and y must lie inside the tip.
uint8_t At(const TCVBrushTip& t, int x, int y) { return t.Pixels[size_t(y) * t.Width + x]; }

}  // namespace

TEST(BrushMask, RoundSize20)
{
    for (int profile = 0; profile < 5; ++profile) {
        TCVBrushTip t = Mask(tsRound, 20, profile, 0, 100);
        // A diameter of 20 gives 2 * 10 + 1 = 21 pixels; the odd width puts the centre exactly on
        // pixel 10.
        ASSERT_EQ(21, t.Width);
        ASSERT_EQ(21, t.Height);
        EXPECT_EQ(1, t.BytesPerPixel);
        for (auto [x, y] : {std::pair{0, 0}, {20, 0}, {0, 20}, {20, 20}})
            EXPECT_EQ(0, At(t, x, y)) << profile;
        // Symmetric about the centre.
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
                ASSERT_EQ(At(t, x, y), At(t, 20 - x, y));
    }
    EXPECT_EQ(255, At(Mask(tsRound, 20, tpOnePixelEdge, 0, 100), 10, 10));
    // Profiles that fall off are brightest at the centre.
    TCVBrushTip medium = Mask(tsRound, 20, tpMedium, 0, 100);
    EXPECT_GT(At(medium, 10, 10), At(medium, 16, 10));
    EXPECT_GT(At(medium, 16, 10), At(medium, 19, 10));
}

TEST(BrushMask, EquivalentArguments)
{
    EXPECT_TRUE(SameMask(Mask(tsRound, 1, 0, 0, 100), Mask(tsRound, 2, 0, 0, 100)));
    // Sizes above 500 are treated as 500, just as size 1 is treated as 2.
    EXPECT_TRUE(SameMask(Mask(tsRound, 600, 1, 0, 100), Mask(tsRound, 500, 1, 0, 100)));
    EXPECT_TRUE(SameMask(Mask(tsSquare, 30, 2, 30, 87), Mask(tsSquare, 30, 2, 30, 100)));
    EXPECT_TRUE(SameMask(Mask(tsRound, 30, 0, 0, 100, 0, 1), Mask(tsRound, 30, 0, 0, 100, 0, 10)));
    // An angle of 400 is held at 360 rather than wrapped to 40, which would turn the diamond.
    EXPECT_TRUE(SameMask(Mask(tsDiamond, 30, 0, 400, 100), Mask(tsDiamond, 30, 0, 360, 100)));
}

TEST(BrushMask, StretchedSize)
{
    TCVBrushTip t = Mask(tsRound, 41, 0, 0, 50);
    const float R = 20.5f;
    // With radius 20.5 the width is 2 * 21 + 1 = 43. The height radius is 20.5 / 3.85, about 5.3,
    // raised to 6, which gives 13.
    EXPECT_EQ(2 * int(std::ceil(R)) + 1, t.Width);
    EXPECT_EQ(2 * int(std::ceil(R / (50.0f / 13.0f))) + 1, t.Height);
    // Turned a quarter, width and height swap.
    TCVBrushTip turned = Mask(tsRound, 41, 0, 90, 50);
    EXPECT_EQ(t.Width, turned.Height);
    EXPECT_EQ(t.Height, turned.Width);
}

TEST(BrushMask, RadialTableAndTurnDirection)
{
    // A profile that is 0 or 1 at every quarter-pixel sample: each table
    // entry is a sum of four samples times 63.75, cut to a whole number.
    TCVBrushTip edge = Mask(tsRound, 20, tpOnePixelEdge, 0, 100);
    // Sorting and removing duplicates leaves the distinct levels: 0 to 4 samples times 63.75, each
    // cut down.
    std::vector<uint8_t> values(edge.Pixels.begin(), edge.Pixels.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_EQ(values, (std::vector<uint8_t>{0, 63, 127, 191, 255}));

    // A narrow tip turned by 45 degrees lies along the line from the lower
    // left to the upper right (y grows downwards): u = x cos - y sin.
    TCVBrushTip turned = Mask(tsRound, 30, tpOnePixelEdge, 45, 1);
    const int cx = turned.Width / 2, cy = turned.Height / 2;
    // At k = 9 the point to the upper right lies 12.7 along the tip, inside its radius of 15. The
    // mirrored point lies 12.7 across it, far outside the narrow side.
    for (int k = 3; k <= 9; k += 3) {
        EXPECT_EQ(255, At(turned, cx + k, cy - k)) << k;
        EXPECT_EQ(255, At(turned, cx - k, cy + k)) << k;
        EXPECT_EQ(0, At(turned, cx + k, cy + k)) << k;
        EXPECT_EQ(0, At(turned, cx - k, cy - k)) << k;
    }
}

TEST(BrushMask, HardnessAndWatercolourRing)
{
    TCVBrushTip hard = Mask(tsRound, 40, tpMedium, 0, 100, 100);
    // A flat top: every pixel well inside the rim is full.
    for (int x = 20; x < 37; ++x)
        EXPECT_EQ(255, At(hard, x, 20));
    EXPECT_EQ(0, At(hard, 0, 0));

    TCVBrushTip ring = Mask(tsRound, 80, tpWatercolor, 0, 100, 75);
    // Scanning from the centre to the right edge finds the ring's brightest pixel without assuming
    // its exact radius.
    uint8_t rim = 0;
    for (int x = 40; x < ring.Width; ++x)
        rim = std::max(rim, At(ring, x, 40));
    EXPECT_GT(rim, 3 * At(ring, 40, 40));
    EXPECT_GT(At(ring, 40, 40), 0);
}

TEST(BrushMask, TipHelpers)
{
    TCVBrushTip tip;
    // Set beforehand so that the reset by SetTipPixels can be seen.
    tip.Ready = 1;
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    SetTipPixels(tip, 3, 2, src);
    EXPECT_EQ(0, tip.Ready);
    EXPECT_EQ(6, tip.Pixels[5]);

    TCVBrushTip target;
    // A null source only sizes the tip; the caller fills the pixels.
    SetTipPixels(target, 5, 1, nullptr);
    std::fill(target.Pixels.begin(), target.Pixels.end(), 9);
    CopyTipCentred(tip, target);  // offsets (1, 0): only the first source row fits
    EXPECT_EQ((std::vector<uint8_t>{9, 1, 2, 3, 9}), target.Pixels);

    TCVBrushTip small;
    SetTipPixels(small, 1, 1, nullptr);
    // A target smaller than the source crops it: (1 - 3) / 2 = -1 skips the first column, leaving
    // the value 2.
    CopyTipCentred(tip, small);  // offset (-1, 0): the middle column of the first row
    EXPECT_EQ(2, small.Pixels[0]);

    ClearTip(tip);
    EXPECT_EQ(0, tip.Width);
    EXPECT_TRUE(tip.Pixels.empty());
}

TEST(BristleMask, CapturedTipStaysInsideItsSquare)
{
    for (int size : {40, 300}) {  // 300 reaches past the 256-entry variation rows
        TCVBrushTip tip;
        GenerateCapturedTip(tip, size, 1, 1, 50, 20, 60);
        // The side is size + 20 with a ceiling of 255, so 40 gives 60 and 300 gives 255.
        EXPECT_EQ(std::min(size + 20, 255), tip.Width);
        EXPECT_EQ(tip.Width, tip.Height);
        EXPECT_GT(*std::max_element(tip.Pixels.begin(), tip.Pixels.end()), 0);
    }
    TCVBrushTip a, b;
    // The random generator is not reseeded between the two calls, so equal pixels mean the result
    // depends on the arguments alone.
    GenerateCapturedTip(a, 60, 1, 1, 30, 10, 50);
    GenerateCapturedTip(b, 60, 1, 1, 30, 10, 50);
    EXPECT_EQ(a.Pixels, b.Pixels);
}

TEST(BristleMask, SetIsSortedLeftToRight)
{
    TCVPaintCoreBristleSet set;
    BuildBristleSet(set, 40, 1, 0, 100, 1, 0, 4, 300);
    ASSERT_GT(set.size(), 10u);
    // Neighbours may share an offset, but none may step back to the left.
    for (size_t i = 1; i < set.size(); ++i)
        ASSERT_LE(set[i - 1].OffsetX, set[i].OffsetX);
    for (const auto& item : set) {
        EXPECT_GT(item.Strength, 0);
        EXPECT_EQ(5, item.Tip.Width);  // size 4 without clumpiness
        // Bristle centres stay within the radius of 20; the extra 1 leaves room for rounding.
        EXPECT_LT(item.OffsetX * item.OffsetX + item.OffsetY * item.OffsetY, 20 * 20 + 1);
    }

    TCVPaintCoreBristleSet stretched;
    // Lowering this argument from 100 to 40 flattens the set vertically, so fewer bristles fit.
    BuildBristleSet(stretched, 40, 1, 0, 40, 1, 0, 4, 300);
    EXPECT_LT(stretched.size(), set.size());
    for (const auto& item : stretched)
        EXPECT_LE(std::abs(item.OffsetY), 6);

    // Clumpiness varies the bristle sizes at random, and the fixed seed keeps the widths
    // repeatable.
    RandomSeed(1);
    TCVPaintCoreBristleSet clumpy;
    BuildBristleSet(clumpy, 40, 1, 0, 100, 1, 25, 8, 300);
    // The starting values are reversed, so an empty set fails the comparison below.
    int widths[2] = {100, 0};
    for (const auto& item : clumpy) {
        widths[0] = std::min(widths[0], item.Tip.Width);
        widths[1] = std::max(widths[1], item.Tip.Width);
    }
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_GE(widths[0], 3);
    // Width 17 is 2 * 8 + 1, a bristle of size 16 and thus twice the requested 8.
    EXPECT_LE(widths[1], 17);
}
