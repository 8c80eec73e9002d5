#include <gtest/gtest.h>

#include "paintcore/PaintCore_TipRotation.h"

namespace {

TCVTipBuffer Filled(int w, int h, uint8_t (*value)(int x, int y))
{
    TCVTipBuffer b;
    b.Allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Storage[size_t(y) * w + x] = value(x, y);
    return b;
}

uint8_t At(const TCVTipBuffer& b, int x, int y) { return b.Pixels[size_t(y) * b.Width + x]; }

}  // namespace

TEST(TipRotation, UnchangedDabKeepsItsBuffer)
{
    const uint8_t pixels[4] = {1, 2, 3, 4};
    TCVTipBuffer mask;
    mask.View(pixels, 2, 2);
    TransformDabMask(mask, 20, 20, 0, false);
    EXPECT_EQ(pixels, mask.Pixels);
    EXPECT_EQ(2, mask.Width);
}

TEST(TipRotation, Sizes)
{
    TCVTipBuffer m = Filled(10, 4, [](int, int) -> uint8_t { return 255; });
    TransformDabMask(m, 10, 10, 270, false);  // turned by 90 degrees
    EXPECT_EQ(4, m.Width);
    EXPECT_EQ(10, m.Height);

    TCVTipBuffer target;
    RotateScaleMask(Filled(10, 4, [](int, int) -> uint8_t { return 1; }), 90, true, target, 1.0f);
    EXPECT_EQ(4, target.Width);
    EXPECT_EQ(10, target.Height);

    TCVTipBuffer tiny = Filled(5, 5, [](int, int) -> uint8_t { return 200; });
    TransformDabMask(tiny, 10, 1, 360, false);
    EXPECT_EQ(2, tiny.Width);
    EXPECT_EQ(2, tiny.Height);

    // 1/10 as a single is a little above 0.1: 25 times it is just above 2.5
    // in extended precision (3 pixels), while a single product would round
    // to exactly 2.5 and then to the even 2.
    TCVTipBuffer tenth = Filled(25, 25, [](int, int) -> uint8_t { return 200; });
    TransformDabMask(tenth, 10, 1, 360, false);
    EXPECT_EQ(3, tenth.Width);
    EXPECT_EQ(3, tenth.Height);

    TCVTipBuffer doubled = Filled(6, 3, [](int, int) -> uint8_t { return 7; });
    TransformDabMask(doubled, 10, 20, 360, true);
    EXPECT_EQ(12, doubled.Width);
    EXPECT_EQ(6, doubled.Height);
}

TEST(TipRotation, QuarterTurnMovesPixels)
{
    // A mask whose left column is set: angle 270 turns it by 360 - 270 = 90
    // degrees, the source column x = 4 - target row, so it becomes the bottom row.
    TCVTipBuffer m = Filled(5, 5, [](int x, int) -> uint8_t { return x == 0 ? 255 : 0; });
    TCVTipBuffer t;
    RotateScaleMask(m, 270, true, t, 1.0f);
    ASSERT_EQ(5, t.Width);
    int rowSums[5] = {};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            rowSums[y] += At(t, x, y) != 0;
    EXPECT_EQ(rowSums[4], 5);
    EXPECT_EQ(rowSums[0], 0);

    // The stamp turns the other way for the same angle.
    TBrushDataHolder32 stamp;
    stamp.Allocate(5, 5);
    for (int y = 0; y < 5; ++y)
        stamp.Storage[size_t(y) * 5 * 4 + 3] = 255;  // alpha of the left column
    RotateStamp(stamp, 10, 10, 90, true);
    TCVTipBuffer maskTurn = Filled(5, 5, [](int x, int) -> uint8_t { return x == 0 ? 255 : 0; });
    TransformDabMask(maskTurn, 10, 10, 90, true);
    bool stampTop = true, maskTop = true;
    for (int x = 0; x < 5; ++x) {
        stampTop &= stamp.Pixels[size_t(x) * 4 + 3] == 255;
        maskTop &= At(maskTurn, x, 0) == 255;
    }
    EXPECT_NE(stampTop, maskTop);
}

TEST(TipRotation, NearestKeepsBinaryMasksBinary)
{
    TCVTipBuffer m = Filled(17, 17, [](int x, int y) -> uint8_t {
        return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 50 ? 255 : 0;
    });
    TCVTipBuffer hard = Filled(17, 17, [](int x, int y) -> uint8_t {
        return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 50 ? 255 : 0;
    });
    TransformDabMask(hard, 17, 23, 33, true);
    TransformDabMask(m, 17, 23, 33, false);
    bool grey = false;
    for (uint8_t v : hard.Storage)
        ASSERT_TRUE(v == 0 || v == 255);
    for (uint8_t v : m.Storage)
        grey |= v != 0 && v != 255;
    EXPECT_TRUE(grey);
    EXPECT_EQ(255, At(hard, hard.Width / 2, hard.Height / 2));
}

TEST(TipRotation, BilinearInterpolatesAndScalersCentre)
{
    // Doubling a horizontal ramp gives the in-between values.
    TCVTipBuffer ramp = Filled(4, 2, [](int x, int) -> uint8_t { return uint8_t(x * 80); });
    TCVTipBuffer big;
    RotateScaleMask(ramp, 360, false, big, 2.0f);
    ASSERT_EQ(8, big.Width);
    for (int x = 1; x < 6; ++x)
        EXPECT_LE(At(big, x, 1), At(big, x + 1, 1));
    EXPECT_EQ(40, At(big, 1, 1));   // half way between 0 and 80
    EXPECT_EQ(120, At(big, 3, 1));

    // A 64 x 32 stamp into 16 x 16: factor 2 on both axes, the middle 32 x 32.
    TBrushDataHolder32 cell;
    cell.Allocate(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            cell.Storage[(size_t(y) * 64 + x) * 4] = uint8_t(x);
    TBrushDataHolder32 frame;
    frame.Width = frame.Height = 16;
    ScaleStampBilinear(cell, frame);
    ASSERT_EQ(16, frame.Width);
    EXPECT_EQ(16, frame.Pixels[0]);
    EXPECT_EQ(46, frame.Pixels[15 * 4]);

    TCVTipBuffer narrow = Filled(2, 8, [](int, int) -> uint8_t { return 9; });
    TCVTipBuffer wide;
    wide.Width = wide.Height = 8;
    ScaleMaskNearest(narrow, wide);
    EXPECT_EQ(0, At(wide, 0, 4));
    EXPECT_EQ(9, At(wide, 3, 4));
    EXPECT_EQ(9, At(wide, 4, 4));
    EXPECT_EQ(0, At(wide, 7, 4));
}
