#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"

#include "support/TileCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

void ZeroFill(TTileManager*, TTile* tile, void*)
{
    std::memset(tile->Data, 0, tile->Size);
}

struct ManagerDeleter {
    void operator()(TTileManager* m) const { TileManagerRelease(m); }
};
using ManagerPtr = std::unique_ptr<TTileManager, ManagerDeleter>;

ManagerPtr MakeManager(int w, int h, int bpp)
{
    ManagerPtr m(TileManagerCreate(w, h, bpp));
    TileManagerSetFillRoutine(m.get(), ZeroFill, nullptr);
    return m;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

}  // namespace

TEST(TileManager, RefusesSizesTheGridCannotHold)
{
    struct Case { int32_t w, h, bpp; bool made; int32_t rows, columns; };
    const Case cases[] = {
        {0, 5, 4, false, 0, 0},
        {5, 5, -1, false, 0, 0},
        {5, 5, 256, false, 0, 0},  // a tile keeps its bytes per pixel in one byte
        // The largest widths still give positive, exact counts.
        {INT32_MAX, 1, 4, true, 1, 33554432},
        {1, INT32_MAX, 1, true, 33554432, 1},
        {65536 * 64, 512 * 64, 4, true, 512, 65536},  // 2^25 slots
        {64 * 1024 + 1, 3, 1, true, 1, 1025},
        // More slots than a 32-bit index reaches.
        {65536 * 64, 32768 * 64 + 1, 4, false, 0, 0},
        {INT32_MAX, INT32_MAX, 4, false, 0, 0},
    };
    for (const auto& c : cases) {
        TTileManager* m = TileManagerCreate(c.w, c.h, c.bpp);
        EXPECT_EQ(m != nullptr, c.made) << c.w << " x " << c.h << " x " << c.bpp;
        if (!m)
            continue;
        EXPECT_EQ(m->Rows, c.rows) << c.w << " x " << c.h;
        EXPECT_EQ(m->Columns, c.columns) << c.w << " x " << c.h;
        // The last slot is reachable and one past it is not; nothing is
        // allocated for the slots in between until the grid is built.
        const int64_t slotCount = int64_t(c.rows) * c.columns;
        if (slotCount <= 1 << 20) {
            pTile last = TileManagerGetTile(m, int32_t(slotCount - 1), false, false);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(TileWidth(last), int(c.w - int64_t(c.columns - 1) * 64));
            EXPECT_EQ(TileManagerGetTile(m, int32_t(slotCount), false, false), nullptr);
            EXPECT_EQ(TileManagerTileAtPixel(m, c.w - 1, c.h - 1, false, false), last);
        }
        TileManagerRelease(m);
    }
}

TEST(TileManager, GeometryOfEdgeTiles)
{

    auto m = MakeManager(65, 1, 3);
    ASSERT_EQ(m->Rows, 1);
    ASSERT_EQ(m->Columns, 2);
    pTile a = TileManagerGetTile(m.get(), 0, false, false);
    pTile b = TileManagerGetTile(m.get(), 1, false, false);
    EXPECT_EQ(TileWidth(a), 64);
    EXPECT_EQ(TileHeight(a), 1);
    EXPECT_EQ(TileWidth(b), 1);
    EXPECT_EQ(b->Size, 3u);
    EXPECT_EQ(TileManagerGetTile(m.get(), 2, false, false), nullptr);
    EXPECT_EQ(TileManagerTileAtPixel(m.get(), 65, 0, false, false), nullptr);
    EXPECT_EQ(TileManagerTileAtCell(m.get(), 1, 0, false, false), b);
    int32_t col = -1, row = -1;
    TileManagerCellOfTile(m.get(), b, col, row);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(a->Data, nullptr);  // memory only on first lock
}

// Rectangles across tile edges, edge tiles and the map's corners come back
// byte for byte, whatever the stride of the caller's buffer.
TEST(TileManager, RectangleRoundTripAcrossTileEdges)
{
    struct Case { int w, h, bpp, x1, y1, x2, y2; };
    const Case cases[] = {
        {200, 150, 4, 0, 0, 199, 149},    // whole map with narrow edge tiles
        {200, 150, 4, 60, 60, 70, 70},    // four tiles meet
        {200, 150, 3, 63, 0, 64, 149},    // two columns straddling an edge
        {200, 150, 1, 129, 130, 199, 149},// bottom-right edge tile only
        {130, 70, 3, 5, 63, 128, 64},     // two rows straddling an edge
        {1, 1, 4, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp << " (" << c.x1 << "," << c.y1
                                        << ")-(" << c.x2 << "," << c.y2 << ")");
        auto m = MakeManager(c.w, c.h, c.bpp);
        const std::ptrdiff_t full = static_cast<std::ptrdiff_t>(c.w) * c.bpp;
        auto image = RandomBytes(full * c.h, c.w * 31 + c.bpp);
        TileManagerWriteRect(m.get(), 0, 0, c.w - 1, c.h - 1, image.data(), full);

        const int rw = c.x2 - c.x1 + 1, rh = c.y2 - c.y1 + 1;
        const std::ptrdiff_t stride = rw * c.bpp + 7;  // padded rows
        std::vector<uint8_t> out(stride * rh, 0xEE);
        TileManagerReadRect(m.get(), c.x1, c.y1, c.x2, c.y2, out.data(), stride);
        for (int y = 0; y < rh; ++y) {
            ASSERT_EQ(0, std::memcmp(out.data() + y * stride, image.data() + (c.y1 + y) * full + c.x1 * c.bpp,
                                     rw * c.bpp))
                << "row " << y;
            EXPECT_EQ(out[y * stride + rw * c.bpp], 0xEE) << "wrote past the row";
        }

        // Writing the sub-rectangle changes exactly it.
        auto patch = RandomBytes(stride * rh, 99);
        TileManagerWriteRect(m.get(), c.x1, c.y1, c.x2, c.y2, patch.data(), stride);
        for (int y = 0; y < rh; ++y)
            std::memcpy(image.data() + (c.y1 + y) * full + c.x1 * c.bpp, patch.data() + y * stride, rw * c.bpp);
        std::vector<uint8_t> back(full * c.h);
        TileManagerReadRect(m.get(), 0, 0, c.w - 1, c.h - 1, back.data(), full);
        ASSERT_EQ(back, image);
    }
    // An empty rectangle copies nothing.
    auto m = MakeManager(10, 10, 1);
    uint8_t sentinel = 7;
    TileManagerReadRect(m.get(), 5, 5, 4, 5, &sentinel, 1);
    EXPECT_EQ(sentinel, 7);
}

TEST(TileManager, CopyOnWriteClonesExactlyTheWrittenTile)
{
    auto a = MakeManager(130, 70, 4);  // 3 x 2 tiles
    auto image = RandomBytes(130 * 70 * 4, 5);
    TileManagerWriteRect(a.get(), 0, 0, 129, 69, image.data(), 130 * 4);

    auto b = MakeManager(130, 70, 4);
    for (int i = 0; i < 6; ++i)
        TileManagerSetTile(b.get(), i, TileManagerGetTile(a.get(), i, false, false));
    std::vector<pTile> shared;
    for (int i = 0; i < 6; ++i) {
        shared.push_back(TileManagerGetTile(a.get(), i, false, false));
        EXPECT_EQ(TileManagerGetTile(b.get(), i, false, false), shared[i]);
        EXPECT_EQ(shared[i]->ShareCount.load(), 2);
    }
    // Putting a tile into the slot it fills changes nothing.
    TileManagerSetTile(b.get(), 0, shared[0]);
    EXPECT_EQ(shared[0]->ShareCount.load(), 2);

    // A write without lock returns the tile untouched: not cloned, locked or counted.
    pTile unlocked = TileManagerGetTile(b.get(), 4, false, true);
    EXPECT_EQ(unlocked, shared[4]);
    EXPECT_EQ(unlocked->ShareCount.load(), 2);
    EXPECT_EQ(unlocked->LockCount.load(), 0);
    EXPECT_EQ(unlocked->WriteCount.load(), 0);
    // ... nor marked dirty (a tile never written starts clean).
    auto fresh = MakeManager(10, 10, 4);
    pTile clean = TileManagerGetTile(fresh.get(), 0, false, true);
    EXPECT_FALSE(clean->Dirty);
    EXPECT_EQ(clean->Data, nullptr);
    EXPECT_EQ(clean->LockCount.load(), 0);

    const uint32_t pixel = 0x11223344;
    TileManagerWriteRect(b.get(), 129, 65, 129, 65, &pixel, 4);  // tile 5

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TileManagerGetTile(a.get(), i, false, false), shared[i]);
        if (i == 5) {
            pTile clone = TileManagerGetTile(b.get(), i, false, false);
            EXPECT_NE(clone, shared[i]);
            EXPECT_EQ(clone->ShareCount.load(), 1);
            EXPECT_EQ(shared[i]->ShareCount.load(), 1);
            EXPECT_TRUE(clone->Dirty);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(clone->Data) % kTileAlignment, 0u);
        } else {
            EXPECT_EQ(TileManagerGetTile(b.get(), i, false, false), shared[i]);
            EXPECT_EQ(shared[i]->ShareCount.load(), 2);
        }
    }
    std::vector<uint8_t> back(image.size());
    TileManagerReadRect(a.get(), 0, 0, 129, 69, back.data(), 130 * 4);
    EXPECT_EQ(back, image) << "the other owner keeps its pixels";
    TileManagerReadRect(b.get(), 0, 0, 129, 69, back.data(), 130 * 4);
    std::memcpy(image.data() + (65 * 130 + 129) * 4, &pixel, 4);
    EXPECT_EQ(back, image);

    // Releasing a manager leaves shared tiles alive with one owner fewer.
    b.reset();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TileManagerGetTile(a.get(), i, false, false)->ShareCount.load(), 1);
    TileManagerReadRect(a.get(), 0, 0, 129, 69, back.data(), 130 * 4);
    std::memcpy(image.data() + (65 * 130 + 129) * 4, back.data() + (65 * 130 + 129) * 4, 4);
    EXPECT_EQ(back, image);
}

TEST(TileManager, InvalidateDropsWholeTilesAndSparesOtherOwners)
{
    auto a = MakeManager(128, 128, 1);
    std::vector<uint8_t> ones(128 * 128, 1);
    TileManagerWriteRect(a.get(), 0, 0, 127, 127, ones.data(), 128);
    auto b = MakeManager(128, 128, 1);
    pTile shared = TileManagerGetTile(a.get(), 0, false, false);
    TileManagerSetTile(b.get(), 0, shared);

    TileManagerInvalidateRect(b.get(), 5, 5, 10, 10);
    pTile fresh = TileManagerGetTile(b.get(), 0, false, false);
    EXPECT_NE(fresh, shared) << "a shared slot gets a fresh tile";
    EXPECT_FALSE(fresh->Valid);
    EXPECT_EQ(fresh->Data, nullptr);
    EXPECT_EQ(shared->ShareCount.load(), 1);

    TileManagerInvalidateRect(a.get(), 60, 60, 10, 10);  // all four tiles
    uint8_t v[4];
    const int xs[] = {0, 127, 0, 127}, ys[] = {0, 0, 127, 127};
    for (int i = 0; i < 4; ++i)
        TileManagerReadRect(a.get(), xs[i], ys[i], xs[i], ys[i], &v[i], 1);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0) << "dropped tiles come back through the fill routine";
    TileManagerReadRect(b.get(), 0, 0, 0, 0, &v[0], 1);
    EXPECT_EQ(v[0], 0);
}

// --- bitmap -------------------------------------------------------------------

TEST(FGEBitmap, SizeAndNotifications)
{
    TFGEBitmap bmp;
    int changes = 0, resizes = 0;
    bmp.OnChange = [&](TThreadPersistent*) { ++changes; };
    bmp.OnResize = [&](TThreadPersistent*) { ++resizes; };

    EXPECT_TRUE(bmp.SetSize(-5, 10, 3));
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 10);
    EXPECT_TRUE(bmp.IsEmpty());
    EXPECT_FALSE(bmp.SetSize(-5, 10, 3));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(resizes, 1);

    bmp.BeginUpdate();
    EXPECT_TRUE(bmp.SetSize(20, 20, 1));
    bmp.EndUpdate();
    EXPECT_EQ(changes, 1) << "held back and not replayed";
    EXPECT_EQ(resizes, 2);
    bmp.EndUpdate();  // never below zero
    bmp.Changed();
    EXPECT_EQ(changes, 2);
    ASSERT_NE(bmp.TileManager(), nullptr);
    EXPECT_EQ(bmp.TileManager()->BytesPerPixel, 1);

    TFGERect area;
    bmp.OnAreaChanged = [&](TThreadPersistent*, const TFGERect& r) { area = r; };
    bmp.AreaChanged({1, 2, 3, 4});
    EXPECT_EQ(area, (TFGERect{1, 2, 3, 4}));
    EXPECT_EQ(changes, 3);
}

TEST(FGEBitmap, AssignSharesTilesAndWritesCloneOne)
{
    TFGEBitmap a;
    a.OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
    a.SetSize(100, 100, pfRGBA);
    a.FillRGBA(0xFF102030);
    a.SetBlendMode(bmMultiply);
    a.SetMasterAlpha(77);

    TFGEBitmap b;
    int changes = 0;
    b.OnChange = [&](TThreadPersistent*) { ++changes; };
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.Format(), pfRGBA);
    EXPECT_EQ(b.BlendMode(), bmMultiply);
    EXPECT_EQ(b.MasterAlpha(), 77u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TileManagerGetTile(b.TileManager(), i, false, false),
                  TileManagerGetTile(a.TileManager(), i, false, false));

    FillMapRect(&b, 70, 10, 71, 11, 0xFFFFFFFF);  // one pixel of tile 1
    int cloned = 0;
    for (int i = 0; i < 4; ++i)
        cloned += TileManagerGetTile(b.TileManager(), i, false, false) !=
                  TileManagerGetTile(a.TileManager(), i, false, false);
    EXPECT_EQ(cloned, 1);
    uint32_t pa = 0, pb = 0;
    TileManagerReadRect(a.TileManager(), 70, 10, 70, 10, &pa, 4);
    TileManagerReadRect(b.TileManager(), 70, 10, 70, 10, &pb, 4);
    EXPECT_EQ(pa, 0xFF102030u);
    EXPECT_EQ(pb, 0xFFFFFFFFu);

    // A foreign class raises the conversion error and restores the update count.
    TThreadPersistent other;
    EXPECT_THROW(b.Assign(&other), EFGEConvertError);
    EXPECT_EQ(b.UpdateCount(), 0);
    b.Assign(nullptr);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(FGEBitmap, FillsWriteTheirByteOrders)
{
    struct Case { uint8_t format; uint32_t value; std::vector<uint8_t> pixel; };
    // FillMapRect: grey takes the red byte, relief the reverse of the colour order.
    const Case rectCases[] = {
        {pfGray, 0x00AABBCC, {0xAA}},
        {pfRGB, 0x00AABBCC, {0xCC, 0xBB, 0xAA}},
        {pfRGBA, 0x11AABBCC, {0xCC, 0xBB, 0xAA, 0x11}},
        {pfRelief, 0x00AABBCC, {0xAA, 0xBB, 0xCC}},
    };
    for (const auto& c : rectCases) {
        TFGEBitmap bmp;
        bmp.OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0, t->Size); };
        bmp.SetSize(70, 70, c.format);
        FillMapRect(&bmp, 60, 60, 70, 70, c.value);
        std::vector<uint8_t> got(c.pixel.size()), outside(c.pixel.size(), 0), zero(c.pixel.size(), 0);
        TileManagerReadRect(bmp.TileManager(), 69, 69, 69, 69, got.data(), 0);
        TileManagerReadRect(bmp.TileManager(), 59, 60, 59, 60, outside.data(), 0);
        EXPECT_EQ(got, c.pixel) << "format " << int(c.format);
        EXPECT_EQ(outside, zero);
    }

    // Whole-bitmap fills: the low bytes in order bits 0-7, 8-15, 16-23; only on their own format.
    TFGEBitmap rgb;
    rgb.SetSize(65, 3, pfRGB);
    rgb.FillRGB(0x00AABBCC);
    uint8_t p[3];
    TileManagerReadRect(rgb.TileManager(), 64, 2, 64, 2, p, 3);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{0xCC, 0xBB, 0xAA}));
    rgb.FillRelief(0x00010203);  // wrong format: nothing
    rgb.FillGray(9);
    TileManagerReadRect(rgb.TileManager(), 0, 0, 0, 0, p, 3);
    EXPECT_EQ(p[0], 0xCC);

    TFGEBitmap rgba;
    rgba.OnInitTile = [](TTile* t, TFGEBitmap*) { std::memset(t->Data, 0x5A, t->Size); };
    rgba.SetSize(100, 100, pfRGBA);
    rgba.FillRGB(0x00FFFFFF);  // wrong format: nothing, not even a tile made
    EXPECT_TRUE(rgba.TileManager()->Tiles.empty());
    FillMapRectClipped(&rgba, -10, -10, 5, 5, 0xFF000001);
    uint32_t px[6] = {};
    TileManagerReadRect(rgba.TileManager(), 0, 0, 5, 0, px, 0);
    EXPECT_EQ(px[4], 0xFF000001u);
    EXPECT_EQ(px[5], 0x5A5A5A5Au);
    FillMapRectClipped(&rgba, 100, 0, 120, 10, 1);  // wholly right of the map
    FillMapRectGray(&rgba, 0, 0, 1, 1, 0x80);
    FillMapRectRGB(&rgba, 1, 0, 2, 1, 0x00030201);
    FillMapRectColor(&rgba, 2, 0, 3, 1, 0x12345678);
    TileManagerReadRect(rgba.TileManager(), 0, 0, 2, 0, px, 0);
    EXPECT_EQ(px[0], 0xFF808080u);
    EXPECT_EQ(px[1], 0xFF010203u);
    EXPECT_EQ(px[2], 0xFF345678u);
}

TEST(FGEBitmap, CreateOnTilesTakesAReference)
{
    struct Case { int bpp; uint8_t format; };
    const Case cases[] = {{1, pfGray}, {3, pfRGB}, {4, pfRGBA}};
    for (const auto& c : cases) {
        TTileManager* m = TileManagerCreate(10, 20, c.bpp);
        {
            std::unique_ptr<TFGEBitmap> bmp(TFGEBitmap::CreateOnTiles(m));
            EXPECT_EQ(bmp->Format(), c.format);
            EXPECT_EQ(bmp->Width(), 10);
            EXPECT_EQ(bmp->Height(), 20);
            EXPECT_EQ(m->RefCount.load(), 2);
        }
        EXPECT_EQ(m->RefCount.load(), 1);
        TileManagerRelease(m);
    }
}

// A bitmap fills its fresh tiles through its manager; once it lets the
// manager go (freed, or resized onto a new one), whoever still holds that
// manager must not reach the bitmap when it reads a tile never filled.
TEST(FGEBitmap, ManagerHeldElsewhereNoLongerCallsTheBitmap)
{
    enum Release { rDestroy, rResize, rMakeEmpty };
    for (Release how : {rDestroy, rResize, rMakeEmpty}) {
        int fills = 0;
        auto bmp = std::make_unique<TFGEBitmap>();
        bmp->SetSize(130, 70, pfGray);
        bmp->OnInitTile = [&fills](TTile* t, TFGEBitmap*) {
            ++fills;
            std::memset(t->Data, 0, t->Size);
        };
        uint8_t px = 0xEE;
        TileManagerReadRect(bmp->TileManager(), 0, 0, 0, 0, &px, 1);
        ASSERT_EQ(fills, 1);
        ASSERT_EQ(px, 0);
        std::unique_ptr<TFGEBitmap> view(TFGEBitmap::CreateOnTiles(bmp->TileManager()));
        // While the bitmap holds the manager it still fills for the view.
        TileManagerReadRect(view->TileManager(), 64, 0, 64, 0, &px, 1);
        ASSERT_EQ(fills, 2);

        switch (how) {
        case rDestroy: bmp.reset(); break;
        case rResize: bmp->SetSize(10, 10, pfGray); break;
        case rMakeEmpty: bmp->MakeEmpty(); break;
        }
        // Tiles never filled: the bottom row of the grid.
        std::vector<uint8_t> row(130);
        TileManagerReadRect(view->TileManager(), 0, 69, 129, 69, row.data(), 130);
        EXPECT_EQ(fills, 2) << int(how);
        // Filled tiles keep their pixels.
        TileManagerReadRect(view->TileManager(), 0, 0, 0, 0, &px, 1);
        EXPECT_EQ(px, 0) << int(how);
        if (how == rResize) {
            TileManagerReadRect(bmp->TileManager(), 9, 9, 9, 9, &px, 1);
            EXPECT_EQ(fills, 3) << "the new manager fills through the bitmap";
        }
    }
}

// A map whose fresh tiles hold one pixel reads that pixel from tiles never
// filled and leaves them without memory; a written tile holds the pixel
// around what was written. Each pixel size fills in its own byte order.
TEST(TileManager, NeverFilledTilesReadTheirFillPixelWithoutMemory)
{
    struct Case {
        int bpp;
        std::vector<uint8_t> pixel;
    };
    const Case cases[] = {{1, {0x5C}}, {3, {128, 128, 0}}, {4, {0x11, 0x22, 0x33, 0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        ManagerPtr m(TileManagerCreate(150, 70, c.bpp));
        TileManagerSetFillPixel(m.get(), c.pixel.data());
        // One pixel written in the middle tile of the top row.
        const std::vector<uint8_t> mark(size_t(c.bpp), 0xEE);
        TileManagerWriteRect(m.get(), 100, 10, 100, 10, mark.data(), c.bpp);
        ASSERT_EQ(TilesHoldingData(m.get()), 1);

        const int w = 150, h = 70;
        std::vector<uint8_t> all(size_t(w) * h * c.bpp, 0xAB);
        TileManagerReadRect(m.get(), 0, 0, w - 1, h - 1, all.data(), std::ptrdiff_t(w) * c.bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < c.bpp; ++k)
                    ASSERT_EQ(all[(size_t(y) * w + x) * c.bpp + k], x == 100 && y == 10 ? 0xEE : c.pixel[k])
                        << x << "," << y;
        EXPECT_EQ(TilesHoldingData(m.get()), 1) << "reading made tiles resident";
        EXPECT_EQ(TileManagerExistingTile(m.get(), 0), nullptr) << "reading made a tile record";
        EXPECT_TRUE(TileManagerReadsFillPixel(m.get(), 0));
        EXPECT_FALSE(TileManagerReadsFillPixel(m.get(), 1));
        // An invalidated tile reads as never filled again.
        TileManagerInvalidateTile(m.get(), 1);
        EXPECT_TRUE(TileManagerReadsFillPixel(m.get(), 1));
    }
}

// Writing nothing but the fill pixel into a tile never filled leaves it
// without memory (a file's empty areas read back row by row stay empty);
// any other pixel in the tile's part makes it resident, and a tile that holds
// data takes the fill pixel like any other value.
TEST(TileManager, WritingOnlyTheFillPixelKeepsATileEmpty)
{
    const uint8_t fill[4] = {0x10, 0x20, 0x30, 0x00};
    for (const int bpp : {1, 3, 4}) {
        SCOPED_TRACE(bpp);
        const int w = 200, h = 130;  // 4 x 3 tiles, the last ones partial
        ManagerPtr m(TileManagerCreate(w, h, bpp));
        TileManagerSetFillPixel(m.get(), fill);
        std::vector<uint8_t> image(size_t(w) * h * bpp);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = fill[i % size_t(bpp)];
        // One differing byte in tile (2, 1), on its last channel.
        const size_t mark = (size_t(100) * w + 150) * bpp + size_t(bpp - 1);
        image[mark] = 0xEE;
        for (int y = 0; y < h; ++y)  // row by row, as the file readers write
            TileManagerWriteRect(m.get(), 0, y, w - 1, y, image.data() + size_t(y) * w * bpp, 0);
        EXPECT_EQ(TilesHoldingData(m.get()), 1);
        EXPECT_TRUE(TileManagerReadsFillPixel(m.get(), 0));
        EXPECT_FALSE(TileManagerReadsFillPixel(m.get(), 1 * 4 + 2));

        std::vector<uint8_t> back(image.size(), 0xAB);
        TileManagerReadRect(m.get(), 0, 0, w - 1, h - 1, back.data(), std::ptrdiff_t(w) * bpp);
        EXPECT_EQ(back, image);

        // The fill written over the resident tile replaces the mark.
        image[mark] = fill[bpp - 1];
        TileManagerWriteRect(m.get(), 0, 0, w - 1, h - 1, image.data(), std::ptrdiff_t(w) * bpp);
        TileManagerReadRect(m.get(), 0, 0, w - 1, h - 1, back.data(), std::ptrdiff_t(w) * bpp);
        EXPECT_EQ(back, image);
        EXPECT_EQ(TilesHoldingData(m.get()), 1);
    }
}

// A map whose fill routine computes its content still fills a tile on the
// first read, and a map without fill pixel keeps allocating as before.
TEST(TileManager, ComputedFillStillFillsOnRead)
{
    ManagerPtr m = MakeManager(128, 64, 4);
    uint32_t v = 1;
    TileManagerReadRect(m.get(), 70, 3, 70, 3, &v, 4);
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(TileManagerReadsFillPixel(m.get(), 0));
    EXPECT_EQ(TilesHoldingData(m.get()), 1);
    ASSERT_NE(TileManagerExistingTile(m.get(), 1), nullptr);
    EXPECT_TRUE(TileManagerExistingTile(m.get(), 1)->Valid.load());
}

// A snapshot taken by sharing (how a stroke's backup and undo keep the
// pixels before a change) gets tiles that hold data, so that restoring it
// brings back every pixel of a never-filled tile after it was painted.
TEST(FGEBitmap, SnapshotOfNeverFilledTilesHoldsTheirPixels)
{
    TFGEBitmap layer;
    layer.SetFillPixel(0x00402010);
    layer.SetSize(128, 64, pfRGBA);
    ASSERT_EQ(TilesHoldingData(layer.TileManager()), 0);
    TFGEBitmap snapshot;
    snapshot.Assign(&layer);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(TileHoldsData(TileManagerExistingTile(snapshot.TileManager(), i))) << i;
    FillMapRect(&layer, 0, 0, 128, 64, 0xFF0000FF);
    TFGEBitmap restored;
    restored.Assign(&snapshot);
    std::vector<uint32_t> got(128 * 64, 0);
    TileManagerReadRect(restored.TileManager(), 0, 0, 127, 63, got.data(), 128 * 4);
    for (uint32_t p : got)
        ASSERT_EQ(p, 0x00402010u);
    // The fill pixel survives a size change.
    layer.SetSize(10, 10, pfRGBA);
    uint32_t v = 0;
    TileManagerReadRect(layer.TileManager(), 3, 3, 3, 3, &v, 4);
    EXPECT_EQ(v, 0x00402010u);
}

namespace {

std::atomic<int> gSlowFills{0};

// A fill that takes its time and lays the content down in two passes.
void SlowFill(TTileManager*, TTile* tile, void*)
{
    if (!tile->Data)
        return;
    ++gSlowFills;
    std::memset(tile->Data, 0, tile->Size);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::memset(tile->Data, 0xAB, tile->Size);
}

}  // namespace

// Threads that lock a tile never filled at the same time see it filled once
// and whole: none reads it while another is still filling it.
TEST(TileManager, ConcurrentFirstLocksSeeTheTileFilledOnce)
{
    for (int round = 0; round < 3; ++round) {
        ManagerPtr m(TileManagerCreate(64, 64, 4));
        TileManagerSetFillRoutine(m.get(), SlowFill, nullptr);
        gSlowFills = 0;
        std::atomic<int> incomplete{0}, ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < 4)
                    std::this_thread::yield();
                pTile tile = TileManagerGetTile(m.get(), 0, true, false);
                if (tile->Data[0] != 0xAB || tile->Data[tile->Size - 1] != 0xAB)
                    ++incomplete;
                TileUnlock(tile, false);
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(incomplete.load(), 0) << round;
        EXPECT_EQ(gSlowFills.load(), 1) << round;
    }
}
