#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Core.h"

#include "support/TileCounts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A grey bitmap whose pixel (x, y) holds x + 16 * y (mod 256).
std::unique_ptr<TFGEBitmap> Ramp(int w, int h)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->SetSize(w, h, pfGray);
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = uint8_t(x + 16 * y);
    TileManagerWriteRect(b->TileManager(), 0, 0, w - 1, h - 1, pixels.data(), w);
    return b;
}

std::vector<uint8_t> Pixels(TFGEBitmap* b)
{
    std::vector<uint8_t> pixels(size_t(b->Width()) * b->Height() * b->BytesPerPixel());
    TileManagerReadRect(b->TileManager(), 0, 0, b->Width() - 1, b->Height() - 1, pixels.data(),
                        b->Width() * b->BytesPerPixel());
    return pixels;
}

std::unique_ptr<TFGEBitmap> Filled(int w, int h, uint8_t value)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->SetSize(w, h, pfGray);
    b->FillGray(value);
    return b;
}

void CopyRow(const void* s, void* d, std::ptrdiff_t count, uint8_t) { std::memcpy(d, s, size_t(count)); }

struct RowLog {
    static inline std::vector<std::ptrdiff_t> counts;
    static inline std::vector<uint8_t> opacities;
    static void Routine(const void* s, void* d, std::ptrdiff_t count, uint8_t opacity)
    {
        counts.push_back(count);
        opacities.push_back(opacity);
        std::memcpy(d, s, size_t(count));
    }
};

struct MagnifyingGuard {
    bool saved = MagnifyingDraw.load();
    ~MagnifyingGuard() { MagnifyingDraw = saved; }
};

}  // namespace

TEST(MapDrawing, UnscaledCopyWithOffsetAndOpacity)
{
    auto src = Ramp(100, 80);
    src->SetMasterAlpha(77);
    auto dst = Filled(70, 70, 0);
    RowLog::counts.clear();
    RowLog::opacities.clear();
    // Source (30, 20)-(90, 70) lands at (5, 10); clipped to the destination.
    DrawMapRect(dst.get(), src.get(), {{5, 10, 65, 60}, {0, 0, 1000, 1000}, {30, 20, 90, 70}, &RowLog::Routine});
    const auto p = Pixels(dst.get());
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x) {
            const bool inside = x >= 5 && x < 65 && y >= 10 && y < 60;
            const uint8_t expected = inside ? uint8_t((x - 5 + 30) + 16 * (y - 10 + 20)) : 0;
            ASSERT_EQ(p[size_t(y) * 70 + x], expected) << x << "," << y;
        }
    ASSERT_FALSE(RowLog::opacities.empty());
    EXPECT_EQ(RowLog::opacities.front(), 77);
}

TEST(MapDrawing, MagnificationMappings)
{
    MagnifyingGuard guard;
    auto src = Ramp(4, 1);
    auto dst = Filled(12, 1, 0);
    const TFGEDrawRecord record{{0, 0, 12, 1}, {0, 0, 12, 1}, {0, 0, 4, 1}, &CopyRow};

    MagnifyingDraw = true;  // each source column three times from the left edge
    DrawMapRect(dst.get(), src.get(), record);
    EXPECT_EQ(Pixels(dst.get()), (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));

    MagnifyingDraw = false;  // i * 3 / 11 rounded: the ends land on the ends
    DrawMapRect(dst.get(), src.get(), record);
    EXPECT_EQ(Pixels(dst.get()), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3}));
}

TEST(MapDrawing, ExactRatiosDoNotLosePixelsToRounding)
{
    // 14 source columns over 20: destination column 10 is exactly source 7,
    // which 0.7f * 10 would truncate to 6.
    MagnifyingGuard guard;
    MagnifyingDraw = true;
    auto src = Ramp(14, 1);
    auto dst = Filled(20, 1, 0);
    DrawMapRect(dst.get(), src.get(), {{0, 0, 20, 1}, {0, 0, 20, 1}, {0, 0, 14, 1}, &CopyRow});
    EXPECT_EQ(Pixels(dst.get())[10], 7);
}

TEST(MapDrawing, ReductionAndMagnificationBlocks)
{
    MagnifyingGuard guard;
    MagnifyingDraw = false;
    auto big = Ramp(256, 256);
    auto small = Filled(128, 128, 0);
    RowLog::counts.clear();
    DrawMapRect(small.get(), big.get(), {{0, 0, 128, 128}, {0, 0, 128, 128}, {0, 0, 256, 256}, &RowLog::Routine});
    EXPECT_EQ(RowLog::counts.size(), 4u * 64u);  // 2 x 2 blocks of 64 rows
    for (auto c : RowLog::counts)
        EXPECT_EQ(c, 64);
    // The first and last pixels land on the first and last source pixels.
    const auto p = Pixels(small.get());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[127], uint8_t(255));
    EXPECT_EQ(p[127 * 128 + 127], uint8_t(255 + 16 * 255));

    MagnifyingDraw = true;
    auto large = Filled(256, 256, 0);
    RowLog::counts.clear();
    DrawMapRect(large.get(), small.get(), {{0, 0, 256, 256}, {0, 0, 256, 256}, {0, 0, 128, 128}, &RowLog::Routine});
    EXPECT_EQ(RowLog::counts.size(), 2u * 256u);  // 2 x 2 blocks of 128 rows
    for (auto c : RowLog::counts)
        EXPECT_EQ(c, 128);
}

TEST(MapDrawing, NothingDrawnOutsideOrFromEmpty)
{
    auto src = Ramp(10, 10);
    auto dst = Filled(20, 20, 9);
    const auto before = Pixels(dst.get());
    RowLog::counts.clear();
    const TFGEDrawRecord records[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, {0, 0, 10, 10}, &RowLog::Routine},  // clip wholly outside A
        {{0, 0, 10, 10}, {0, 0, 0, 20}, {0, 0, 10, 10}, &RowLog::Routine},     // empty clip
        {{-30, 0, -20, 10}, {0, 0, 20, 20}, {0, 0, 10, 10}, &RowLog::Routine}, // A left of the map
        {{0, 0, 10, 10}, {0, 0, 20, 20}, {3, 3, 3, 8}, &RowLog::Routine},      // empty source rectangle
    };
    for (const auto& r : records)
        DrawMapRect(dst.get(), src.get(), r);
    TFGEBitmap empty;
    DrawMapRect(dst.get(), &empty, {{0, 0, 10, 10}, {0, 0, 20, 20}, {0, 0, 10, 10}, &RowLog::Routine});
    EXPECT_TRUE(RowLog::counts.empty());
    EXPECT_EQ(Pixels(dst.get()), before);
}

TEST(MapDrawing, SourceRectangleBeyondTheBitmapDrawsOnlyItsInside)
{
    auto src = Ramp(10, 10);
    auto dst = Filled(20, 20, 200);
    // Unscaled, source (-5, 0)-(15, 10): only source columns 0..9 arrive, at 5..14.
    DrawMapRect(dst.get(), src.get(), {{0, 0, 20, 10}, {0, 0, 20, 20}, {-5, 0, 15, 10}, &CopyRow});
    auto p = Pixels(dst.get());
    EXPECT_EQ(p[4], 200);
    EXPECT_EQ(p[5], 0);
    EXPECT_EQ(p[14], 9);
    EXPECT_EQ(p[15], 200);
    // Scaled twice, source (5, 0)-(15, 5) over 20 x 10: only columns 5..9 arrive.
    MagnifyingGuard guard;
    MagnifyingDraw = true;
    auto dst2 = Filled(20, 10, 200);
    DrawMapRect(dst2.get(), src.get(), {{0, 0, 20, 10}, {0, 0, 20, 10}, {5, 0, 15, 5}, &CopyRow});
    p = Pixels(dst2.get());
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[9], 9);
    EXPECT_EQ(p[10], 200);
}

// --- linear destinations ------------------------------------------------------

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"

namespace {

// A colour bitmap whose pixel (x, y) is (x, y, 7, 255) in bytes B, G, R, A.
std::unique_ptr<TFGEBitmap> ColourRamp(int w, int h)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->SetSize(w, h, pfRGBA);
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = PackARGB(7, uint8_t(y), uint8_t(x), 255);
    TileManagerWriteRect(b->TileManager(), 0, 0, w - 1, h - 1, pixels.data(), w * 4);
    return b;
}

}  // namespace

TEST(MapDrawing, BitmapRectIntoBackBufferScaled)
{
    MagnifyingGuard guard;
    MagnifyingDraw = true;
    auto src = ColourRamp(50, 40);
    TFGEBackBuffer back(true);
    back.SetSize(120, 120, pfRGBA);
    // Source (10, 10)-(30, 30) four times larger at (5, 5); repaint (0, 0)-(60, 50).
    DrawBitmapRect(&back, src.get(), {{5, 5, 85, 85}, {0, 0, 60, 50}, {10, 10, 30, 30}, SpanBlendTable[3][3][bmRaw]});
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool inside = x >= 5 && x < 60 && y >= 5 && y < 50;
            const uint32_t expected =
                inside ? PackARGB(7, uint8_t(10 + (y - 5) / 4), uint8_t(10 + (x - 5) / 4), 255) : 0u;
            ASSERT_EQ(*back.PixelAddress(x, y), expected) << x << "," << y;
        }
}

TEST(MapDrawing, MapToBackBufferRepeatsRows)
{
    MagnifyingGuard guard;
    TFGEBackBuffer src(true), dst(true);
    src.SetSize(4, 4, pfRGBA);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.SetPixel(x, y, uint32_t(10 * y + x));
    dst.SetSize(8, 8, pfRGBA);
    MagnifyingDraw = false;
    DrawMapToBackBuffer(&dst, &src, {{0, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 4, 4}, nullptr});
    // round(i * 3 / 7): 0 0 1 1 2 2 3 3 on both axes.
    const int map[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(*dst.PixelAddress(x, y), uint32_t(10 * map[y] + map[x])) << x << "," << y;
    // Unscaled, offset.
    dst.Clear(0);
    DrawMapToBackBuffer(&dst, &src, {{6, 6, 10, 10}, {0, 0, 8, 8}, {0, 0, 4, 4}, nullptr});
    EXPECT_EQ(*dst.PixelAddress(6, 6), 0u);
    EXPECT_EQ(*dst.PixelAddress(7, 7), 11u);
    EXPECT_EQ(*dst.PixelAddress(5, 5), 0u);
}

TEST(MapDrawing, BitmapToBufferClipsBothSides)
{
    auto src = ColourRamp(30, 30);
    src->SetMasterAlpha(128);
    TFGEBuffer buffer;
    buffer.SetSize(16, 16, 4);
    buffer.Clear();
    RowLog::opacities.clear();
    // Source (-4, 20)-(20, 40) at buffer (2, 3): source columns 0..19 land at 6..21
    // (cut at 16), rows 20..29 at 3..12.
    auto routine = [](const void* s, void* d, std::ptrdiff_t count, uint8_t opacity) {
        RowLog::opacities.push_back(opacity);
        std::memcpy(d, s, size_t(count) * 4);
    };
    DrawBitmapToBuffer(&buffer, src.get(), {2, 3, {0, 0, 100, 100}, {-4, 20, 20, 40}, routine});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t v;
            std::memcpy(&v, buffer.PixelAddress(x, y), 4);
            const bool inside = x >= 6 && y >= 3 && y < 13;
            ASSERT_EQ(v, inside ? PackARGB(7, uint8_t(y - 3 + 20), uint8_t(x - 6), 255) : 0u) << x << "," << y;
        }
    EXPECT_EQ(RowLog::opacities.size(), 10u);
    EXPECT_EQ(RowLog::opacities[0], 128);
}

// A source tile filled on first read may itself draw (a display tile that
// composites its layers when it is first needed). The nested drawing must not
// disturb the blocks of the drawing that is reading the tile.
TEST(MapDrawing, TileFilledOnReadMayDrawAgain)
{
    MagnifyingGuard guard;
    MagnifyingDraw = false;
    auto ramp = Ramp(512, 512);
    auto nestedTarget = Filled(200, 200, 0);
    TFGEBitmap lazy;
    lazy.SetSize(256, 256, pfGray);
    int fills = 0;
    lazy.OnInitTile = [&](TTile* tile, TFGEBitmap*) {
        ++fills;
        DrawMapRect(nestedTarget.get(), ramp.get(),
                    {{0, 0, 200, 200}, {0, 0, 200, 200}, {0, 0, 512, 512}, &CopyRow});
        std::memset(tile->Data, 77, size_t(tile->Width) * tile->Height);
    };
    auto small = Filled(128, 128, 0);
    DrawMapRect(small.get(), &lazy, {{0, 0, 128, 128}, {0, 0, 128, 128}, {0, 0, 256, 256}, &CopyRow});
    EXPECT_GT(fills, 0);
    for (uint8_t p : Pixels(small.get()))
        ASSERT_EQ(p, 77);
}

// A strong reduction (a layer thumbnail, a zoomed-out view) samples a few
// pixels of each tile; tiles never filled give their fill pixel without
// becoming resident, and the result equals that of a fully resident source.
TEST(MapDrawing, ReductionOfASparseSourceStaysSparse)
{
    TFGEBitmap sparse;
    sparse.SetFillPixel(0x33);
    sparse.SetSize(1000, 1000, pfGray);
    FillMapRect(&sparse, 500, 500, 540, 540, 200);
    const int before = TilesHoldingData(sparse.TileManager());
    ASSERT_EQ(before, 4);  // the spot lies across four tiles

    auto dense = Filled(1000, 1000, 0x33);
    FillMapRect(dense.get(), 500, 500, 540, 540, 200);

    const TFGEDrawRecord record{{0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 1000, 1000}, &CopyRow};
    auto fromSparse = Filled(40, 40, 0);
    auto fromDense = Filled(40, 40, 0);
    DrawMapRect(fromSparse.get(), &sparse, record);
    DrawMapRect(fromDense.get(), dense.get(), record);
    EXPECT_EQ(Pixels(fromSparse.get()), Pixels(fromDense.get()));
    EXPECT_NE(Pixels(fromSparse.get()), Pixels(Filled(40, 40, 0x33).get())) << "the painted spot was sampled";
    EXPECT_EQ(TilesHoldingData(sparse.TileManager()), before);
}

// Drawing a sparse bitmap into a buffer gives the same pixels as running the
// routine over every source row, whether the never-filled tiles are skipped
// (a transparent fill pixel under a routine that leaves the destination alone)
// or read as their fill pixel (the raw copy, an opaque fill pixel), and makes
// no tile resident.
TEST(MapDrawing, SparseSourceDrawsLikeEveryRowAndStaysSparse)
{
    struct Case {
        uint32_t fillPixel;
        TFGEBlendMode mode;
        uint8_t alpha;
    };
    const Case cases[] = {{0x00000000, bmBlend, 255},    {0x00000000, bmBlend, 90},
                          {0x00000000, bmMultiply, 255}, {0x00000000, bmRaw, 255},
                          {0x80FF0000, bmBlend, 255},    {0x00000000, bmBlendPreMult, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fillPixel << std::dec << " mode " << int(c.mode));
        TFGEBitmap source;
        source.SetFillPixel(c.fillPixel);
        source.SetSize(200, 150, pfRGBA);
        source.SetMasterAlpha(c.alpha);
        FillMapRect(&source, 70, 40, 140, 100, 0x9033CC66);  // touches four tiles
        const int before = TilesHoldingData(source.TileManager());

        // The destination: an opaque and a half transparent band.
        auto makeDest = [] {
            auto d = std::make_unique<TFGEBuffer>();
            d->SetSize(100, 90, 4);
            auto* p = reinterpret_cast<uint32_t*>(d->Data());
            for (int i = 0; i < 100 * 90; ++i)
                p[i] = i < 100 * 45 ? 0xFF204060u : 0x60A0B0C0u;
            return d;
        };
        const TFGERowRoutine routine = SpanBlendTable[pfRGBA][pfRGBA][c.mode];
        TFGEDrawToBufferRecord record;
        record.DestX = 3;
        record.DestY = 5;
        record.SourceRect = {37, 21, 200, 150};  // not on a tile edge
        record.DestClipRect = {0, 0, 100, 90};
        record.RowRoutine = routine;
        auto drawn = makeDest();
        DrawBitmapToBuffer(drawn.get(), &source, record);
        EXPECT_EQ(TilesHoldingData(source.TileManager()), before);

        auto expected = makeDest();
        const int w = 97, h = 85;  // the part of the source that lands in the buffer
        std::vector<uint32_t> rows(size_t(w) * h);
        TileManagerReadRect(source.TileManager(), 37, 21, 37 + w - 1, 21 + h - 1, rows.data(), w * 4);
        for (int j = 0; j < h; ++j)
            routine(&rows[size_t(j) * w], expected->PixelAddress(3, 5 + j), w, c.alpha);
        ASSERT_EQ(std::memcmp(drawn->Data(), expected->Data(), 100 * 90 * 4), 0);
    }
}

// Never-painted relief (weight 0, the flat normal) is not read: drawing it
// gives the pixels the relief routine gives over every source row, also where
// the buffer holds empty pixels of other normals (which take the flat normal
// at full opacity only), and makes no tile resident.
TEST(MapDrawing, NeverPaintedReliefDrawsLikeEveryRowAndStaysSparse)
{
    for (const uint8_t alpha : {255, 120}) {
        for (const bool routineOfScalar : {false, true}) {
            SCOPED_TRACE(testing::Message() << "alpha " << int(alpha) << " scalar " << routineOfScalar);
            TFGEBitmap source;
            source.SetFillPixel(0x008080);
            source.SetSize(200, 150, pfRelief);
            source.SetMasterAlpha(alpha);
            FillMapRect(&source, 70, 40, 140, 100, 0x30C0A0);  // weight 160 over four tiles
            const int before = TilesHoldingData(source.TileManager());

            // The destination: weighted relief, empty flat relief and empty
            // relief of other normals, side by side.
            auto makeDest = [] {
                auto d = std::make_unique<TFGEBuffer>();
                d->SetSize(100, 90, 3);
                uint8_t* p = d->Data();
                for (int i = 0; i < 100 * 90; ++i, p += 3) {
                    const int kind = (i / 7) % 3;
                    p[0] = kind == 1 ? 0x80 : uint8_t(i * 5);
                    p[1] = kind == 1 ? 0x80 : uint8_t(i * 3);
                    p[2] = kind == 0 ? uint8_t(1 + i % 255) : 0;
                }
                return d;
            };
            const TFGERowRoutine routine = (routineOfScalar ? ScalarSpanBlendTable : SpanBlendTable)[pfRelief][pfRelief][bmBlend];
            TFGEDrawToBufferRecord record;
            record.DestX = 3;
            record.DestY = 5;
            record.SourceRect = {37, 21, 200, 150};
            record.DestClipRect = {0, 0, 100, 90};
            record.RowRoutine = routine;
            auto drawn = makeDest();
            DrawBitmapToBuffer(drawn.get(), &source, record);
            EXPECT_EQ(TilesHoldingData(source.TileManager()), before);

            auto expected = makeDest();
            const int w = 97, h = 85;
            std::vector<uint8_t> rows(size_t(w) * h * 3);
            TileManagerReadRect(source.TileManager(), 37, 21, 37 + w - 1, 21 + h - 1, rows.data(), w * 3);
            for (int j = 0; j < h; ++j)
                routine(&rows[size_t(j) * w * 3], expected->PixelAddress(3, 5 + j), w, alpha);
            ASSERT_EQ(std::memcmp(drawn->Data(), expected->Data(), 100 * 90 * 3), 0);
        }
    }
}

// A never-painted relief tile over a buffer of its width (a display tile's
// relief): the buffer as it starts stays, and a pixel that differs in any row
// (the last included) gets what the relief routine gives it.
TEST(MapDrawing, NeverPaintedReliefOverAWholeBufferWidth)
{
    TFGEBitmap source;
    source.SetFillPixel(0x008080);
    source.SetSize(64, 64, pfRelief);
    struct Case {
        const char* name;
        uint32_t fill;
        int x, y;
        uint8_t pixel[3];
    };
    const Case cases[] = {{"flat", 0x008080, -1, -1, {}},
                          {"weighted", 0x008080, 30, 20, {10, 20, 200}},
                          {"empty of another normal", 0x008080, 5, 40, {10, 20, 0}},
                          {"empty of another normal in the last row", 0x008080, 63, 63, {10, 20, 0}},
                          {"empty of another normal in the first row", 0x008080, 0, 0, {128, 127, 0}},
                          {"every row alike, of another normal", 0x00807F, 0, 0, {127, 128, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto makeDest = [&c] {
            auto d = std::make_unique<TFGEBuffer>();
            d->SetSize(64, 64, 3);
            d->FillRGB(c.fill);
            if (c.x >= 0)
                std::memcpy(d->PixelAddress(c.x, c.y), c.pixel, 3);
            return d;
        };
        const TFGERowRoutine routine = SpanBlendTable[pfRelief][pfRelief][bmBlend];
        TFGEDrawToBufferRecord record;
        record.SourceRect = {0, 0, 64, 64};
        record.DestClipRect = {0, 0, 64, 64};
        record.RowRoutine = routine;
        auto drawn = makeDest();
        DrawBitmapToBuffer(drawn.get(), &source, record);
        EXPECT_EQ(TilesHoldingData(source.TileManager()), 0);
        auto expected = makeDest();
        const std::vector<uint8_t> flat = [] {
            std::vector<uint8_t> row(64 * 3);
            for (size_t i = 0; i < row.size(); i += 3)
                row[i] = 0x80, row[i + 1] = 0x80, row[i + 2] = 0;
            return row;
        }();
        for (int j = 0; j < 64; ++j)
            routine(flat.data(), expected->PixelAddress(0, j), 64, 255);
        ASSERT_EQ(std::memcmp(drawn->Data(), expected->Data(), 64 * 64 * 3), 0);
        if (c.x >= 0 && c.pixel[2] == 0) {
            EXPECT_NE(std::memcmp(expected->Data(), makeDest()->Data(), 64 * 64 * 3), 0) << "the pixel changes";
        }
    }
}

#include "engine/FGE_CoreInternal.h"

namespace {

// Bytes of pixel (x, y) of a source: every byte tells the position apart.
uint8_t SourceByte(int x, int y, int k) { return uint8_t(x * 7 + y * 13 + k * 101 + (x >> 8) * 3 + (y >> 8) * 5); }

std::unique_ptr<TFGEBitmap> Patterned(int w, int h, uint8_t format)
{
    auto b = std::make_unique<TFGEBitmap>();
    b->SetSize(w, h, format);
    const int bpp = b->BytesPerPixel();
    std::vector<uint8_t> pixels(size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bpp; ++k)
                pixels[(size_t(y) * w + x) * bpp + k] = SourceByte(x, y, k);
    TileManagerWriteRect(b->TileManager(), 0, 0, w - 1, h - 1, pixels.data(), w * bpp);
    return b;
}

void CopyRow4(const void* s, void* d, std::ptrdiff_t count, uint8_t) { std::memcpy(d, s, size_t(count) * 4); }
void CopyRow3(const void* s, void* d, std::ptrdiff_t count, uint8_t) { std::memcpy(d, s, size_t(count) * 3); }

}  // namespace

TEST(MapDrawing, ReductionsReadExactlyTheMappedPixels)
{
    // Strong and odd reductions, with both mappings, clipped, from source
    // rectangles that start inside a tile and end in the narrower last
    // tiles: every destination pixel holds the source pixel its column and
    // row map to, for each pixel size.
    struct Case {
        TFGERect A, B, C;
        bool magnify;
    };
    const Case cases[] = {
        {{0, 0, 75, 50}, {0, 0, 75, 50}, {0, 0, 300, 200}, false},
        {{0, 0, 75, 50}, {0, 0, 75, 50}, {0, 0, 300, 200}, true},
        {{3, 2, 80, 41}, {10, 5, 70, 40}, {17, 9, 290, 197}, false},
        {{3, 2, 80, 41}, {0, 0, 90, 60}, {17, 9, 290, 197}, true},
        {{0, 0, 9, 7}, {0, 0, 9, 7}, {5, 3, 300, 200}, true},
        {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 300, 200}, false},
    };
    MagnifyingGuard guard;
    for (const uint8_t format : {pfGray, pfRGB, pfRGBA}) {
        auto src = Patterned(300, 200, format);
        const int bpp = src->BytesPerPixel();
        const TFGERowRoutine copy = bpp == 4 ? CopyRow4 : bpp == 3 ? CopyRow3 : CopyRow;
        for (const Case& c : cases) {
            MagnifyingDraw = c.magnify;
            auto dst = std::make_unique<TFGEBitmap>();
            dst->SetSize(100, 80, format);
            std::vector<uint8_t> zero(size_t(100) * 80 * bpp, 0);
            TileManagerWriteRect(dst->TileManager(), 0, 0, 99, 79, zero.data(), 100 * bpp);
            DrawMapRect(dst.get(), src.get(), {c.A, c.B, c.C, copy});
            const int Wa = c.A.Right - c.A.Left, Ha = c.A.Bottom - c.A.Top;
            std::vector<int32_t> cols(static_cast<size_t>(Wa)), rows(static_cast<size_t>(Ha));
            fge_core::MapAxis(cols.data(), Wa, 0, Wa, c.C.Left, c.C.Right, c.magnify, fge_core::SmallAxis::Middle);
            fge_core::MapAxis(rows.data(), Ha, 0, Ha, c.C.Top, c.C.Bottom, c.magnify, fge_core::SmallAxis::Middle);
            const auto got = Pixels(dst.get());
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 100; ++x) {
                    const bool drawn = x >= std::max(c.A.Left, c.B.Left) && x < std::min(c.A.Right, c.B.Right) &&
                                       y >= std::max(c.A.Top, c.B.Top) && y < std::min(c.A.Bottom, c.B.Bottom);
                    for (int k = 0; k < bpp; ++k) {
                        const uint8_t expect =
                            drawn ? SourceByte(cols[size_t(x - c.A.Left)], rows[size_t(y - c.A.Top)], k) : 0;
                        ASSERT_EQ(got[(size_t(y) * 100 + x) * bpp + k], expect)
                            << "format " << int(format) << " A.Left " << c.A.Left << " magnify " << c.magnify
                            << " at " << x << "," << y;
                    }
                }
        }
    }
}

namespace {

// Writes each source pixel's bytes (1, 3 or 4 of them) over the low bytes of
// the destination pixel, scaled by the opacity so that a wrong opacity shows.
template <int Bpp>
void StampRow(const void* s, void* d, std::ptrdiff_t count, uint8_t opacity)
{
    const auto* from = static_cast<const uint8_t*>(s);
    auto* to = static_cast<uint8_t*>(d);
    for (std::ptrdiff_t i = 0; i < count; ++i)
        for (int k = 0; k < Bpp; ++k)
            to[i * 4 + k] = uint8_t(from[i * Bpp + k] * opacity / 255);
}

}  // namespace

// A scaled draw onto a back buffer runs over whole rows; every pixel is the
// one the block routine gives block by block, for reductions (exact and odd),
// magnifications, both coordinate mappings, clipped and partly outside
// rectangles, each pixel size, sparse sources whose never-filled tiles read
// as the fill pixel, and the real blending routine.
TEST(MapDrawing, ScaledBitmapRectDrawsWhatTheBlocksDraw)
{
    struct Case {
        TFGERect A, B, C;
        bool magnify;
    };
    const Case cases[] = {
        {{0, 0, 100, 75}, {0, 0, 100, 75}, {0, 0, 400, 300}, false},    // exactly a quarter
        {{0, 0, 100, 75}, {0, 0, 100, 75}, {0, 0, 400, 300}, true},
        {{0, 0, 200, 150}, {0, 0, 200, 150}, {0, 0, 400, 300}, false},  // a half
        {{-7, 3, 293, 160}, {0, 0, 300, 170}, {11, 5, 404, 300}, false},  // odd, beyond the source
        {{5, 2, 285, 180}, {20, 10, 250, 170}, {30, 40, 100, 80}, true},  // x4 and a bit, clipped
        {{0, 0, 300, 170}, {0, 0, 300, 170}, {0, 0, 150, 85}, false},     // exactly twice
        {{0, 0, 300, 170}, {0, 0, 300, 170}, {0, 0, 150, 85}, true},
        {{0, 0, 300, 170}, {0, 0, 300, 170}, {260, 0, 400, 300}, false},  // narrow, tall source
        {{10, 10, 11, 150}, {0, 0, 300, 170}, {0, 0, 400, 300}, false},   // one column wide
    };
    MagnifyingGuard guard;
    for (const uint8_t format : {pfGray, pfRGB, pfRGBA}) {
        for (const bool sparse : {false, true}) {
            std::unique_ptr<TFGEBitmap> src;
            if (sparse) {
                // Painted in two spots; the other tiles read as an opaque fill pixel.
                src = std::make_unique<TFGEBitmap>();
                src->SetFillPixel(0xC0A08060u);
                src->SetSize(400, 300, format);
                FillMapRect(src.get(), 70, 40, 140, 100, 0x9033CC66u);
                FillMapRect(src.get(), 300, 200, 390, 290, 0x20446688u);
            } else {
                src = Patterned(400, 300, format);
            }
            src->SetMasterAlpha(200);
            const int before = TilesHoldingData(src->TileManager());
            const int bpp = src->BytesPerPixel();
            const TFGERowRoutine routines[] = {
                bpp == 4 ? StampRow<4> : bpp == 3 ? StampRow<3> : StampRow<1>,
                format == pfRGBA ? SpanBlendTable[pfRGBA][pfRGBA][bmBlend] : nullptr};
            for (const TFGERowRoutine routine : routines) {
                if (!routine)
                    continue;
                for (const Case& c : cases) {
                    SCOPED_TRACE(testing::Message() << "format " << int(format) << " sparse " << sparse << " A "
                                                    << c.A.Left << "," << c.A.Top << " C " << c.C.Left << ","
                                                    << c.C.Right << " magnify " << c.magnify);
                    MagnifyingDraw = c.magnify;
                    const TFGEDrawRecord record{c.A, c.B, c.C, routine};
                    TFGEBackBuffer drawn(true), expected(true);
                    for (TFGEBackBuffer* b : {&drawn, &expected}) {
                        b->SetSize(310, 180, pfRGBA);
                        for (int y = 0; y < 180; ++y)
                            for (int x = 0; x < 310; ++x)
                                b->SetPixel(x, y, 0x01000000u * uint32_t(x * 3 + y) + 0x00010203u * uint32_t(x ^ y));
                    }
                    DrawBitmapRect(&drawn, src.get(), record);
                    fge_core::ForEachBlock(record, [&](const TFGEDrawRecord& block) {
                        DrawBitmapBlock(&expected, src.get(), block);
                    });
                    ASSERT_EQ(std::memcmp(drawn.Pixels(), expected.Pixels(), 310 * 180 * 4), 0);
                }
            }
            EXPECT_EQ(TilesHoldingData(src->TileManager()), before);
        }
    }
}
