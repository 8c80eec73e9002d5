/*
 * Checks the pixel and zoom arithmetic behind document thumbnails and the navigator. Small buffers
 * built from literal pixel lists are blended with a checkerboard, filled with one, or written to a
 * memory device, and the results are compared exactly. The navigator tests call free functions
 * with fixed sizes and scales, so they need no widget.
 */
#include "engine/FGE_Buffer.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "palettes/PreviewPaletteFrameUnit.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The pixels are read row by row from the top, so the list must hold at least w * h values.
std::unique_ptr<TFGEBackBuffer> Buffer(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    auto buffer = std::make_unique<TFGEBackBuffer>(true);
    buffer->SetSize(w, h, pfRGBA);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            buffer->SetPixel(x, y, pixels[size_t(y * w + x)]);
    return buffer;
}

TEST(DocumentThumbnail, BlendOverCheckerboardPutsTransparentPixelsOverTheirCell)
{
    InitBlendLookupTables();
    struct Case
    {
        const char* name;
        int32_t x, y; // (0, 0) lies in a c1 cell, (1, 0) in a c2 cell with cells of 1 pixel
        uint32_t pixel, expected;
        int32_t style;
    };
    // Half over 204: 204 * 127 / 255 = 101.6, which rounds to 102, or 0x66. Under the nearly
    // opaque red the cell still adds 204 * 1 / 255 = 0.8, hence the 01 in green and blue. A fully
    // transparent pixel's own colour is dropped, so 0x00FFFFFF over a black cell gives black.
    const Case cases[] = {
        {"transparent over 204", 0, 0, 0x00000000, 0xFFCCCCCC, 0},
        {"transparent over white", 1, 0, 0x00000000, 0xFFFFFFFF, 0},
        {"transparent black cells of style 2", 0, 0, 0x00FFFFFF, 0xFF000000, 2},
        {"half over 204", 0, 0, 0x80000000, 0xFF666666, 0},
        {"half white over white", 1, 0, 0x80FFFFFF, 0xFFFFFFFF, 0},
        {"nearly opaque red over 204", 0, 0, 0xFEFF0000, 0xFFFF0101, 0},
        {"opaque untouched", 0, 0, 0xFF123456, 0xFF123456, 0},
        {"second row flips the cells", 0, 1, 0x00000000, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        // All four pixels are equal, so a difference between positions can only come from the
        // cell.
        auto buffer = Buffer(2, 2, {c.pixel, c.pixel, c.pixel, c.pixel});
        BlendOverCheckerboard(buffer.get(), 0, c.style);
        EXPECT_EQ(*buffer->PixelAddress(c.x, c.y), c.expected) << c.name;
    }
    // Cells of 2^2 pixels: (3, 0) still lies in the first cell, (4, 0) in the next.
    auto wide = Buffer(8, 1, std::vector<uint32_t>(8, 0));
    BlendOverCheckerboard(wide.get(), 2, 0);
    EXPECT_EQ(*wide->PixelAddress(3, 0), 0xFFCCCCCCu);
    EXPECT_EQ(*wide->PixelAddress(4, 0), 0xFFFFFFFFu);
    auto filled = Buffer(8, 1, std::vector<uint32_t>(8, 0x12345678));
    FillTransparencyCheckerboard(filled.get(), 2, 1);
    EXPECT_EQ(*filled->PixelAddress(0, 0), 0xFF666666u);
    EXPECT_EQ(*filled->PixelAddress(7, 0), 0xFF999999u);
}

TEST(DocumentThumbnail, PixelsAreWrittenTopDownInEitherMode)
{
    auto buffer = Buffer(4, 2,
                         {0xFF030201, 0x80060504, 0x00090807, 0xFF0C0B0A, //
                          0xFF131211, 0xFF161514, 0xFF191817, 0xFF1C1B1A});
    QBuffer bgr;
    bgr.open(QIODevice::WriteOnly);
    // Mode 0 writes three bytes a pixel, low byte first, and drops alpha: 0xFF030201 becomes 01 02
    // 03.
    WriteThumbnailPixels(buffer.get(), bgr, 0);
    EXPECT_EQ(bgr.data(), QByteArray::fromHex("010203040506070809 0a0b0c 111213141516171819 1a1b1c"));
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    WriteThumbnailPixels(buffer.get(), stored, 1);
    // Mode 1 keeps alpha as a fourth byte, 4 * 2 * 4 = 32 bytes in all, so the second row starts
    // at byte 16.
    ASSERT_EQ(stored.data().size(), 32);
    EXPECT_EQ(stored.data().left(8), QByteArray::fromHex("0102 03ff 0405 0680"));
    EXPECT_EQ(stored.data().mid(16, 4), QByteArray::fromHex("111213ff"));
    for (int32_t mode : {2, -1}) {
        QBuffer none;
        none.open(QIODevice::WriteOnly);
        WriteThumbnailPixels(buffer.get(), none, mode);
        EXPECT_TRUE(none.data().isEmpty()) << mode;
    }
    // A buffer that was never given a size must write nothing.
    TFGEBackBuffer empty(true);
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    WriteThumbnailPixels(&empty, none, 0);
    EXPECT_TRUE(none.data().isEmpty());
}

TEST(Navigator, ZoomBarPositionsForScales)
{
    const std::array<float, 601>& z = PreviewZoomTable();
    EXPECT_EQ(z[1], 0.0625f);
    EXPECT_EQ(z[140], 0.5f);
    EXPECT_EQ(z[300], 1.0f);
    EXPECT_EQ(z[320], 2.0f);
    EXPECT_EQ(z[600], 16.0f);
    struct Case
    {
        float scale;
        int32_t position;
    };
    // The position is not always the index of the equal table entry: 0.5 is entry 140 but gives
    // 139. Scales beyond the table are clamped to 1 and 600. No case yields the 42 passed as
    // second argument.
    const Case cases[] = {{0.5f, 139}, {2.0f, 319}, {0.06f, 1},    {0.0625f, 1}, {1.0f, 300},
                          {16.0f, 600}, {20.0f, 600}, {0.25f, 59}, {15.99f, 599}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoomBarPositionForScale(c.scale, 42), c.position) << c.scale;
    // The zoom steps name the positions the bar takes for their factors.
    for (const TPreviewZoomStep& step : PreviewZoomSteps()) {
        if (step.Position > 0 && step.Factor != 0.333f && step.Factor != 0.666f)
            EXPECT_EQ(ZoomBarPositionForScale(step.Factor, 42), step.Position) << step.Factor;
    }
}

TEST(Navigator, ThumbnailSizeFollowsTheSmallerPreviewSide)
{
    // The smaller preview side is divided by the larger document side, 150 / 4000 = 0.0375. The
    // height, 10 * 0.0375 = 0.375, would round to 0, so the size needs a floor of 2.
    const float plain = PreviewThumbnailFactor(200, 150, 4000, 10, false);
    EXPECT_EQ(plain, 150.0f / 4000.0f);
    EXPECT_EQ(std::max(2, int32_t(std::nearbyint(4000 * plain))), 150);
    EXPECT_EQ(std::max(2, int32_t(std::nearbyint(10 * plain))), 2);
    // The oversize flag halves the factor, so 4000 pixels become 75 instead of 150.
    const float oversize = PreviewThumbnailFactor(200, 150, 4000, 10, true);
    EXPECT_EQ(int32_t(std::nearbyint(4000 * oversize)), 75);
    // Never larger than the document.
    EXPECT_EQ(PreviewThumbnailFactor(200, 150, 20, 10, false), 1.0f);
}

} // namespace
