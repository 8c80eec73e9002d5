#include <gtest/gtest.h>

#include "paintcore/PaintCore_CapturedCategory.h"
#include "paintcore/PaintCore_ImageStampCategory.h"

namespace {

TEST(StampFramesTest, CellsAreTakenRowByRowWithBlueAndRedExchanged)
{
    // Five 4 x 3 cells in a sheet three cells wide; cell i is filled with
    // red i * 10 + 1, green i, blue 200 - i (red, green, blue, alpha).
    const int32_t cw = 4, ch = 3, width = 12, height = 6;
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    const std::pair<int, int> origins[5] = {{0, 0}, {4, 0}, {8, 0}, {0, 3}, {4, 3}};
    for (int i = 0; i < 5; ++i)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                uint8_t* p = &pixels[(size_t(origins[i].second + y) * width + origins[i].first + x) * 4];
                p[0] = uint8_t(i * 10 + 1);
                p[1] = uint8_t(i);
                p[2] = uint8_t(200 - i);
                p[3] = 255;
            }
    // One pixel with alpha 0 stays empty whatever its colour.
    pixels[3] = 0;
    TCVPaintCoreStampSheet sheet{pixels.data(), width, height, cw, ch, 5};
    const TCVStampFrames frames = BuildStampFrames(sheet, 3);
    ASSERT_EQ(5u, frames.size());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(3, frames[i].Width);
        ASSERT_EQ(3, frames[i].Height);
        const uint8_t* centre = frames[i].Pixels + (1 * 3 + 1) * 4;
        EXPECT_EQ(200 - i, centre[0]);  // blue
        EXPECT_EQ(i, centre[1]);
        EXPECT_EQ(i * 10 + 1, centre[2]);  // red
        EXPECT_EQ(255, centre[3]);
    }
    EXPECT_TRUE(BuildStampFrames(TCVPaintCoreStampSheet{}, 3).empty());
}

TEST(CapturedTipTest, SqueezeKeepsAtLeastTwoRows)
{
    TCVTipBuffer source;
    std::vector<uint8_t> rows(40 * 40);
    for (int y = 0; y < 40; ++y)
        std::fill_n(rows.begin() + y * 40, 40, uint8_t(y));
    source.Adopt(std::move(rows), 40, 40);
    const struct {
        int32_t Ratio;
        int32_t Height;
    } cases[] = {{50, 20}, {1, 2}, {99, 40}, {100, 40}, {33, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ratio);
        TCVTipBuffer squeezed;
        SqueezeCapturedTip(source, c.Ratio, squeezed);
        EXPECT_EQ(40, squeezed.Width);
        ASSERT_EQ(c.Height, squeezed.Height);
        // Output row i is source row trunc(i x height / new height).
        for (int32_t i = 0; i < c.Height; ++i)
            EXPECT_EQ(i * 40 / c.Height, squeezed.Pixels[size_t(i) * 40 + 17]) << i;
    }
}

}  // namespace
