/*
 * Tests conversion between pixel types and the red/blue channel swap, first on plain byte buffers
 * and then on tiled bitmaps. Small helpers build a bitmap, write or read pixels through its tile
 * manager and count the tiles that hold data. The bitmap tests write a few known pixels, run a
 * conversion and read back both the new pixels and the state that must not change, such as
 * untouched tiles, bitmaps that share tiles, and sizes.
 */
#include "operations/ColorFormatConversionLib.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"
#include "foundation/CVExceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The tile hook is installed before SetSize, so tiles initialised later start from zero bytes and
// unwritten pixels have a known value. Passing zeroInit as false leaves the hook unset, which lets
// a test check that a conversion supplies its own zero start.
std::unique_ptr<TFGEBitmap> MakeBitmap(int w, int h, uint8_t format, bool zeroInit = true)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    if (zeroInit)
        bitmap->OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
    bitmap->SetSize(w, h, format);
    return bitmap;
}

// Rows come back tightly packed, with a stride of width times bytes per pixel. The rectangle's
// corners are inclusive, so the bitmap must be at least 1 by 1.
Bytes ReadAll(TFGEBitmap* bitmap)
{
    Bytes px(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, px.data(),
                        bitmap->Width() * bitmap->BytesPerPixel());
    return px;
}

// The pixel must hold as many bytes as the bitmap's format uses; the length is not checked here.
void WritePixel(TFGEBitmap* bitmap, int x, int y, const Bytes& pixel)
{
    TileManagerWriteRect(bitmap->TileManager(), x, y, x, y, pixel.data(), std::ptrdiff_t(pixel.size()));
}

Bytes PixelAt(TFGEBitmap* bitmap, int x, int y)
{
    Bytes pixel(bitmap->BytesPerPixel());
    ReadBitmapPixel(x, y, bitmap, pixel.data());
    return pixel;
}

// Null entries in the tile list are skipped, so a tile counts once it exists and holds data.
int FilledTiles(const TFGEBitmap* bitmap)
{
    int n = 0;
    for (const TTile* tile : bitmap->TileManager()->Tiles)
        n += tile && TileHoldsData(tile);
    return n;
}

}  // namespace

// The pair routines through a one-pixel buffer (opacity 255, fresh target).
TEST(ColorFormatConversion, PairRoutinesConvertOnePixel)
{
    struct Case {
        uint8_t from, to;
        Bytes in, out;
    };
    const Case cases[] = {
        {1, 2, {77}, {77, 77, 77}},
        {2, 1, {10, 20, 32}, {20}},           // (10 + 20 + 32) div 3
        {2, 3, {1, 2, 3}, {1, 2, 3, 255}},
        {3, 1, {30, 60, 91, 255}, {60}},      // opaque: the grey itself
        {3, 1, {255, 255, 255, 128}, {128}},  // (0 * 256 + 255 * 128) div 255
        {3, 1, {255, 255, 255, 0}, {0}},
        {3, 2, {9, 8, 7, 255}, {9, 8, 7}},
        {3, 2, {9, 8, 7, 0}, {0, 0, 0}},
        // No routine: zero bytes in the target type.
        {1, 3, {200}, {0, 0, 0, 0}},
        {4, 3, {1, 2, 3}, {0, 0, 0, 0}},
        {3, 4, {1, 2, 3, 4}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        EXPECT_EQ(ConvertPixelBuffer(c.in, 1, c.from, c.to, false), c.out);
    }
}

TEST(ColorFormatConversion, PixelBufferInvertsSameTypeAndChecksLength)
{
    // Inverted after converting: 255 - 20.
    EXPECT_EQ(ConvertPixelBuffer({10, 20, 32}, 1, 2, 1, true), Bytes{235});
    // Equal types or no pixels: the very same storage comes back.
    for (int64_t count : {int64_t(2), int64_t(0)}) {
        Bytes data{5, 6};
        // A moved vector hands over its buffer, so finding the same address in the result shows
        // that no copy was made. Inversion is requested in both rounds, yet 5 and 6 come back
        // unchanged: the early return wins over the invert flag.
        const uint8_t* storage = data.data();
        Bytes result = ConvertPixelBuffer(std::move(data), count, count ? 1 : 2, 1, true);
        EXPECT_EQ(result.data(), storage);
        EXPECT_EQ(result, (Bytes{5, 6}));
    }
    // Two RGB pixels asked of a buffer holding one.
    EXPECT_THROW(ConvertPixelBuffer({1, 2, 3}, 2, 2, 3, false), ECVException);
}

// An RGB background to BGRA keeps every colour and is opaque everywhere,
// tiles never written included (they read as black).
TEST(ColorFormatConversion, BackgroundToBGRAKeepsColoursAndIsOpaque)
{
    auto bitmap = MakeBitmap(130, 70, pfRGB);
    bitmap->FillRGB(0x00112233);
    WritePixel(bitmap.get(), 129, 69, {7, 8, 9});
    auto sparse = MakeBitmap(130, 70, pfRGB);
    WritePixel(sparse.get(), 0, 0, {4, 5, 6});

    ConvertBitmapColorType(bitmap.get(), pfRGBA);
    ConvertBitmapColorType(sparse.get(), pfRGBA);

    ASSERT_EQ(bitmap->Format(), pfRGBA);
    EXPECT_EQ(bitmap->Width(), 130);
    const Bytes px = ReadAll(bitmap.get());
    // The bound i + 4 < size leaves out the last pixel, (129, 69), which was overwritten with 7,
    // 8, 9 and is checked separately below. The colour 0x112233 is stored low byte first, hence
    // 0x33, 0x22, 0x11.
    for (size_t i = 0; i + 4 < px.size(); i += 4)
        ASSERT_EQ((Bytes{px[i], px[i + 1], px[i + 2], px[i + 3]}), (Bytes{0x33, 0x22, 0x11, 255})) << i;
    EXPECT_EQ(PixelAt(bitmap.get(), 129, 69), (Bytes{7, 8, 9, 255}));
    EXPECT_EQ(PixelAt(sparse.get(), 0, 0), (Bytes{4, 5, 6, 255}));
    EXPECT_EQ(PixelAt(sparse.get(), 129, 69), (Bytes{0, 0, 0, 255}));
}

TEST(ColorFormatConversion, BitmapConversionAppliesOpacityAndLeavesEmptyTilesEmpty)
{
    for (uint32_t opacity : {0u, 255u}) {
        auto bitmap = MakeBitmap(200, 10, pfRGBA);
        bitmap->SetMasterAlpha(opacity);
        WritePixel(bitmap.get(), 3, 3, {255, 255, 255, 255});
        ConvertBitmapColorType(bitmap.get(), pfRGB);
        // White at opacity 0 adds nothing to the zeroed target, while at 255 it replaces it.
        const uint8_t v = opacity ? 255 : 0;
        EXPECT_EQ(PixelAt(bitmap.get(), 3, 3), (Bytes{v, v, v})) << opacity;
        // Only the written tile got data: transparent tiles stay untouched.
        EXPECT_EQ(FilledTiles(bitmap.get()), 1);
    }
    // A pair without routine leaves the bitmap empty in the new type.
    auto grey = MakeBitmap(10, 10, pfGray);
    // The source is filled first, so an empty result comes from the missing routine and not from
    // an empty source.
    grey->FillGray(200);
    ConvertBitmapColorType(grey.get(), pfRGBA);
    EXPECT_EQ(grey->Format(), pfRGBA);
    EXPECT_EQ(grey->Width(), 10);
    EXPECT_EQ(FilledTiles(grey.get()), 0);
}

// Converting a bitmap whose tiles another bitmap shares leaves the other
// alone; a bitmap without a tile initialiser still starts from zero bytes.
TEST(ColorFormatConversion, SharedTilesAndUninitialisedTargets)
{
    auto a = MakeBitmap(64, 64, pfRGBA);
    WritePixel(a.get(), 0, 0, {90, 90, 90, 128});
    // b has no tile hook, so the 45 expected below depends on the conversion zeroing its new tile
    // itself: 90 * 128 = 11520, and 11520 div 255 = 45.
    auto b = MakeBitmap(64, 64, pfRGBA, false);
    ShareAllTiles(a.get(), b.get());
    ConvertBitmapColorType(b.get(), pfGray);
    EXPECT_EQ(PixelAt(b.get(), 0, 0), Bytes{45});  // (0 * 256 + 90 * 128) div 255
    EXPECT_EQ(PixelAt(a.get(), 0, 0), (Bytes{90, 90, 90, 128}));
}

TEST(ColorFormatConversion, CopyConvertsOverWhatTheTargetHolds)
{
    auto source = MakeBitmap(70, 5, pfRGBA);
    source->SetMasterAlpha(255);
    WritePixel(source.get(), 1, 1, {10, 20, 30, 255});
    auto target = MakeBitmap(70, 5, pfRGB);
    target->FillRGB(0x00646464);
    CopyBitmapConvertingColorType(source.get(), target.get());
    EXPECT_EQ(PixelAt(target.get(), 1, 1), (Bytes{10, 20, 30}));
    EXPECT_EQ(PixelAt(target.get(), 2, 1), (Bytes{100, 100, 100}));  // transparent: the target's own
    EXPECT_EQ(PixelAt(target.get(), 69, 4), (Bytes{100, 100, 100}));

    // A target of another size is sized in its own type; the same type does nothing.
    auto small = MakeBitmap(3, 3, pfGray);
    // The 3 by 3 target grows to the source's 70 by 5 but stays grey: (10 + 20 + 30) div 3 = 20.
    CopyBitmapConvertingColorType(source.get(), small.get());
    EXPECT_EQ(small->Width(), 70);
    EXPECT_EQ(small->Format(), pfGray);
    EXPECT_EQ(PixelAt(small.get(), 1, 1), Bytes{20});
    // Over a grey byte already there: (100 * 256 + (255 - 100) * 128) div 255.
    auto half = MakeBitmap(70, 5, pfRGBA);
    WritePixel(half.get(), 0, 0, {255, 255, 255, 128});
    auto grey = MakeBitmap(70, 5, pfGray);
    grey->FillGray(100);
    CopyBitmapConvertingColorType(half.get(), grey.get());
    // 25600 + 19840 = 45440, and 45440 div 255 = 178.
    EXPECT_EQ(PixelAt(grey.get(), 0, 0), Bytes{178});
    auto same = MakeBitmap(3, 3, pfRGBA);
    CopyBitmapConvertingColorType(source.get(), same.get());
    EXPECT_EQ(same->Width(), 3);
}

TEST(ColorFormatConversion, RedBlueSwapOnlyFromBGRAToRGBAAndNotRemembered)
{
    auto bitmap = MakeBitmap(65, 2, pfRGBA);
    WritePixel(bitmap.get(), 64, 1, {1, 2, 3, 4});
    auto sharer = MakeBitmap(65, 2, pfRGBA);
    ShareAllTiles(bitmap.get(), sharer.get());
    // Counted before the swaps to show that swapping does not fill tiles that held no data.
    const int filled = FilledTiles(bitmap.get());

    SwapBitmapRedBlue(bitmap.get(), kChannelOrderBGRA);
    EXPECT_EQ(PixelAt(bitmap.get(), 64, 1), (Bytes{1, 2, 3, 4}));
    SwapBitmapRedBlue(bitmap.get(), kChannelOrderRGBA);
    EXPECT_EQ(PixelAt(bitmap.get(), 64, 1), (Bytes{3, 2, 1, 4}));
    // Asking for RGBA again swaps back, because the bitmap keeps no record of its current channel
    // order.
    SwapBitmapRedBlue(bitmap.get(), kChannelOrderRGBA);
    EXPECT_EQ(PixelAt(bitmap.get(), 64, 1), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(PixelAt(sharer.get(), 64, 1), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(FilledTiles(bitmap.get()), filled);

    auto rgb = MakeBitmap(2, 2, pfRGB);
    WritePixel(rgb.get(), 0, 0, {1, 2, 3});
    SwapBitmapRedBlue(rgb.get(), kChannelOrderRGBA);
    EXPECT_EQ(PixelAt(rgb.get(), 0, 0), (Bytes{1, 2, 3}));

    Bytes buffer{1, 2, 3, 4, 5, 6, 7, 8};
    SwapBufferRedBlue(buffer.data(), 2, kChannelOrderRGBA, kChannelOrderBGRA);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    SwapBufferRedBlue(buffer.data(), 2, kChannelOrderBGRA, kChannelOrderRGBA);
    EXPECT_EQ(buffer, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    // The count is in bytes here, not in pixels as in SwapBufferRedBlue: 3 and 2 become 252 and
    // 253, the rest stays.
    InvertBytes(buffer.data(), 2);
    EXPECT_EQ(buffer, (Bytes{252, 253, 1, 4, 7, 6, 5, 8}));
}
