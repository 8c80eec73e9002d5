/*
 * Checks the resampling code from its parts up to whole images: filter kernels, the weight tables
 * built from them, block sizes, stretching, affine drawing, masked copying and clipped copying.
 * Small images are written into bitmaps, drawn and read back as bytes, then compared with values
 * worked out by hand. The last test instead compares the row-wise affine drawing with a
 * pixel-by-pixel version over many transformations. Tests that draw call InitBlendRoutines first.
 */
#include "operations/BitmapStretchingLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Transformation.h"
#include "operations/DocumentGeometryLib.h"
#include "paintcore/PaintCore_LowLevel.h"

#include "support/BitmapPixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Builds one cluster, the list of source pixels that make up a target pixel. Each pair is a source
// position and its weight, where 256 is the whole.
TCVCluster C(std::initializer_list<TCVPointRec> points)
{
    return TCVCluster(points);
}

TEST(MappingTable, HandComputedTablesOfEnlargingReducingAndDegenerateAxes)
{
    // Triangle, 2 -> 3: s = 2, centres 0, 0.5, 1.
    EXPECT_EQ(BuildMappingTable(0, 2, 3, 1),
              (TCVMappingTable{C({{0, 256}}), C({{0, 128}, {1, 128}}), C({{1, 256}})}));
    // Box, 4 -> 2: s = 1/3, step 3, the kernel widened to 3 source pixels,
    // each weight round(256 / 3) = 85; the middle entry takes the missing 1,
    // positions past the edge clamp to it.
    EXPECT_EQ(BuildMappingTable(0, 4, 2, 0),
              (TCVMappingTable{C({{0, 85}, {0, 86}, {1, 85}}), C({{2, 85}, {3, 86}, {3, 85}})}));
    // A source one pixel wide: every target takes it whole.
    EXPECT_EQ(BuildMappingTable(0, 1, 3, 4), (TCVMappingTable(3, C({{0, 256}}))));
    // An empty source range gives an empty table, not three clusters without entries.
    EXPECT_TRUE(BuildMappingTable(5, 5, 3, 1).empty());
    // One target pixel: the scale 0 becomes 0.0001, every weight rounds to 0
    // and the empty cluster takes the pixel under its centre.
    EXPECT_EQ(BuildMappingTable(0, 100, 1, 3), (TCVMappingTable{C({{0, 256}})}));
    // The scale is taken between the centres of the first and last pixels, (50 - 1) / (100 - 1),
    // so the ends of both axes meet. With one target pixel that would be 0, and the lower limit
    // takes over.
    EXPECT_EQ(StretchAxisScale(100, 50), 49.0f / 99.0f);
    EXPECT_EQ(StretchAxisScale(100, 1), 0.0001f);
}

TEST(MappingTable, SameSizeIsTheIdentityForTheNarrowFiltersAndEveryClusterSumsTo256)
{
    // At equal sizes the centres fall on whole source positions, and these filters give nothing to
    // a neighbour at distance 1. Filters 3 and 5 are left out because they do: 1/6 and 1/18 in the
    // kernel test below.
    for (int32_t filter : {0, 1, 2}) {
        const TCVMappingTable table = BuildMappingTable(0, 37, 37, filter);
        for (int32_t i = 0; i < 37; ++i)
            EXPECT_EQ(table[size_t(i)], C({{i, 256}})) << filter << " " << i;
    }
    for (int32_t filter = 0; filter < kStretchFilterCount; ++filter)
        for (const auto& [from, to] : {std::pair{100, 50}, {7, 300}, {300, 7}, {64, 65}, {1000, 3}}) {
            for (const TCVCluster& cluster : BuildMappingTable(0, from, to, filter)) {
                int32_t sum = 0;
                for (const TCVPointRec& p : cluster) {
                    // The sum is what keeps an even area at its own brightness. Weights rounded
                    // one by one can miss it, as with 3 * 85 = 255, so the table has to put the
                    // difference back into an entry.
                    sum += p.Weight;
                    EXPECT_GE(p.Position, 0);
                    EXPECT_LT(p.Position, from);
                }
                EXPECT_EQ(sum, 256) << filter << " " << from << " -> " << to;
            }
        }
}

TEST(StretchFilters, KernelsAtTheirPinnedPoints)
{
    // The box includes 0.5 and excludes -0.5, so a pixel exactly between two boxes of width 1
    // belongs to one of them and is not counted twice.
    EXPECT_EQ(StretchFilterKernel(0, 0.5f), 1.0f);
    EXPECT_EQ(StretchFilterKernel(0, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(StretchFilterKernel(1, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(StretchFilterKernel(2, 0.5f), 0.70710678f);
    // At whole distances the weights add up to 1: 2/3 in the middle and 1/6 on either side. Filter
    // 5 does the same with 8/9 and twice 1/18.
    EXPECT_FLOAT_EQ(StretchFilterKernel(3, 0.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(StretchFilterKernel(3, 1.0f), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(StretchFilterKernel(4, 0.0f), 1.0f);
    // The zero crossing is compared with a small tolerance, since a float result need not come out
    // as exactly 0.
    EXPECT_NEAR(StretchFilterKernel(4, 1.0f), 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(StretchFilterKernel(5, 0.0f), 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(StretchFilterKernel(5, 1.0f), 1.0f / 18.0f);
    EXPECT_EQ(StretchFilterKernel(5, 2.0f), 0.0f);
    EXPECT_EQ(StretchFilterRadius(4), 3.0f);
}

TEST(StretchBlockSize, FollowsTheWidthRatioOnly)
{
    int32_t w = 0, h = 0;
    // The sides agree with 128 times the width ratio, rounded and held at 128 for enlargements:
    // 128 * 0.333 = 42.6 gives 43, and 128 / 100 gives 1.
    const struct {
        int32_t from, to, side;
    } cases[] = {{100, 50, 64}, {100, 200, 128}, {100, 100, 128}, {100, 1, 1}, {1000, 333, 43}};
    for (const auto& c : cases) {
        // The heights differ by a factor of 500, so a block size that took them into account would
        // not match the expected side.
        StretchBlockSize({0, 0, c.from, 10}, {0, 0, c.to, 5000}, w, h);
        EXPECT_EQ(w, c.side) << c.from << " -> " << c.to;
        EXPECT_EQ(h, c.side);
    }
}

TEST(StretchBitmap, KnownPatternsAgainstHandComputedPixels)
{
    InitBlendRoutines();
    TFGEBitmap source, target;
    source.SetSize(4, 1, pfGray);
    // With a single row the vertical weight is the full 256, and two weights multiply to 65536.
    // The shift by 16 undoes that and drops the fraction, so 19.9 becomes 19.
    WritePixels(&source, {0, 60, 120, 240});
    // Box 4 -> 2: (60 x 85 x 256) >> 16 = 19; ((120 x 85 + 240 x 171) x 256) >> 16 = 200.
    target.SetSize(2, 1, pfGray);
    StretchBitmap(&source, &target, 0);
    EXPECT_EQ(ReadPixels(&target), (Bytes{19, 200}));
    // Triangle 2 -> 3 of a 4-byte pixel: every byte alone, alpha included.
    source.SetSize(2, 1, pfRGBA);
    // The middle pixel is the plain half of both, with 127.5 cut to 127 in the alpha. The colour
    // of the clear pixel counts in full here, unlike in the bilinear affine drawing tested further
    // down.
    WritePixels(&source, {0, 100, 200, 0, 200, 50, 0, 255});
    target.SetSize(3, 1, pfRGBA);
    StretchBitmap(&source, &target, 1);
    EXPECT_EQ(ReadPixels(&target), (Bytes{0, 100, 200, 0, 100, 75, 100, 127, 200, 50, 0, 255}));
}

TEST(StretchBitmap, SameSizeReproducesEveryBlockOfTheSource)
{
    InitBlendRoutines();
    for (uint8_t format : {pfGray, pfRGB, pfRGBA}) {
        TFGEBitmap source, target;
        // At equal widths the blocks are 128 pixels wide and high, so this size needs three
        // columns and two rows of them, the last ones cut short. Random bytes make a misplaced
        // block or seam visible.
        source.SetSize(300, 140, format);
        const Bytes pixels = RandomBytes(size_t(300) * 140 * source.BytesPerPixel(), format);
        WritePixels(&source, pixels);
        for (int32_t filter : {0, 1, 2}) {
            target.SetSize(300, 140, format);
            StretchBitmap(&source, &target, filter);
            EXPECT_EQ(ReadPixels(&target), pixels) << int(format) << " " << filter;
        }
    }
}

TEST(StretchBitmap, SharpenedEnlargementsOfAHardEdgeStayInRange)
{
    InitBlendRoutines();
    TFGEBitmap source, target;
    source.SetSize(8, 2, pfGray);
    WritePixels(&source, {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255});
    // These filters overshoot beside a hard edge, so sums can leave the range 0 to 255 and have to
    // be clamped before they are stored.
    for (int32_t filter : {4, 5}) {
        target.SetSize(40, 2, pfGray);
        StretchBitmap(&source, &target, filter);
        const Bytes out = ReadPixels(&target);
        // Both ends reach their extremes (the lobes are clamped, not wrapped).
        EXPECT_EQ(out.front(), 0) << filter;
        // Index 39 is the end of the first target row, over the white end of the source.
        EXPECT_EQ(out[39], 255) << filter;
        // From black to white the row may fall by at most 8 from one pixel to the next, which
        // leaves room for slight ringing. A value wrapped around the byte range would drop much
        // further.
        for (size_t i = 1; i < 40; ++i)
            EXPECT_GE(int(out[i]) + 8, int(out[i - 1])) << filter << " at " << i;
    }
}

// A 4 x 4 grey source with pixel (x, y) = 10 x (4y + x) + 5.
struct AffineFixture : ::testing::Test {
    // Runs before each test on a new fixture object, so a translation added in one test does not
    // carry over to the next.
    void SetUp() override
    {
        InitBlendRoutines();
        Source.SetSize(4, 4, pfGray);
        Bytes pixels(16);
        for (int i = 0; i < 16; ++i)
            pixels[size_t(i)] = uint8_t(10 * i + 5);
        WritePixels(&Source, pixels);
        // The corners are the first and last pixel, both inclusive, so 3 and not 4 stands for the
        // full width and height.
        T.SetSourceRect(0, 0, 3, 3);
    }
    TFGEBitmap Source;
    TFGEAffineTransformation T;
};

TEST_F(AffineFixture, NearestCopiesTheWholeSourceIncludingItsLastRowAndColumn)
{
    TFGEBitmap target;
    target.SetSize(4, 4, pfGray);
    // All source values end in 5, so a 99 in the result could only come from the fill.
    const uint8_t fill = 99;
    TransformBitmapAffine(&Source, &target, &T, 0, &fill);
    EXPECT_EQ(ReadPixels(&target), ReadPixels(&Source));
}

TEST_F(AffineFixture, OutsideTheBoundsStaysAndInsideButOffTheSourceTakesTheFill)
{
    TFGEBitmap target;
    target.SetSize(8, 4, pfGray);
    // The 7 marks pixels that are not drawn at all, as opposed to 99 for those drawn without a
    // source pixel behind them.
    FillMapRectGray(&target, 0, 0, 8, 4, 7);
    T.Translate(2, 0);
    const uint8_t fill = 99;
    TransformBitmapAffine(&Source, &target, &T, 0, &fill);
    // Bounds (1, 0, 6, 4): column 1 maps to x = -1, columns 2..5 copy the
    // source, columns 0, 6 and 7 are outside and keep their 7.
    const Bytes out = ReadPixels(&target);
    for (int y = 0; y < 4; ++y) {
        const Bytes row(out.begin() + y * 8, out.begin() + y * 8 + 8);
        const auto s = [&](int x) { return uint8_t(10 * (4 * y + x) + 5); };
        EXPECT_EQ(row, (Bytes{7, 99, s(0), s(1), s(2), s(3), 7, 7})) << y;
    }
}

TEST_F(AffineFixture, BilinearWeightsFollowTheFixedPointFraction)
{
    TFGEBitmap target;
    target.SetSize(4, 1, pfGray);
    T.Translate(0.5f, 0);
    const uint8_t fill = 0;
    TransformBitmapAffine(&Source, &target, &T, 1, &fill);
    // Target x maps to x - 0.5: fraction 128, fx = 128 / 255; x = 0 lands on
    // the whole pixel -1, outside the source, and takes the fill.
    const Bytes out = ReadPixels(&target);
    // The fraction has 256 steps but is divided by 255, so a half counts as 128 / 255. Between 5
    // and 15 that gives 10.02, rounded to 10.
    const auto mix = [](double a, double b) { return uint8_t(std::nearbyint(a + (b - a) * 128.0 / 255.0)); };
    EXPECT_EQ(out, (Bytes{0, mix(5, 15), mix(15, 25), mix(25, 35)}));
    EXPECT_EQ(out[1], 10);
    // A quarter-pixel shift: fraction 192, 200 x 192 / 255 = 150.6.
    TFGEBitmap two, onto;
    two.SetSize(2, 1, pfGray);
    WritePixels(&two, {0, 200});
    onto.SetSize(2, 1, pfGray);
    // Target pixel 1 maps to 0.75. This case tells the divisors apart: dividing by 256 would give
    // exactly 150 instead of 151.
    TFGEAffineTransformation quarter;
    quarter.SetSourceRect(0, 0, 1, 0);
    quarter.Translate(0.25f, 0);
    TransformBitmapAffine(&two, &onto, &quarter, 1, &fill);
    EXPECT_EQ(ReadPixels(&onto)[1], 151);
}

TEST(TransformBitmapAffine, BilinearColoursAreWeightedByAlpha)
{
    InitBlendRoutines();
    TFGEBitmap source, target;
    source.SetSize(3, 1, pfRGBA);
    // Opaque blue beside a transparent red: the mix stays blue, half
    // transparent; two transparent neighbours stay transparent.
    WritePixels(&source, {200, 0, 0, 255, 0, 0, 100, 0, 50, 50, 50, 0});
    TFGEAffineTransformation t;
    t.SetSourceRect(0, 0, 2, 0);
    t.Translate(0.5f, 0);
    target.SetSize(3, 1, pfRGBA);
    const uint8_t fill[4] = {0, 0, 0, 0};
    TransformBitmapAffine(&source, &target, &t, 1, fill);
    const Bytes out = ReadPixels(&target);
    // Only the opaque pixel has a say in the colour, so the blue stays 200, where a plain mix
    // would give about 100 with some red. The alpha itself is mixed plainly: 255 * (1 - 128 / 255)
    // = 127.
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), (Bytes{200, 0, 0, 127}));
    // With no alpha on either side there is nothing to weight the colours by, and the result is
    // all zero instead of a trace of 100 or 50.
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), (Bytes{0, 0, 0, 0}));
}

TEST(MaskedCopy, BlendsThroughTheMaskAndRefusesRectanglesOfDifferentSizes)
{
    InitBlendRoutines();
    TFGEBitmap source, target, mask;
    source.SetSize(3, 1, pfRGBA);
    WritePixels(&source, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255});
    mask.SetSize(4, 1, pfGray);
    // The 9 lies before the mask rectangle, which starts at column 1. If that offset were ignored,
    // the first pixel would be blended with 9 instead of copied.
    WritePixels(&mask, {9, 255, 0, 255});
    target.SetSize(3, 2, pfRGBA);
    const Bytes before = RandomBytes(3 * 2 * 4, 1);
    WritePixels(&target, before);
    // The mask rectangle is two pixels wide and the others are three, so the call must leave the
    // whole target as it was.
    MaskedCopy(&source, {0, 0, 3, 1}, &target, {0, 1, 3, 2}, &mask, {1, 0, 3, 1}, false);
    EXPECT_EQ(ReadPixels(&target), before);
    // From a cleared target: mask 255 copies, mask 0 leaves transparent.
    MaskedCopy(&source, {0, 0, 3, 1}, &target, {0, 1, 3, 2}, &mask, {1, 0, 4, 1}, true);
    const Bytes out = ReadPixels(&target);
    // The first 12 bytes are the upper row of three pixels, outside the target rectangle; clearing
    // must not reach it. In the lower row the middle pixel loses its random bytes although its
    // mask is 0.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), Bytes(before.begin(), before.begin() + 12));
    EXPECT_EQ(Bytes(out.begin() + 12, out.end()), (Bytes{10, 20, 30, 255, 0, 0, 0, 0, 70, 80, 90, 255}));
}

TEST(CopyMapRect, DrawsShiftedAndClippedThroughTheRowRoutine)
{
    InitBlendRoutines();
    TFGEBitmap source, target;
    source.SetSize(3, 2, pfGray);
    WritePixels(&source, {1, 2, 3, 4, 5, 6});
    target.SetSize(3, 3, pfGray);
    FillMapRectGray(&target, 0, 0, 3, 3, 9);
    // The target rectangle starts at column -1, so the first source column is cut off. The 2, 3
    // and 5, 6 move to columns 0 and 1 of the lower rows, and the 9s around them stay.
    CopyMapRect(&source, source.GetBoundsRect(), &target, bmRaw, {-1, 1, 2, 3});
    EXPECT_EQ(ReadPixels(&target), (Bytes{9, 9, 9, 2, 3, 9, 5, 6, 9}));
}

TEST(ResampleQuality, MapsToFiltersAndBack)
{
    EXPECT_EQ(FilterOfResampleQuality(0), 0);
    EXPECT_EQ(FilterOfResampleQuality(1), 1);
    // The quality numbers are not filter numbers: quality 2 stands for filter 3. A filter with no
    // quality of its own, such as 4, maps back to -1.
    EXPECT_EQ(FilterOfResampleQuality(2), 3);
    EXPECT_EQ(ResampleQualityOfFilter(3), 2);
    EXPECT_EQ(ResampleQualityOfFilter(4), -1);
}

} // namespace

namespace {

// A source whose every byte differs from its neighbours'; with 4 bytes, the
// alphas mix opaque, clear and every value between.
void FillVaried(TFGEBitmap* map)
{
    Bytes pixels = RandomBytes(size_t(map->Width()) * map->Height() * map->BytesPerPixel(), 11);
    if (map->BytesPerPixel() == 4)
        for (int32_t y = 0; y < map->Height(); ++y)
            for (int32_t x = 0; x < map->Width(); ++x) {
                uint8_t& alpha = pixels[(size_t(y) * map->Width() + x) * 4 + 3];
                // Cells of 7 x 5 pixels take the four kinds in turn, so different alphas meet at
                // many borders. The third kind keeps only 0 to 2, where colours weighted by alpha
                // react most to rounding.
                const int kind = (x / 7 + y / 5) % 4;
                alpha = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? uint8_t(alpha % 3) : alpha;
            }
    WritePixels(map, pixels);
}

}  // namespace

// The row-wise rendering gives every byte the pixel-by-pixel reference
// gives, nearest and bilinear, for turns, exact and odd scales, flips, skews,
// sub-pixel shifts, source rectangles inside and beyond the bitmap, targets
// that cut the bounds, and 1-, 3- and 4-byte maps (alphas opaque, clear and
// between; an opacity below full).
TEST(TransformBitmapAffine, RowWiseRenderingMatchesThePixelByPixelReference)
{
    InitBlendRoutines();
    // These are constexpr so that the lambdas below can use them without a capture. A lambda with
    // a capture would not convert to the function pointer in Case.
    constexpr int32_t W = 300, H = 220;
    struct Case {
        const char* name;
        void (*setup)(TFGEAffineTransformation&);
        int32_t targetWidth, targetHeight;
    };
    const Case cases[] = {
        {"turn 30", [](TFGEAffineTransformation& t) { SetupBitmapRotation(t, W, H, 30); }, 370, 345},
        {"turn -17.3 about a point",
         [](TFGEAffineTransformation& t) {
             t.SetSourceRect(0, 0, W - 1, H - 1);
             t.Rotate(140, 90, -17.3f);
         },
         320, 260},
        {"quarter", [](TFGEAffineTransformation& t) { t.Scale(0.25f, 0.25f); }, 80, 60},
        {"half", [](TFGEAffineTransformation& t) { t.Scale(0.5f, 0.5f); }, 160, 120},
        {"twice", [](TFGEAffineTransformation& t) { t.Scale(2, 2); }, 610, 450},
        {"odd scales", [](TFGEAffineTransformation& t) { t.Scale(3.7f, 0.13f); }, 700, 40},
        {"flipped across", [](TFGEAffineTransformation& t) {
             // Scaling by -1 puts the image at columns -299 to 0, and the shift by W - 1 = 299
             // brings it back to 0 to 299. The upright flip does the same with 219 rows.
             t.Scale(-1, 1);
             t.Translate(W - 1, 0);
         }, 300, 220},
        {"flipped upright", [](TFGEAffineTransformation& t) {
             t.Scale(1, -1);
             t.Translate(0, H - 1);
         }, 300, 220},
        {"skewed", [](TFGEAffineTransformation& t) { t.Skew(0.3f, -0.2f); t.Translate(0, 60); }, 380, 300},
        {"sub-pixel shift", [](TFGEAffineTransformation& t) { t.Translate(0.37f, -0.81f); }, 302, 222},
        {"part of the source, turned",
         [](TFGEAffineTransformation& t) {
             t.SetSourceRect(20, 15, 250, 170);
             t.Rotate(130, 90, 10);
         },
         300, 220},
        {"source rectangle beyond the bitmap",
         [](TFGEAffineTransformation& t) {
             // The rectangle is larger than the bitmap on all sides, so part of the drawn area has
             // no source pixel behind it.
             t.SetSourceRect(-10, -10, 400, 300);
             t.Rotate(0, 0, 5);
             t.Translate(30, 0);
         },
         320, 260},
        {"target cuts the bounds",
         [](TFGEAffineTransformation& t) {
             t.Rotate(0, 0, 45);
             t.Translate(-40, -30);
         },
         150, 190},
    };
    for (const uint8_t format : {pfGray, pfRGB, pfRGBA}) {
        TFGEBitmap source;
        source.SetSize(W, H, format);
        FillVaried(&source);
        if (format == pfRGBA)
            source.SetMasterAlpha(200);
        const int bpp = source.BytesPerPixel();
        // Four different bytes, so that a swapped or shifted channel in the fill shows up.
        const uint8_t fill[4] = {17, 34, 51, 68};
        for (const Case& c : cases) {
            for (const int32_t smooth : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.name << " format " << int(format) << " smooth " << smooth);
                TFGEAffineTransformation t;
                // Each case starts from the whole bitmap as source; setup comes afterwards so that
                // a case can replace this rectangle with its own.
                t.SetSourceRect(0, 0, W - 1, H - 1);
                c.setup(t);
                TFGEBitmap fast, reference;
                // Both targets begin with the same random bytes. Pixels outside the drawn area
                // must then match as well, which catches a row written too far.
                const Bytes before = RandomBytes(size_t(c.targetWidth) * c.targetHeight * bpp, 5);
                for (TFGEBitmap* target : {&fast, &reference}) {
                    target->SetSize(c.targetWidth, c.targetHeight, format);
                    WritePixels(target, before);
                }
                TransformBitmapAffine(&source, &fast, &t, smooth, fill);
                TransformBitmapAffineReference(&source, &reference, &t, smooth, fill);
                const Bytes got = ReadPixels(&fast);
                ASSERT_EQ(got, ReadPixels(&reference));
                // Two targets left untouched would also be equal, so this makes sure that the
                // drawing changed something.
                EXPECT_NE(got, before) << "something was drawn";
            }
        }
    }
}
