/*
 * Reads and writes rows, columns and rectangles of a gray bitmap through a data access object and
 * compares the bytes with a pattern computed from each pixel's position. PatternBitmap fills the
 * map through the tile manager, and Pattern gives the expected value, so both must use the same
 * formula. The access object offers its operations as callable members that a creation flag can
 * leave empty. It holds its own reference to the tile manager and can therefore outlive the
 * bitmap.
 */
#include "engine/FGE_BitmapDataAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// A gray bitmap whose pixel (x, y) holds (x + 3 * y) & 0xFF.
std::unique_ptr<TFGEBitmap> PatternBitmap(int w, int h)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    bitmap->SetSize(w, h, pfGray);
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = uint8_t(x + 3 * y);
    // The right and bottom corners are inclusive, hence the - 1, while the last argument is the
    // distance between buffer rows.
    TileManagerWriteRect(bitmap->TileManager(), 0, 0, w - 1, h - 1, pixels.data(), w);
    return bitmap;
}

// The cast wraps at 256: Pattern(70, 119) is 70 + 357 = 427, stored as 171. A step in x adds 1 and
// a step in y adds 3, so reading a neighbouring pixel by mistake gives a different value.
uint8_t Pattern(int x, int y) { return uint8_t(x + 3 * y); }

}  // namespace

TEST(BitmapDataAccess, FlagBitOneLeavesEveryAccessorEmpty)
{
    auto bitmap = PatternBitmap(10, 10);
    // All three values have the lowest bit clear. 0xFE sets every other bit, which shows that none
    // of those empties an accessor.
    for (uint8_t flags : {uint8_t(0), uint8_t(2), uint8_t(0xFE)}) {
        auto access = TFGEBitmapDataAccess::CreateForLayer(bitmap.get(), flags);
        EXPECT_TRUE(access->ReadRow && access->WriteRow && access->ReadColumn && access->WriteColumn &&
                    access->ReadRect && access->WriteRect)
            << int(flags);
        EXPECT_EQ(access->ReadRectRoutine(), &TileManagerReadRect);
        EXPECT_EQ(access->PixelFormat(), pfGray);
    }
    // With the lowest bit set, a single filled accessor is enough to make this check fail.
    auto none = TFGEBitmapDataAccess::CreateForTiles(bitmap->TileManager(), 1, pfGray);
    EXPECT_FALSE(none->ReadRow || none->WriteRow || none->ReadColumn || none->WriteColumn || none->ReadRect ||
                 none->WriteRect);
}

TEST(BitmapDataAccess, KeepsThePixelsAliveAfterTheBitmapIsGone)
{
    auto bitmap = PatternBitmap(130, 70);
    TTileManager* manager = bitmap->TileManager();
    EXPECT_EQ(manager->RefCount.load(), 1);
    auto access = TFGEBitmapDataAccess::CreateForLayer(bitmap.get(), 0);
    EXPECT_EQ(manager->RefCount.load(), 2);
    // Drops the bitmap's reference and leaves the one held by the access object. Without that
    // second reference the tiles would be gone before the read below.
    bitmap.reset();

    std::vector<uint8_t> row(130);
    access->ReadRow(0, 69, 130, row.data());
    for (int x = 0; x < 130; ++x)
        ASSERT_EQ(row[x], Pattern(x, 69)) << x;
}

TEST(BitmapDataAccess, RowsColumnsAndRectanglesAcrossTiles)
{
    auto bitmap = PatternBitmap(150, 140);
    auto access = TFGEBitmapDataAccess::CreateForLayer(bitmap.get(), 0);

    // A column crossing two tile rows comes back contiguous.
    std::vector<uint8_t> column(100);
    // The arguments are x, first y and count, so this covers rows 20 to 119. The values arrive one
    // byte apart, whatever the bitmap's width.
    access->ReadColumn(70, 20, 100, column.data());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(column[i], Pattern(70, 20 + i));

    // Written rows and columns land where they should.
    std::vector<uint8_t> ones(90, 1);
    // Fills x 30 to 119 of row 100. The column written next, at x 140 and rows 60 to 109, does not
    // touch it, so the order of the two writes does not matter.
    access->WriteRow(30, 100, 90, ones.data());
    std::vector<uint8_t> twos(50, 2);
    access->WriteColumn(140, 60, 50, twos.data());
    std::vector<uint8_t> all(150 * 140);
    // Reads the whole map through the tile manager and not through ReadRow or ReadColumn, so a
    // mistake shared by reading and writing cannot cancel out. Checking every pixel also exposes
    // stray writes.
    TileManagerReadRect(bitmap->TileManager(), 0, 0, 149, 139, all.data(), 150);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 150; ++x) {
            uint8_t expected = Pattern(x, y);
            if (y == 100 && x >= 30 && x < 120)
                expected = 1;
            if (x == 140 && y >= 60 && y < 110)
                expected = 2;
            ASSERT_EQ(all[size_t(y) * 150 + x], expected) << x << "," << y;
        }

    // A rectangle read into a wider buffer leaves the rest of each row alone.
    std::vector<uint8_t> wide(10 * 4, 0xAB);
    // Inclusive corners make this 6 by 4 pixels in rows of 10, so the last 4 bytes of each buffer
    // row must keep 0xAB.
    access->ReadRect(60, 62, 65, 65, 10, wide.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(wide[size_t(y) * 10 + x], x < 6 ? Pattern(60 + x, 62 + y) : 0xAB) << x << "," << y;

    // And written back from one.
    std::vector<uint8_t> patch(8 * 2, 9);
    // Takes the first 4 bytes of each 8-byte buffer row. The read that follows is one column and
    // one row larger than the patch, to include its surroundings.
    access->WriteRect(0, 0, 3, 1, 8, patch.data());
    std::vector<uint8_t> got(5 * 3);
    access->ReadRect(0, 0, 4, 2, 5, got.data());
    EXPECT_EQ(got, (std::vector<uint8_t>{9, 9, 9, 9, Pattern(4, 0), 9, 9, 9, 9, Pattern(4, 1), Pattern(0, 2),
                                         Pattern(1, 2), Pattern(2, 2), Pattern(3, 2), Pattern(4, 2)}));
}

// Coordinates from a file or a plug-in are clipped to the map: only the part
// inside is copied, at its own place in the buffer.
TEST(BitmapDataAccess, RectanglesReachingOutsideAreClipped)
{
    auto bitmap = PatternBitmap(20, 10);
    auto access = TFGEBitmapDataAccess::CreateForLayer(bitmap.get(), 0);

    std::vector<uint8_t> row(6, 0xEE);
    // Covers x -2 to 3. The first two buffer bytes stay as they were and x 0 lands at index 2; the
    // data is not moved to the front.
    access->ReadRow(-2, 3, 6, row.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{0xEE, 0xEE, Pattern(0, 3), Pattern(1, 3), Pattern(2, 3), Pattern(3, 3)}));

    std::vector<uint8_t> column(4, 0xEE);
    // Asks for rows 8 to 11 of a map with 10 rows, so only the first two bytes are filled.
    access->ReadColumn(5, 8, 4, column.data());
    EXPECT_EQ(column, (std::vector<uint8_t>{Pattern(5, 8), Pattern(5, 9), 0xEE, 0xEE}));

    std::vector<uint8_t> block(4 * 4, 7);
    // Of the 4 by 4 block only columns 18 and 19 and rows 0 and 1 lie inside, which leaves the
    // four pixels read back below.
    access->WriteRect(18, -2, 21, 1, 4, block.data());
    std::vector<uint8_t> corner(2 * 2);
    access->ReadRect(18, 0, 19, 1, 2, corner.data());
    EXPECT_EQ(corner, (std::vector<uint8_t>{7, 7, 7, 7}));

    // Far outside, empty or with rows overlapping: nothing happens.
    std::vector<uint8_t> untouched(16, 0xEE);
    const std::vector<uint8_t> before = untouched;
    // Start plus count goes past the largest 32-bit integer. The end must not wrap to a negative
    // value and be taken for a valid range.
    access->ReadRow(INT32_MAX - 2, 0, 100, untouched.data());
    access->ReadRow(0, -1, 5, untouched.data());
    access->ReadColumn(0, 0, 0, untouched.data());
    access->ReadColumn(0, 0, -5, untouched.data());
    // Four pixels per row with a row distance of 2 would make the rows overlap in the buffer, so
    // the call is ignored. The next one has its right edge left of its left edge and counts as
    // empty.
    access->ReadRect(0, 0, 3, 3, 2, untouched.data());
    access->ReadRect(5, 0, 4, 3, 4, untouched.data());
    // The width here is 2^31, one more than a signed 32-bit integer holds, so the extent cannot be
    // computed in that type before clipping.
    access->ReadRect(INT32_MIN, INT32_MIN, -1, -1, 4, untouched.data());
    EXPECT_EQ(untouched, before);

    // An access over an empty bitmap has nothing to read.
    TFGEBitmap empty;
    auto none = TFGEBitmapDataAccess::CreateForLayer(&empty, 0);
    // The accessor exists even for a bitmap without a size and can be called; it just copies
    // nothing.
    none->ReadRow(0, 0, 4, untouched.data());
    EXPECT_EQ(untouched, before);
}
