/*
 * Exercises the pixel buffers: a 32-bit back buffer with either image-backed or heap storage, and
 * a raw byte buffer that owns its memory or sits over the caller's. Tests size a buffer first,
 * because SetSize creates the storage that drawing, scan lines and Data() then reach. Pixels are
 * read back directly and compared with literal values. Callbacks are hooked to counters or lists,
 * so the tests also fix how often a change is reported and which area it names.
 */
#include "engine/FGE_Buffer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <cstring>
#include <vector>

namespace {

std::vector<uint32_t> Row(const TFGEBackBuffer& b, int y)
{
    // Copies the pixels out, so a row captured here doesn't follow later drawing.
    return std::vector<uint32_t>(b.ScanLine(y), b.ScanLine(y) + b.Width());
}

}  // namespace

TEST(FGEBackBuffer, SizesAndStorage)
{
    for (bool heap : {false, true}) {
        TFGEBackBuffer b(heap);
        int handleChanges = 0;
        b.OnHandleChanged = [&](TThreadPersistent*) { ++handleChanges; };
        EXPECT_TRUE(b.IsEmpty());
        // One zero dimension collapses both to 0, yet the format is still taken over and the
        // handle change is still reported.
        b.SetSize(0, 100, 3);
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_EQ(b.Width(), 0);
        EXPECT_EQ(b.Height(), 0);
        EXPECT_EQ(b.Format(), 3);
        EXPECT_EQ(b.BytesPerPixel(), 4);
        EXPECT_EQ(handleChanges, 1);
        EXPECT_TRUE(b.SetSize(2, 2, 3));
        EXPECT_FALSE(b.IsEmpty());
        EXPECT_EQ(handleChanges, 2);
        EXPECT_EQ(Row(b, 0), std::vector<uint32_t>({0, 0}));
        EXPECT_EQ(Row(b, 1), std::vector<uint32_t>({0, 0}));
        // Only image-backed storage has a QImage; with heap storage Image() stays null.
        EXPECT_EQ(b.Image().isNull(), heap);
        if (!heap) {
            // The image shares the pixels, top row first.
            b.SetPixel(1, 0, 0xFF112233u);
            EXPECT_EQ(b.Image().format(), QImage::Format_ARGB32);
            EXPECT_EQ(b.Image().pixel(1, 0), 0xFF112233u);
        }
    }
}

TEST(FGEBackBuffer, FailedAllocationLeavesItEmpty)
{
    TFGEBackBuffer b;
    b.SetSize(4, 4, 3);
    int handleChanges = 0;
    b.OnHandleChanged = [&](TThreadPersistent*) { ++handleChanges; };
    try {
        // The byte count for this size exceeds a signed 64-bit integer. The earlier 4 x 4 storage
        // must be gone afterwards, with one handle change reported for the failed call.
        b.SetSize(INT_MAX, INT_MAX, 3);
        FAIL() << "no exception";
    } catch (const EFGEBackBufferError& e) {
        EXPECT_STREQ(e.what(), "Can't allocate the DIB handle");
    }
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(handleChanges, 1);

    TFGEBackBuffer heap(true);
    // Heap storage fails with the standard exception instead of the buffer's own.
    EXPECT_THROW(heap.SetSize(INT_MAX, INT_MAX, 3), std::bad_alloc);
    EXPECT_TRUE(heap.IsEmpty());
}

TEST(FGEBackBuffer, LinesAndReportedArea)
{
    TFGEBackBuffer b(true);
    b.SetSize(12, 12, 3);
    std::vector<TFGERect> areas;
    b.OnAreaChanged = [&](TThreadPersistent*, const TFGERect& r) { areas.push_back(r); };

    b.Line(0, 0, 10, 0, 7, false);
    EXPECT_EQ(Row(b, 0), std::vector<uint32_t>({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0}));
    ASSERT_EQ(areas.size(), 1u);
    // Right and bottom are exclusive, and the area includes the end point x = 10 although the line
    // left it undrawn.
    EXPECT_EQ(areas[0], (TFGERect{0, 0, 11, 1}));
    b.Line(0, 0, 10, 0, 7, true);
    EXPECT_EQ(b.ScanLine(0)[10], 7u);

    // Right to left and bottom to top leave out the start's far side the
    // same way: pixels X2+1..X1.
    b.Clear(0);
    b.Line(5, 1, 2, 1, 3, false);
    EXPECT_EQ(Row(b, 1), std::vector<uint32_t>({0, 0, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0}));
    b.Line(0, 5, 0, 2, 4, true);
    for (int y = 2; y <= 5; ++y)
        EXPECT_EQ(*b.PixelAddress(0, y), 4u) << y;

    // Bresenham, shallow: (0, 0) to (4, 2) without the end point.
    b.Clear(0);
    areas.clear();
    b.Line(0, 0, 4, 2, 9, false);
    // The drawn pixels are (0,0), (1,0), (2,1) and (3,1): at x = 1 the ideal y is 0.5, and the tie
    // stays on the earlier row.
    EXPECT_EQ(Row(b, 0), std::vector<uint32_t>({9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Row(b, 1), std::vector<uint32_t>({0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Row(b, 2), std::vector<uint32_t>(12, 0));
    EXPECT_EQ(areas.back(), (TFGERect{0, 0, 5, 3}));
    // Steep, upward and leftward, with the end point.
    b.Clear(0);
    b.Line(3, 6, 1, 0, 5, true);
    int count = 0;
    for (int y = 0; y < 12; ++y)
        for (uint32_t v : Row(b, y))
            count += v == 5;
    // The steep line spans rows 0 to 6 with one pixel in each; counting over the whole buffer also
    // catches strays.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(*b.PixelAddress(3, 6), 5u);
    EXPECT_EQ(*b.PixelAddress(1, 0), 5u);
}

TEST(FGEBackBuffer, ClippedLinesRectsAndAssign)
{
    TFGEBackBuffer b(true);
    b.SetSize(10, 10, 3);
    b.LineClipped(-5, 5, 5, 5, 1, false);
    // Clipping moves the start to x = 0, while the end point x = 5 is inside and still left out.
    EXPECT_EQ(Row(b, 5), std::vector<uint32_t>({1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    b.LineClipped(-5, -5, -1, -1, 2, true);  // wholly outside
    b.LineClipped(20, 0, 30, 9, 2, true);
    for (int y = 0; y < 10; ++y)
        for (uint32_t v : Row(b, y))
            EXPECT_NE(v, 2u);

    // X2 and Y2 are exclusive: columns 1 and 2 of rows 1 and 2 are filled.
    b.FillRect(1, 1, 3, 3, 6);
    EXPECT_EQ(Row(b, 1), std::vector<uint32_t>({0, 6, 6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Row(b, 3), std::vector<uint32_t>(10, 0));
    b.VertLine(9, 4, 3, 8);  // Y2 < Y1: nothing
    EXPECT_EQ(*b.PixelAddress(9, 3), 0u);

    TFGEBackBuffer copy;
    int changes = 0;
    copy.OnChange = [&](TThreadPersistent*) { ++changes; };
    // The source uses heap storage and the target image storage, so the pixels must cross between
    // the two kinds.
    copy.Assign(&b);
    EXPECT_EQ(copy.Width(), 10);
    EXPECT_EQ(changes, 0);  // no Changed after the bracket
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(Row(copy, y), Row(b, y));
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    TFGEBuffer other;
    EXPECT_THROW(copy.Assign(&other), EFGEConvertError);
}

TEST(FGEBackBuffer, DrawToDC)
{
    TFGEBackBuffer b;
    b.SetSize(2, 2, 3);
    b.Clear(0x80FF0000u);
    QImage target(4, 4, QImage::Format_ARGB32);
    target.fill(0xFF00FF00u);
    {
        QPainter p(&target);
        b.DrawToDC(p, 1, 1);
        TFGEBackBuffer heap(true);
        heap.SetSize(2, 2, 3);
        // Its pixels are zero and would overwrite (0, 0) and (1, 1), so the checks below would
        // notice any drawing.
        heap.DrawToDC(p, 0, 0);  // heap storage draws nothing
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(1, 1), 0x80FF0000u);  // copied, not blended
    EXPECT_EQ(target.pixel(2, 2), 0x80FF0000u);
}

TEST(FGEBuffer, OwnedAndCallerMemory)
{
    TFGEBuffer b;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.SetSize(3, 2, 4));
    EXPECT_FALSE(b.SetSize(3, 2, 4));
    EXPECT_EQ(b.DataSize(), 24);
    // Rows are packed without padding: (1 * 3 + 1) * 4 = 16.
    EXPECT_EQ(b.PixelAddress(1, 1), b.Data() + 16);
    b.Clear();
    // Colour goes down as consecutive 3-byte groups, low byte first, ignoring the pixel size: 6
    // pixels fill 18 bytes, and the last 6 keep the zeros from Clear.
    b.FillRGB(0x00332211u);
    const uint8_t expect[24] = {0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33,
                                0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0,    0,    0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(b.Data(), expect, 24), 0);
    // False doesn't mean unchanged: a zero size returns false but empties the buffer.
    EXPECT_FALSE(b.SetSize(0, 5, 4));
    EXPECT_TRUE(b.IsEmpty());

    // Over caller memory: resizing lets go of it without touching it.
    std::vector<uint8_t> mine(16, 0xAB);
    {
        TFGEBuffer over(2, 2, 4, mine.data());
        EXPECT_FALSE(over.OwnsData());
        EXPECT_TRUE(over.SetSize(4, 4, 4));
        EXPECT_TRUE(over.OwnsData());
        EXPECT_NE(over.Data(), mine.data());
    }
    EXPECT_EQ(mine, std::vector<uint8_t>(16, 0xAB));

    // FillRGB on one byte per pixel stays inside the data.
    std::vector<uint8_t> small(8, 0);
    TFGEBuffer narrow(2, 2, 1, small.data());
    // Four pixels hold only 4 bytes, so the pattern stops one byte into its second group; the
    // spare 4 bytes reveal an overrun.
    narrow.FillRGB(0x00030201u);
    EXPECT_EQ(small, std::vector<uint8_t>({1, 2, 3, 1, 0, 0, 0, 0}));
}

TEST(FGEBuffer, FillRGBCoversLargeBuffersExactly)
{
    // Sizes around the copy block and a full tile; the group pattern runs
    // unbroken over every pixel's three bytes and stops there.
    const struct {
        int32_t w, h, bpp;
    } cases[] = {{64, 1, 3}, {65, 1, 3}, {63, 1, 3}, {64, 64, 3}, {67, 5, 3}, {33, 3, 4}};
    for (const auto& c : cases) {
        TFGEBuffer b;
        ASSERT_TRUE(b.SetSize(c.w, c.h, c.bpp));
        // 0xEE doesn't occur in the pattern, so untouched bytes stand out. For 33 x 3 x 4, bytes 0
        // to 296 take the pattern and the remaining 99 keep 0xEE.
        std::memset(b.Data(), 0xEE, size_t(b.DataSize()));
        b.FillRGB(0x00C0B0A0u);
        const int64_t groups = int64_t(c.w) * c.h * 3;
        for (int64_t i = 0; i < b.DataSize(); ++i) {
            const uint8_t expect = i < groups ? uint8_t(0xA0 + 0x10 * (i % 3)) : 0xEE;
            ASSERT_EQ(b.Data()[i], expect) << c.w << "x" << c.h << " byte " << i;
        }
    }
}

TEST(FGEBuffer, GeoBufferNeedsFourBytes)
{
    TFGEGeoBuffer g;
    g.SetSize(2, 2, 4);
    uint8_t* data = g.Data();
    // A refused pixel size leaves the dimensions and the storage pointer as they were, unlike a
    // zero size.
    EXPECT_FALSE(g.SetSize(10, 10, 3));
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.Data(), data);
    EXPECT_TRUE(g.SetSize(10, 10, 4));
}
