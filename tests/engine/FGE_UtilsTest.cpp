/*
 * Exercises the checkerboard colours, the painting of brush tips into an image, the sharing of
 * tiles between bitmaps, growth by whole tiles and single-pixel reads. Bitmaps are painted with a
 * pattern that encodes each pixel's position, so moved or replaced content can be recognised.
 * Sharing is proved by comparing tile pointers, and the swap test runs the same operations on
 * tiles whose data has been paged out.
 */
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "engine/FGE_Utils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A BGRA bitmap whose every pixel is (x, y, x ^ y, 255) in its low bytes;
// only the given tile cells are painted.
void Paint(TFGEBitmap* bitmap, int x1, int y1, int x2, int y2)
{
    // x2 and y2 are exclusive here, while TileManagerWriteRect takes its last column and row
    // inclusive, hence the - 1 in the call below. The stored coordinates wrap at 256.
    const int w = x2 - x1, h = y2 - y1;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x1 + x);
            p[1] = uint8_t(y1 + y);
            p[2] = uint8_t((x1 + x) ^ (y1 + y));
            p[3] = 255;
        }
    TileManagerWriteRect(bitmap->TileManager(), x1, y1, x2 - 1, y2 - 1, px.data(), w * 4);
}

std::unique_ptr<TFGEBitmap> MakeBitmap(int w, int h, uint8_t format = pfRGBA)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    // Zeroing a new tile makes the part that nobody paints read as transparent instead of as
    // leftover memory.
    bitmap->OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
    bitmap->SetSize(w, h, format);
    return bitmap;
}

pTile SlotOf(TFGEBitmap* bitmap, int x, int y)
{
    TTileManager* m = bitmap->TileManager();
    // A bitmap that has been sized but never written may still have no tile table at all.
    if (m->Tiles.empty())
        return nullptr;
    // The slots are stored row by row for cells of 64 x 64 pixels: in a bitmap four cells wide,
    // pixel (70, 70) is in slot 1 * 4 + 1 = 5.
    return m->Tiles[size_t(y / 64) * m->Columns + x / 64];
}

}  // namespace

TEST(CheckerColors, StylesGiveTheirGreys)
{
    struct Case {
        int style;
        TColorRef first, second;
    };
    // Styles 7 and -1 do not exist and fall back to the colours of style 0.
    const Case cases[] = {{0, 0xCCCCCC, 0xFFFFFF}, {1, 0x666666, 0x999999}, {2, 0x000000, 0x666666},
                          {7, 0xCCCCCC, 0xFFFFFF}, {-1, 0xCCCCCC, 0xFFFFFF}};
    for (const Case& c : cases) {
        // Starting from 1, a value no style uses, shows whether both outputs are really written.
        TColorRef a = 1, b = 1;
        GetCheckerColors(c.style, a, b);
        EXPECT_EQ(a, c.first) << c.style;
        EXPECT_EQ(b, c.second) << c.style;
        EXPECT_EQ(GetCheckerColor1(c.style), 0xFF000000u | c.first);
        EXPECT_EQ(GetCheckerColor2(c.style), 0xFF000000u | c.second);
    }
}

TEST(PaintImageCentred, ShowsTheMiddleOfALargeTipFramedOnWhite)
{
    // A 100 x 20 tip whose byte at (x, y) is x + 2 * y.
    std::vector<uint8_t> pixels(100 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            pixels[size_t(y) * 100 + x] = uint8_t(x + 2 * y);
    const TFGETipImage tip{100, 20, pixels.data(), true};

    // The image starts in another format on purpose: the paint call has to leave it as BGR888,
    // which the three-byte pixel access below depends on.
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(Qt::red);
    PaintImageCentredInBitmap(image, tip);
    ASSERT_EQ(image.format(), QImage::Format_BGR888);

    // Captures image by reference, so it reads whatever image holds at the time of the call,
    // including the small picture assigned later.
    const auto grey = [&](int x, int y) {
        const uint8_t* p = image.constScanLine(y) + x * 3;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        return int(p[0]);
    };
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            int expected = 255;
            // The frame is tested first because it is drawn over the tip at the left and right
            // edges.
            if (x == 0 || y == 0 || x == 49 || y == 49)
                expected = 129;
            else if (y >= 15 && y <= 34)
                expected = 255 - ((x + 25) + 2 * (y - 15));
            ASSERT_EQ(grey(x, y), expected) << x << "," << y;
        }

    // A small tip sits in the middle; one that is not valid draws nothing.
    const uint8_t full[4] = {255, 255, 255, 0};
    QImage small(7, 6, QImage::Format_BGR888);
    small.fill(Qt::blue);
    // The corner of the tip is at ((7 - 2) / 2, (6 - 2) / 2) = (2, 2). Its three full bytes turn
    // black and the zero byte stays white.
    PaintImageCentred(small, TFGERect{0, 0, 7, 6}, TFGETipImage{2, 2, full, true});
    image = small;
    EXPECT_EQ(grey(0, 0), 129);
    EXPECT_EQ(grey(2, 2), 0);
    EXPECT_EQ(grey(3, 2), 0);
    EXPECT_EQ(grey(2, 3), 0);
    EXPECT_EQ(grey(3, 3), 255);
    EXPECT_EQ(grey(4, 2), 255);

    QImage untouched(8, 8, QImage::Format_BGR888);
    untouched.fill(Qt::blue);
    // Painting detaches the shared pixel data, so this copy keeps the old content.
    const QImage before = untouched;
    // Three reasons to draw nothing, not even the frame: a tip marked invalid, a tip without
    // pixels, and a rectangle wholly outside the image.
    PaintImageCentredInBitmap(untouched, TFGETipImage{2, 2, full, false});
    PaintImageCentredInBitmap(untouched, TFGETipImage{2, 2, nullptr, true});
    PaintImageCentred(untouched, TFGERect{20, 20, 40, 40}, TFGETipImage{2, 2, full, true});
    EXPECT_EQ(untouched, before);
}

TEST(TileSharing, FilledSharingSkipsUnpaintedTilesAndPlainSharingDoesNot)
{
    auto source = MakeBitmap(200, 130);
    auto dest = MakeBitmap(200, 130);
    Paint(dest.get(), 0, 0, 200, 130);
    Paint(source.get(), 70, 70, 80, 80);  // only cell (1, 1) holds data

    std::vector<uint8_t> before(200 * 130 * 4), after(200 * 130 * 4);
    TileManagerReadRect(dest->TileManager(), 0, 0, 199, 129, before.data(), 800);
    ShareFilledTilesInRect(source->TileManager(), dest->TileManager(), 0, 0, 64, 64);
    TileManagerReadRect(dest->TileManager(), 0, 0, 199, 129, after.data(), 800);
    EXPECT_EQ(after, before) << "the source has nothing there";

    // Now only cell (1, 1) is replaced. Sharing works on whole cells, so the destination loses its
    // own pixels there, even outside the painted 10 x 10 square.
    ShareFilledTilesInRect(source->TileManager(), dest->TileManager(), 0, 0, 200, 130);
    EXPECT_EQ(SlotOf(dest.get(), 70, 70), SlotOf(source.get(), 70, 70));
    EXPECT_NE(SlotOf(dest.get(), 0, 0), SlotOf(source.get(), 0, 0));
    EXPECT_NE(SlotOf(dest.get(), 199, 129), SlotOf(source.get(), 199, 129));

    // The rectangle's right and bottom are exclusive: x2 = 128 stops before
    // the third column of tiles.
    ShareTilesInRect(source->TileManager(), dest->TileManager(), 10, 10, 128, 64);
    EXPECT_EQ(SlotOf(dest.get(), 0, 0), SlotOf(source.get(), 0, 0));
    EXPECT_EQ(SlotOf(dest.get(), 64, 0), SlotOf(source.get(), 64, 0));
    EXPECT_NE(SlotOf(dest.get(), 128, 0), SlotOf(source.get(), 128, 0));
    EXPECT_NE(SlotOf(dest.get(), 0, 64), SlotOf(source.get(), 0, 64));
    uint8_t px[4];
    ASSERT_TRUE(ReadBitmapPixel(5, 5, dest.get(), px));
    EXPECT_EQ(px[3], 0) << "an empty source tile is empty in the destination too";

    // Writing through one side leaves the other alone (copy-on-write).
    uint8_t red[4] = {0, 0, 255, 255};
    // The write has to give the destination its own tile first; otherwise the source's blue byte
    // at this pixel would change from 71 to 0.
    TileManagerWriteRect(dest->TileManager(), 71, 71, 71, 71, red, 4);
    ASSERT_TRUE(ReadBitmapPixel(71, 71, source.get(), px));
    EXPECT_EQ(px[0], 71);
}

TEST(TileSharing, ShareAllTilesNeedsTheSameSizeAndFormat)
{
    auto source = MakeBitmap(100, 100);
    Paint(source.get(), 0, 0, 100, 100);
    auto other = MakeBitmap(100, 100, pfRGB);
    auto smaller = MakeBitmap(99, 100);
    auto same = MakeBitmap(100, 100);
    ShareAllTiles(source.get(), other.get());
    ShareAllTiles(source.get(), smaller.get());
    // The table is still empty, so the refused call did not even prepare the destination.
    EXPECT_TRUE(other->TileManager()->Tiles.empty());
    EXPECT_TRUE(smaller->TileManager()->Tiles.empty());
    ShareAllTiles(source.get(), same.get());
    // A 100 x 100 bitmap has 2 x 2 cells, and the four corners fall in different ones, so every
    // slot is compared.
    for (int y : {0, 99})
        for (int x : {0, 99})
            EXPECT_EQ(SlotOf(same.get(), x, y), SlotOf(source.get(), x, y));
}

TEST(GrowBitmapByTiles, SizesAndOffsets)
{
    struct Case {
        int left, top, right, bottom;
        int width, height, dx, dy;
    };
    // Left and top growth round up to multiples of 64 and become the offset. On the right and
    // bottom the new edge is rounded instead: 100 + 1 gives 128, and 100 + 30 gives 192, plus 64
    // at the top makes 256. A side that does not grow keeps its odd size, and negative amounts
    // count as zero.
    const Case cases[] = {
        {10, 0, 0, 0, 164, 100, 64, 0},   {0, 0, 0, 0, 100, 100, 0, 0},    {0, 0, 1, 0, 128, 100, 0, 0},
        {0, 1, 0, 30, 100, 256, 0, 64},   {64, 65, 28, 29, 192, 320, 64, 128},
        {-5, -5, -5, -5, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        auto bitmap = MakeBitmap(100, 100);
        const QPoint offset = GrowBitmapByTiles(bitmap.get(), c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(bitmap->Width(), c.width) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
        EXPECT_EQ(bitmap->Height(), c.height) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
        EXPECT_EQ(offset, QPoint(c.dx, c.dy));
    }
}

TEST(GrowBitmapByTiles, ContentKeepsItsPlaceIncludingEdgeTiles)
{
    auto bitmap = MakeBitmap(100, 90);
    Paint(bitmap.get(), 0, 0, 100, 90);
    pTile full = SlotOf(bitmap.get(), 0, 0);
    // Left 1 becomes 64 and the right edge 100 + 40 = 140 becomes 192, so the width is 256. The
    // last column of cells was only 36 pixels wide and the last row 26 high, so those have to be
    // carried over correctly as well.
    const QPoint offset = GrowBitmapByTiles(bitmap.get(), 1, 64, 40, 0);
    ASSERT_EQ(offset, QPoint(64, 64));
    ASSERT_EQ(bitmap->Width(), 256);
    ASSERT_EQ(bitmap->Height(), 64 + 90);
    EXPECT_EQ(SlotOf(bitmap.get(), 64, 64), full) << "a full tile is shared, not copied";

    std::vector<uint8_t> px(size_t(bitmap->Width()) * bitmap->Height() * 4);
    TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, px.data(),
                        bitmap->Width() * 4);
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) {
            const uint8_t* p = &px[(size_t(y) * bitmap->Width() + x) * 4];
            const int ox = x - 64, oy = y - 64;
            if (ox >= 0 && ox < 100 && oy >= 0 && oy < 90) {
                ASSERT_EQ(p[0], uint8_t(ox)) << x << "," << y;
                ASSERT_EQ(p[1], uint8_t(oy)) << x << "," << y;
                ASSERT_EQ(p[2], uint8_t(ox ^ oy)) << x << "," << y;
                ASSERT_EQ(p[3], 255);
            } else {
                // Everything that was added must be transparent.
                ASSERT_EQ(p[3], 0) << x << "," << y;
            }
        }
}

// Tiles paged out to the swap file hold data too: sharing and growing must
// carry them, not drop them as empty.
TEST(TileSharing, SwappedOutTilesCountAsFilled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto manager = std::make_unique<TFGEMemoryManager>();
    manager->SetSwapFolder(dir.path() + "/swap");
    manager->SetMaxMemoryByte(100000);  // five tiles of 16 KiB
    // With paging done without the thread, the checks after painting do not depend on its timing.
    manager->SetUsePaggingThread(false);
    manager->Activate();
    {
        // The bitmaps live in an inner scope so that they are gone before the manager is. Eight
        // tiles take 8 * 16384 = 131072 bytes, more than the limit, which forces some out.
        auto source = MakeBitmap(64 * 8, 64);
        for (int i = 0; i < 8; ++i)
            Paint(source.get(), i * 64, 0, i * 64 + 64, 64);
        pTile first = SlotOf(source.get(), 0, 0);
        // The tile painted first has been paged out: it has no memory, but its place in the swap
        // file shows that it holds data.
        ASSERT_EQ(first->Data, nullptr);
        ASSERT_GE(first->SwapOffset, 0);

        auto dest = MakeBitmap(64 * 8, 64);
        ShareFilledTilesInRect(source->TileManager(), dest->TileManager(), 0, 0, 64, 64);
        EXPECT_EQ(SlotOf(dest.get(), 0, 0), first);

        GrowBitmapByTiles(source.get(), 1, 0, 0, 0);
        // Growing by one pixel on the left shifts the content by a whole tile, so the paged-out
        // tile moves from column 0 to column 1 without being replaced.
        EXPECT_EQ(SlotOf(source.get(), 64, 0), first);
        uint8_t px[4];
        // Reading brings the data back from the swap file; this is pixel (10, 20) of the original
        // content.
        ASSERT_TRUE(ReadBitmapPixel(64 + 10, 20, source.get(), px));
        EXPECT_EQ(px[0], 10);
        EXPECT_EQ(px[1], 20);
    }
    manager.reset();
    // This is a global setting that outlives the manager, so it is put back for the tests that
    // follow.
    UsePaggingThread = true;
}

TEST(ReadBitmapPixel, InsideOnly)
{
    auto bitmap = MakeBitmap(70, 70, pfRGB);
    uint8_t px[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ReadBitmapPixel(-1, 0, bitmap.get(), px));
    // Row 70 is one past the last. A failed read leaves the output bytes as they were.
    EXPECT_FALSE(ReadBitmapPixel(0, 70, bitmap.get(), px));
    EXPECT_EQ(px[0], 9);
    TFGEBitmap empty;
    EXPECT_FALSE(ReadBitmapPixel(0, 0, &empty, px));
    const uint8_t value[3] = {1, 2, 3};
    TileManagerWriteRect(bitmap->TileManager(), 69, 66, 69, 66, value, 3);
    ASSERT_TRUE(ReadBitmapPixel(69, 66, bitmap.get(), px));
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[2], 3);
    EXPECT_EQ(px[3], 9) << "only the bitmap's bytes per pixel are written";
}
