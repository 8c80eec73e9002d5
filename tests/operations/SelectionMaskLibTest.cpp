/*
 * Checks the blur, dilation, erosion and inversion of mask bitmaps, all of which change the bitmap
 * in place. A test usually turns an Image into a bitmap with ToBitmap, runs one filter and reads
 * the result back with FromBitmap. The result is then compared with numbers worked out by hand,
 * with a property such as symmetry, or with ReferenceBlur and ReferenceMorph. Progress is reported
 * through hooks shared by the whole program, which ProgressProbe installs and removes around a
 * run.
 */
#include "operations/SelectionMaskLib.h"

#include "MaskTestSupport.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace masktest;

// Maps a Morph kind to the library call so that one loop can cover all three. Erode and
// ErodeBorder differ in the flag that decides how pixels beyond the mask count. Progress reporting
// is off.
void Apply(TFGEBitmap* map, int32_t a, Morph kind)
{
    if (kind == Morph::Dilate)
        DilateMask(map, a, false);
    else
        ErodeMask(map, a, kind == Morph::ErodeBorder, false);
}

// Counts the progress calls of one run.
struct ProgressProbe {
    // Starts at -1 so that a hook that was not called differs from one called with 0.
    int32_t Count = -1;
    int32_t Steps = 0;
    ProgressProbe()
    {
        // The hook keeps the address of this probe, so the probe must not be copied or moved, and
        // a second live probe would take over the hooks.
        MaskProgressSetStepCountHook = [this](int32_t count) { Count = count; };
        MaskProgressStepHook = [this] { ++Steps; };
    }
    ~ProgressProbe()
    {
        // Clearing both hooks keeps later filter runs from calling into a destroyed probe.
        MaskProgressSetStepCountHook = nullptr;
        MaskProgressStepHook = nullptr;
    }
};

}  // namespace

// --- the kernel --------------------------------------------------------------------

TEST(SelectionMaskLib, KernelOfRadiusTwoByHand)
{
    // s^2 = 4 / (2 ln 255) = 0.360932, c = 0.721865; w(1) = trunc(255 e^(-1/c))
    // = trunc(63.8) = 63; w(2) = trunc(255 e^(-4/c)) = trunc(255 / 255.0000x),
    // which lands just below or at 1.
    const TCVBlurKernel k = MakeBlurKernel(2.0f);
    // Guards the accesses at h + 2 below. Weights holds 2 * HalfWidth + 1 entries with the centre
    // at index HalfWidth.
    ASSERT_GE(k.HalfWidth, 2);
    const int32_t h = k.HalfWidth;
    EXPECT_EQ(k.Weights[size_t(h)], 255);
    EXPECT_EQ(k.Weights[size_t(h + 1)], 63);
    EXPECT_EQ(k.Weights[size_t(h - 1)], 63);
    EXPECT_LE(k.Weights[size_t(h + 2)], 1);
    EXPECT_EQ(k.Prefix.front(), 0);
    // Prefix holds running totals of the weights, from 0 up to the full sum.
    EXPECT_EQ(k.Prefix.back(), k.Sum);
    int64_t sum = 0;
    for (int32_t w : k.Weights)
        sum += w;
    EXPECT_EQ(k.Sum, sum);
}

TEST(SelectionMaskLib, KernelHalfWidthFollowsTheRadius)
{
    for (float r : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 7.25f, 10.0f, 20.0f, 33.0f, 200.0f}) {
        SCOPED_TRACE(r);
        const TCVBlurKernel k = MakeBlurKernel(r);
        const int32_t c = int32_t(std::ceil(r));
        // Either value is accepted: radius 7.25 may give 8 or 9.
        EXPECT_TRUE(k.HalfWidth == c || k.HalfWidth == c + 1) << k.HalfWidth;
        ASSERT_EQ(k.Weights.size(), size_t(2 * k.HalfWidth + 1));
        for (int32_t i = 0; i < k.HalfWidth; ++i) {
            EXPECT_EQ(k.Weights[size_t(i)], k.Weights[size_t(2 * k.HalfWidth - i)]);
            // Together with the symmetry check this means that the weights never fall on the way
            // to the centre.
            EXPECT_LE(k.Weights[size_t(i)], k.Weights[size_t(i + 1)]);
        }
        // The outermost weights come out 0 or 1.
        EXPECT_LE(k.Weights.front(), 1);
        // The sign of the radius has no effect on the weights.
        EXPECT_EQ(MakeBlurKernel(-r).Weights, k.Weights);
    }
}

// --- the blur -----------------------------------------------------------------------

TEST(SelectionMaskLib, BlurOfASinglePixelRowByHand)
{
    // Height 1: the column pass repeats the single value, the row pass gives
    // out(m) = sum w(k) x(m + k) div D with D = 255 + 2 * 63 + 2 * w(2).
    Image image(7, 1);
    image.at(3, 0) = 255;
    auto map = ToBitmap(image);
    BlurMask(map.get(), false, 2.0f);
    const TCVBlurKernel k = MakeBlurKernel(2.0f);
    const int64_t D = k.Sum;
    const int64_t w2 = k.Weights[size_t(k.HalfWidth + 2)];
    const Image out = FromBitmap(map.get());
    // Divisions truncate. If w(2) is 1, D is 383 and the row reads 0, 0, 41, 169, 41, 0, 0; if it
    // is 0, D is 381 and the middle reads 42, 170, 42. Taking w2 and D from the kernel makes the
    // test hold in both cases.
    const std::vector<int64_t> expected{0, 255 * w2 / D, 255 * 63 / D, 255 * 255 / D, 255 * 63 / D, 255 * w2 / D, 0};
    for (int32_t x = 0; x < 7; ++x)
        EXPECT_EQ(out.at(x, 0), expected[size_t(x)]) << x;
    EXPECT_EQ(out.at(3, 0), 255 * 255 / D);
    EXPECT_LT(out.at(3, 0), 255);
}

TEST(SelectionMaskLib, BlurEdgeCases)
{
    {
        SCOPED_TRACE("uniform 255 stays 255");
        Image image(100, 70, 255);
        auto map = ToBitmap(image);
        // The kernel also reaches beyond the image. If that area counted as 0, the rim would
        // darken, so this pins down the edge handling as well as the division by the full sum.
        BlurMask(map.get(), false, 13.0f);
        EXPECT_EQ(FromBitmap(map.get()).P, image.P);
    }
    {
        SCOPED_TRACE("vertical step edge");
        const int32_t p = 40;
        Image image(100, 20);
        for (int32_t y = 0; y < image.H; ++y)
            for (int32_t x = p; x < image.W; ++x)
                image.at(x, y) = 255;
        auto map = ToBitmap(image);
        BlurMask(map.get(), false, 6.0f);
        // Taken from the kernel because the half width may be the rounded-up radius or one more.
        const int32_t h = MakeBlurKernel(6.0f).HalfWidth;
        const Image out = FromBitmap(map.get());
        for (int32_t y = 0; y < image.H; ++y)
            for (int32_t x = 0; x < image.W; ++x) {
                // The window of x covers x - h to x + h. Left of p - h it sees only 0, and from p
                // + h on only 255, so those pixels must stay exact.
                if (x < p - h || x >= p + h) {
                    ASSERT_EQ(out.at(x, y), image.at(x, y)) << x << "," << y;
                }
                // Weights are not negative, so moving the window towards the bright side can never
                // lower the result.
                if (x > 0) {
                    ASSERT_GE(out.at(x, y), out.at(x - 1, y)) << x << "," << y;
                }
            }
    }
    {
        SCOPED_TRACE("a single pixel spreads symmetrically");
        Image image(41, 41);
        // (20, 20) is the exact centre of 41 x 41, so the mirror of x is 40 - x.
        image.at(20, 20) = 255;
        auto map = ToBitmap(image);
        BlurMask(map.get(), false, 4.5f);
        const Image out = FromBitmap(map.get());
        EXPECT_GT(out.at(20, 20), 0);
        for (int32_t y = 0; y < 41; ++y)
            for (int32_t x = 0; x < 41; ++x) {
                ASSERT_EQ(out.at(x, y), out.at(40 - x, y));
                ASSERT_EQ(out.at(x, y), out.at(x, 40 - y));
                // Swapping x and y is checked apart from the mirrors because columns and rows are
                // handled in separate passes, and rounding between them could favour one
                // direction.
                ASSERT_EQ(out.at(x, y), out.at(y, x));
            }
    }
    {
        SCOPED_TRACE("radius 0 changes nothing and reports no progress");
        const Image image = RandomImage(50, 30, 7);
        auto map = ToBitmap(image);
        ProgressProbe probe;
        BlurMask(map.get(), true, 0.0f);
        EXPECT_EQ(FromBitmap(map.get()).P, image.P);
        // Progress was requested, yet not even the step count may be announced when there is
        // nothing to do.
        EXPECT_EQ(probe.Count, -1);
        EXPECT_EQ(probe.Steps, 0);
    }
}

TEST(SelectionMaskLib, BlurMatchesTheFormulaOnRandomMasks)
{
    struct Case {
        int32_t W, H;
        float Radius;
    };
    // Sizes that cut tiles and strips; radii below, near and above the sides.
    for (const Case& c : {Case{150, 90, 0.7f}, Case{130, 70, 2.0f}, Case{65, 129, -5.5f}, Case{200, 3, 13.0f},
                          Case{40, 40, 60.0f}, Case{1, 77, 3.0f}}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " r " << c.Radius);
        // The seed depends on the size alone, so a failing case can be repeated with the same
        // pixels.
        const Image image = RandomImage(c.W, c.H, uint32_t(c.W * 31 + c.H));
        auto map = ToBitmap(image);
        ProgressProbe probe;
        BlurMask(map.get(), true, c.Radius);
        // The blur announces width plus height steps, 150 + 90 = 240 for the first case, and must
        // then report exactly that many.
        EXPECT_EQ(probe.Count, c.W + c.H);
        EXPECT_EQ(probe.Steps, c.W + c.H);
        const Image expected = ReferenceBlur(image, c.Radius);
        const Image out = FromBitmap(map.get());
        // Compared byte for byte, without tolerance, so a change in rounding or in the order of
        // the passes can make this fail.
        ASSERT_EQ(out.P, expected.P);
    }
}

// --- the disc filters -------------------------------------------------------------

TEST(SelectionMaskLib, DiscHalfHeights)
{
    // Entry dx is the half height of the disc dx columns from its centre, giving a + 1 entries.
    // The values fit round(sqrt(a^2 - (dx - 0.5)^2)) for dx of 1 or more: with a = 2, sqrt(3.75) =
    // 1.94 -> 2 and sqrt(1.75) = 1.32 -> 1.
    EXPECT_EQ(DiscHalfHeights(1), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(DiscHalfHeights(2), (std::vector<int32_t>{2, 2, 1}));
    EXPECT_EQ(DiscHalfHeights(3), (std::vector<int32_t>{3, 3, 3, 2}));
    // round(sqrt(25 - 20.25)) = round(2.18) = 2; round(sqrt(25 - 12.25)) = 4.
    EXPECT_EQ(DiscHalfHeights(5), (std::vector<int32_t>{5, 5, 5, 4, 4, 2}));
}

TEST(SelectionMaskLib, DilateOfASinglePixelIsTheDisc)
{
    for (int32_t a : {1, 3}) {
        SCOPED_TRACE(a);
        Image image(11, 11);
        // 200 rather than 255 shows that dilation spreads the value it finds and does not raise it
        // to full selection.
        image.at(5, 5) = 200;
        auto map = ToBitmap(image);
        DilateMask(map.get(), a, false);
        const Image out = FromBitmap(map.get());
        const std::vector<int32_t> hd = DiscHalfHeights(a);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                const int32_t dx = std::abs(x - 5), dy = std::abs(y - 5);
                // dx <= a has to be tested first, since hd ends at index a.
                const bool inside = dx <= a && dy <= hd[size_t(dx)];
                ASSERT_EQ(out.at(x, y), inside ? 200 : 0) << x << "," << y;
            }
    }
    // Radius 1 is the 3 x 3 block.
    Image image(5, 5);
    image.at(2, 2) = 255;
    auto map = ToBitmap(image);
    DilateMask(map.get(), 1, false);
    const Image out = FromBitmap(map.get());
    int32_t set = 0;
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 3; ++x)
            set += out.at(x, y) == 255;
    EXPECT_EQ(set, 9);
    // Nine in the block and nine in the whole image together rule out any set pixel outside the
    // block.
    EXPECT_EQ(std::count(out.P.begin(), out.P.end(), 255), 9);
}

TEST(SelectionMaskLib, ErodeBorders)
{
    for (int32_t a : {1, 4}) {
        SCOPED_TRACE(a);
        const Image full(30, 20, 255);
        auto map = ToBitmap(full);
        // With the flag off, pixels beyond the mask count as not selected, so a rim of width a is
        // lost: for a = 4, 30 x 20 keeps a core of 22 x 12.
        ErodeMask(map.get(), a, false, false);
        const Image out = FromBitmap(map.get());
        for (int32_t y = 0; y < full.H; ++y)
            for (int32_t x = 0; x < full.W; ++x) {
                const bool border = x < a || y < a || x >= full.W - a || y >= full.H - a;
                ASSERT_EQ(out.at(x, y), border ? 0 : 255) << x << "," << y;
            }
        auto kept = ToBitmap(full);
        // With the flag on, a full mask has no edge to erode from and must come back unchanged.
        ErodeMask(kept.get(), a, true, false);
        EXPECT_EQ(FromBitmap(kept.get()).P, full.P);
    }
    // With BorderSelected the left side repeats the first column and the right
    // side counts as selected: a dark first column spreads, a full last
    // column does not erode.
    Image image(10, 5, 255);
    for (int32_t y = 0; y < 5; ++y)
        image.at(0, y) = 100;
    auto map = ToBitmap(image);
    ErodeMask(map.get(), 2, true, false);
    const Image out = FromBitmap(map.get());
    for (int32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(out.at(0, y), 100);
        // Column 2 still reaches column 0 with radius 2 and takes its minimum, 100. Column 3
        // reaches no further than column 1 and stays 255.
        EXPECT_EQ(out.at(2, y), 100);
        EXPECT_EQ(out.at(3, y), 255);
        EXPECT_EQ(out.at(9, y), 255);
    }
}

TEST(SelectionMaskLib, MorphologyMatchesTheDiscOnRandomMasks)
{
    struct Case {
        int32_t W, H, Radius;
    };
    // Includes discs larger than the image, such as radius 30 on 12 x 9, and an image one pixel
    // wide, where the window runs over both sides at once.
    for (const Case& c : {Case{70, 45, 1}, Case{130, 67, 2}, Case{66, 70, 3}, Case{90, 40, 7}, Case{50, 31, 20},
                          Case{12, 9, 30}, Case{1, 20, 2}}) {
        for (Morph kind : {Morph::Dilate, Morph::Erode, Morph::ErodeBorder}) {
            SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " a " << c.Radius << " kind " << int(kind));
            const Image image = RandomImage(c.W, c.H, uint32_t(c.W + 1000 * c.Radius));
            // A new bitmap for each kind, because the filter overwrites its input; all three kinds
            // start from the same pixels.
            auto map = ToBitmap(image);
            Apply(map.get(), c.Radius, kind);
            ASSERT_EQ(FromBitmap(map.get()).P, ReferenceMorph(image, c.Radius, kind).P);
        }
    }
}

TEST(SelectionMaskLib, MorphologyProgressAndRadiusBelowOne)
{
    const Image image = RandomImage(40, 33, 3);
    auto map = ToBitmap(image);
    {
        ProgressProbe probe;
        // A radius below 1, whether zero or negative, leaves the mask as it is and reports no
        // steps.
        DilateMask(map.get(), 0, true);
        ErodeMask(map.get(), -3, false, true);
        EXPECT_EQ(FromBitmap(map.get()).P, image.P);
        EXPECT_EQ(probe.Steps, 0);
    }
    ProgressProbe probe;
    ErodeMask(map.get(), 2, false, true);
    // Erosion reports one step for each of the 33 rows, unlike the blur, which counts width plus
    // height.
    EXPECT_EQ(probe.Count, 33);
    EXPECT_EQ(probe.Steps, 33);
}

TEST(SelectionMaskLib, InvertSelectionBitmap)
{
    const Image image = RandomImage(70, 66, 5);
    auto map = ToBitmap(image);
    InvertSelectionBitmap(map.get());
    const Image out = FromBitmap(map.get());
    // Partial values are mirrored too, not just swapped between 0 and 255: 55 becomes 200.
    for (size_t i = 0; i < image.P.size(); ++i)
        ASSERT_EQ(out.P[i], 255 - image.P[i]);
}
