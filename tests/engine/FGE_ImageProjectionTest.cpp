#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileWorkers.h"

#include "support/TileCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TFGEBitmapLayer* AddLayer(TFGEDocument& doc, int w, int h, uint32_t colour)
{
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    layer->Bitmap()->SetSize(w, h, pfRGBA);
    layer->Bitmap()->FillRGBA(colour);
    layer->SetLocation({0, 0, float(w), float(h)});
    return layer;
}

void SetPixel(TFGEBitmapLayer* layer, int x, int y, uint32_t colour)
{
    FillMapRect(layer->Bitmap(), x, y, x + 1, y + 1, colour);
}

uint32_t ReadPixel(TTileManager* m, int x, int y)
{
    uint32_t v = 0;
    TileManagerReadRect(m, x, y, x, y, &v, 4);
    return v;
}

void ReadAll(TTileManager* m)
{
    std::vector<uint8_t> buf(size_t(m->Width) * m->Height * m->BytesPerPixel);
    TileManagerReadRect(m, 0, 0, m->Width - 1, m->Height - 1, buf.data(), std::ptrdiff_t(m->Width) * m->BytesPerPixel);
}

// Tiles of a map that were ever made (holding pixels or not).
int TilesMade(TTileManager* m)
{
    int n = 0;
    for (int32_t i = 0; i < m->Rows * m->Columns; ++i)
        n += TileManagerExistingTile(m, i) != nullptr;
    return n;
}

// Counts the fills of one level by standing in front of its fill routine.
struct FillCounter {
    TTileFillRoutine inner = nullptr;
    void* data = nullptr;
    std::atomic<int> count{0};  // fills may run on the tile workers
    static void Fill(TTileManager* m, TTile* t, void* self)
    {
        auto* c = static_cast<FillCounter*>(self);
        ++c->count;
        c->inner(m, t, c->data);
    }
    void Attach(TTileManager* m)
    {
        inner = m->FillRoutine;
        data = m->UserData;
        TileManagerSetFillRoutine(m, Fill, this);
    }
};

}  // namespace

TEST(LevelPyramid, LevelForScale)
{
    struct Case {
        uint32_t w, h;
        float scale;
        int32_t level;
    } cases[] = {
        {100, 100, 0.01f, 0},   // both halves 50 <= 64: never reduced
        {4000, 100, 0.1f, 3},   // 2^-4 < 0.1 stops at 3
        {1000, 1000, 0.5f, 1}, {1000, 1000, 0.3f, 1}, {1000, 1000, 0.25f, 2},
        {1000, 1000, 1.0f, 0},  {1000, 1000, 4.0f, 0}, {1u << 20, 1u << 20, 0.0001f, 10},
        {1, 5000, 0.01f, 0},    // a side of one pixel halves to nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(PyramidLevelForScale(c.w, c.h, c.scale), c.level) << c.w << "x" << c.h << " @" << c.scale;
}

TEST(LevelPyramid, LevelsStopAtNineAndAt32Pixels)
{
    TFGEPyramid* p = PyramidCreate(pfRGBA, 20000, 20000);
    EXPECT_EQ(PyramidEnsureLevels(p, 12), 9);
    bool reduced = false;
    EXPECT_EQ(PyramidGetLevel(p, 12, reduced), p->Levels[9]);
    EXPECT_TRUE(reduced);
    EXPECT_EQ(p->Levels[9]->Width, 20000 >> 9);
    PyramidFree(p);
    EXPECT_EQ(p, nullptr);

    p = PyramidCreate(pfRGBA, 100, 100);
    EXPECT_EQ(PyramidEnsureLevels(p, 3), 1);  // 25 x 25 would be too small
    EXPECT_EQ(PyramidGetLevel(p, 0, reduced), p->Levels[0]);
    EXPECT_FALSE(reduced);
    PyramidFree(p);
}

TEST(LevelPyramid, ReducedLevelsHoldPremultipliedAverages)
{
    TFGEDocument doc(512, 512, 72);
    auto* layer = AddLayer(doc, 512, 512, 0);
    // (0,0) block: all transparent. (2,0) block: four opaque. (4,0) block: one
    // opaque white and three transparent black. (6,0): half-transparent grey.
    SetPixel(layer, 2, 0, 0xFF0A141Eu);
    SetPixel(layer, 3, 0, 0xFF141E28u);
    SetPixel(layer, 2, 1, 0xFF1E2832u);
    SetPixel(layer, 3, 1, 0xFF29333Du);
    SetPixel(layer, 4, 0, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i)
        SetPixel(layer, 6 + i % 2, i / 2, 0x80646464u);

    TFGEImageProjection projection(&doc, pfRGBA);
    projection.SetRenderMode(1);
    bool reduced = false;
    TTileManager* level1 = projection.GetTilesForScale(0.5f, reduced);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(level1->Width, 256);
    EXPECT_EQ(ReadPixel(level1, 0, 0), 0u);
    // ((10+20+30+41)+2)>>2 = 25 and so on, alpha 255.
    EXPECT_EQ(ReadPixel(level1, 1, 0), 0xFF19232Du);
    EXPECT_EQ(ReadPixel(level1, 2, 0), 0x403F3F3Fu);
    // (4 * 129 * 100) >> 10 = 50: premultiplied by half, alpha 128.
    EXPECT_EQ(ReadPixel(level1, 3, 0), 0x80323232u);

    // Level 2 averages level 1's premultiplied values plainly.
    TTileManager* level2 = projection.GetTilesForScale(0.25f, reduced);
    EXPECT_EQ(level2->Width, 128);
    EXPECT_EQ(ReadPixel(level2, 0, 0), 0x4006090Bu);  // (0x19 + 2) >> 2 = 6, alpha (255 + 2) >> 2 = 64
    EXPECT_EQ(ReadPixel(level2, 1, 0), 0x301C1C1Cu);  // (0x3F + 0x32 + 2) >> 2, alpha (64 + 128 + 2) >> 2
}

// A change makes again only what lies under it, once per level. While the
// view is zoomed out level 0 is composited only to be reduced: the quarters
// of level 1 above a change are reduced again in place (no level-1 fill),
// unless the change covers a level-1 tile whole, and no level-0 tile is kept.
// A view at full size keeps level 0 and makes the stale level-1 tiles whole.
TEST(LevelPyramid, ChangingOnePixelRefillsOneTilePerLevel)
{
    TFGEDocument doc(1024, 512, 72);
    auto* layer = AddLayer(doc, 1024, 512, 0xFF808080u);
    TFGEImageProjection projection(&doc, pfRGBA);
    bool reduced = false;
    projection.GetTilesForScale(0.125f, reduced);  // levels 0..3
    TFGEPyramid* p = projection.Pyramid();
    ASSERT_EQ(p->TopLevel, 3);
    FillCounter counters[4];
    for (int i = 0; i <= 3; ++i)
        counters[i].Attach(p->Levels[i]);
    ReadAll(p->Levels[3]);
    EXPECT_EQ(counters[0].count, 16 * 8);
    EXPECT_EQ(counters[1].count, 8 * 4);
    EXPECT_EQ(counters[3].count, 2);
    EXPECT_EQ(TilesHoldingData(p->Levels[0]), 0);

    // The view asks for its level after each change and reads it.
    auto refills = [&](const TFGERect& r, float scale) {
        for (auto& c : counters)
            c.count = 0;
        SetPixel(layer, std::max(r.Left, 0), std::max(r.Top, 0), 0xFF000000u);
        projection.InvalidateRect(r);
        projection.GetTilesForScale(scale, reduced);
        for (int i = 3; i >= 0; --i)  // the top level pulls the levels below
            if (i == 0 ? !reduced : true)
                ReadAll(p->Levels[i]);
        std::vector<int> out;
        for (auto& c : counters)
            out.push_back(c.count.load());
        return out;
    };
    struct Case {
        TFGERect change;
        float scale;
        std::vector<int> fills;  // by level 0..3
    };
    const Case cases[] = {
        {{300, 200, 301, 201}, 0.125f, {1, 0, 1, 1}},
        // Two pixels across a tile border of level 1 (127 | 128): a quarter
        // of both level-1 tiles goes stale, not only of the first one.
        {{127, 0, 129, 1}, 0.125f, {2, 0, 1, 1}},
        // Outside the document nothing is touched; a rectangle partly outside is cut.
        {{2000, 0, 2100, 10}, 0.125f, {0, 0, 0, 0}},
        {{-50, -50, 1, 1}, 0.125f, {1, 0, 1, 1}},
        // A whole level-1 tile is made anew from its four level-0 tiles.
        {{128, 128, 256, 256}, 0.125f, {4, 1, 1, 1}},
        // Zooming in makes level 0 whole, and then keeps it: every level
        // reads what it needs once.
        {{300, 200, 301, 201}, 1.0f, {16 * 8, 1, 1, 1}},
        {{302, 200, 303, 201}, 1.0f, {1, 1, 1, 1}},
        {{127, 0, 129, 1}, 1.0f, {2, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refills(c.change, c.scale), c.fills)
            << "change at " << c.change.Left << ", " << c.change.Top << ", scale " << c.scale;
        if (c.scale < 1.0f) {
            EXPECT_EQ(TilesHoldingData(p->Levels[0]), 0);
        }
    }
    EXPECT_EQ(ReadPixel(p->Levels[0], 300, 200), 0xFF000000u);
}

TEST(LevelPyramid, ShadedTilesApplyTheCurrentLighting)
{
    TFGEDocument doc(64, 64, 72);
    auto* layer = AddLayer(doc, 64, 64, 0xFF604020u);
    layer->AllocateImpasto();
    FillMapRect(layer->ReliefBitmap(), 0, 0, 64, 64, 0xFF30E0u);  // a tilted, weighted normal
    FillMapRect(layer->ReliefBitmap(), 20, 0, 23, 64, 0xFFC040u);  // a stripe tilted the other way
    AddLayer(doc, 64, 64, 0)->SetVisible(false);

    // What the layers paint, shaded by hand.
    TFGEBuffer colour, relief;
    colour.SetSize(64, 64, 4);
    colour.Clear();
    relief.SetSize(64, 64, 3);
    relief.FillRGB(0x008080);
    layer->Paint(&colour, &relief, {0, 0, 64, 64});
    TFGEImpasto model;
    const uint8_t* n = relief.PixelAddress(5, 5);
    const uint8_t* c = colour.PixelAddress(5, 5);
    const int32_t row = model.ShadingRow(n[0], n[1]);
    const uint32_t shaded = 0xFF000000u | uint32_t(model.Shade(row, c[2])) << 16 |
                            uint32_t(model.Shade(row, c[1])) << 8 | model.Shade(row, c[0]);
    ASSERT_NE(shaded, 0xFF604020u);

    CurrentImpasto = &model;
    TFGEImageProjection projection(&doc, pfRGBA);
    EXPECT_EQ(ReadPixel(projection.GetFullTiles(), 5, 5), shaded);
    // Every pixel of the tile, across the changes of normal.
    std::vector<uint8_t> tile(64 * 64 * 4);
    TileManagerReadRect(projection.GetFullTiles(), 0, 0, 63, 63, tile.data(), 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t* ni = relief.Data() + 3 * i;
        const uint8_t* ci = colour.Data() + 4 * i;
        const int32_t r = model.ShadingRow(ni[0], ni[1]);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(tile[4 * i + k], model.Shade(r, ci[k])) << "pixel " << i;
    }
    model.Enabled = false;
    projection.InvalidateRect({0, 0, 64, 64});
    EXPECT_EQ(ReadPixel(projection.GetFullTiles(), 5, 5), 0xFF604020u);
    // The plain colour mode ignores the lighting even while it is on.
    model.Enabled = true;
    projection.SetRenderMode(1);
    projection.InvalidateRect({0, 0, 64, 64});
    EXPECT_EQ(ReadPixel(projection.GetFullTiles(), 5, 5), 0xFF604020u);
    TFGEImageProjection relief3(&doc, pfRelief);
    relief3.SetRenderMode(2);
    TTileManager* r = relief3.GetFullTiles();
    EXPECT_EQ(r->BytesPerPixel, 3);
    uint8_t px[3];
    TileManagerReadRect(r, 5, 5, 5, 5, px, 3);
    EXPECT_EQ(std::memcmp(px, relief.PixelAddress(5, 5), 3), 0);
    CurrentImpasto = nullptr;
}

TEST(LevelPyramid, PyramidFollowsTheDocumentSize)
{
    TFGEDocument doc(300, 200, 72);
    TFGEImageProjection projection(&doc, pfRGBA);
    EXPECT_EQ(projection.Pyramid(), nullptr);
    EXPECT_EQ(projection.GetFullTiles()->Width, 300);
    doc.SetSize(500, 100, 72);
    projection.EnsurePyramid();
    EXPECT_EQ(projection.GetFullTiles()->Width, 500);
    EXPECT_EQ(projection.Width(), 300);  // the size the projection was made for
    bool reduced = true;
    projection.SetUseLevels(false);
    EXPECT_EQ(projection.GetTilesForScale(0.25f, reduced), projection.Pyramid()->Levels[0]);
    EXPECT_FALSE(reduced);
}

TEST(LevelPyramid, LevelIsChosenByTheDocumentsCurrentSize)
{
    TFGEDocument doc(4000, 100, 72);
    TFGEImageProjection projection(&doc, pfRGBA);
    bool reduced = false;
    TTileManager* tiles = projection.GetTilesForScale(0.1f, reduced);
    EXPECT_EQ(tiles, projection.Pyramid()->Levels[3]);
    EXPECT_TRUE(reduced);
    // The document shrinks: the next request makes the pyramid again at the
    // new size, and 100 x 100 never gets a level 1.
    doc.SetSize(100, 100, 72);
    tiles = projection.GetTilesForScale(0.1f, reduced);
    EXPECT_EQ(tiles, projection.Pyramid()->Levels[0]);
    EXPECT_FALSE(reduced);
    EXPECT_EQ(tiles->Width, 100);
    EXPECT_EQ(tiles->Height, 100);
    // Turned: every level follows, for the full-size and the reduced views.
    doc.SetSize(100, 4000, 72);
    EXPECT_EQ(projection.GetTilesForScale(1.0f, reduced)->Height, 4000);
    EXPECT_EQ(projection.GetTilesForScale(0.1f, reduced)->Height, 4000 >> 3);
    doc.SetSize(60, 50, 72);
    EXPECT_EQ(projection.GetFullTiles()->Width, 60);
}

namespace {

std::vector<uint8_t> LevelPixels(TTileManager* m)
{
    std::vector<uint8_t> buf(size_t(m->Width) * m->Height * m->BytesPerPixel);
    TileManagerReadRect(m, 0, 0, m->Width - 1, m->Height - 1, buf.data(), std::ptrdiff_t(m->Width) * m->BytesPerPixel);
    return buf;
}

// A document of sparse layers: one plain, one with relief, one turned.
std::unique_ptr<TFGEDocument> SparseDocument()
{
    auto doc = std::make_unique<TFGEDocument>(1000, 700, 72);
    for (int i = 0; i < 3; ++i) {
        auto* layer = doc->Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(900, 650, pfRGBA);
        layer->SetLocation({float(13 * i), float(7 * i), float(13 * i + 900), float(7 * i + 650)});
        for (int k = 0; k < 4; ++k)
            FillMapRect(layer->Bitmap(), 40 + 200 * k, 30 + 110 * i + 60 * k, 170 + 200 * k, 150 + 110 * i + 60 * k,
                        (k % 2 ? 0x80000000u : 0xFF000000u) | (0x3050A0u * uint32_t(i + 1) + 0x101010u * uint32_t(k)));
        if (i == 1) {
            layer->AllocateImpasto();
            FillMapRect(layer->ReliefBitmap(), 100, 100, 400, 300, 0x30C0FF);
        }
    }
    auto* turned = static_cast<TFGEBitmapLayer*>(doc->Layers()->GetItem(2));
    turned->SetPivot({450, 325});
    turned->SetRotation(30);
    turned->SetTransformed(true);
    return doc;
}

}  // namespace

// The tiles under a reduced level's tile are composited and reduced on the
// tile workers: every level comes out as when one thread does all the work,
// in each render mode.
TEST(LevelPyramid, WorkerThreadsGiveTheSameTiles)
{
    const auto doc = SparseDocument();
    TFGEImpasto model;
    CurrentImpasto = &model;
    for (uint8_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(int(mode));
        std::vector<std::vector<uint8_t>> serial, parallel;
        for (int workers : {1, 4}) {
            SetTileWorkerCount(workers);
            TFGEImageProjection projection(doc.get(), mode == 2 ? pfRelief : pfRGBA);
            projection.SetRenderMode(mode);
            bool reduced = false;
            // The top level first, so that its tiles prepare everything below.
            TTileManager* top = projection.GetTilesForScale(0.2f, reduced);
            ASSERT_TRUE(reduced);
            auto& out = workers == 1 ? serial : parallel;
            out.push_back(LevelPixels(top));
            for (int32_t level = projection.Pyramid()->TopLevel - 1; level >= 0; --level)
                out.push_back(LevelPixels(projection.Pyramid()->Levels[level]));
        }
        SetTileWorkerCount(0);
        ASSERT_EQ(serial.size(), parallel.size());
        for (size_t i = 0; i < serial.size(); ++i)
            EXPECT_TRUE(serial[i] == parallel[i]) << "level " << serial.size() - 1 - i;
    }
    CurrentImpasto = nullptr;
}

// A zoomed-out view of a sparse document makes level 0 tiles only where some
// layer has colour: the reduced levels come out as they do from a fully
// composited level 0, in colour and in shaded mode, with a layer placed off
// the origin, a hidden layer and a layer at opacity 0 painted elsewhere.
TEST(LevelPyramid, ReducedLevelsOfEmptyAreasNeedNoLevelZero)
{
    for (const uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(testing::Message() << "render mode " << int(mode));
        TFGEDocument doc(1000, 700, 72);
        auto* wide = doc.Layers()->Add<TFGEBitmapLayer>();
        wide->Bitmap()->SetSize(1000, 700, pfRGBA);
        wide->SetLocation({0, 0, 1000, 700});
        wide->AllocateImpasto();
        FillMapRect(wide->Bitmap(), 300, 200, 330, 260, 0x80336699u);
        auto* placed = doc.Layers()->Add<TFGEBitmapLayer>();
        placed->Bitmap()->SetSize(200, 150, pfRGBA);
        placed->SetLocation({613, 411, 813, 561});
        FillMapRect(placed->Bitmap(), 10, 20, 60, 90, 0xFFCC2200u);
        auto* hidden = doc.Layers()->Add<TFGEBitmapLayer>();
        hidden->Bitmap()->SetSize(1000, 700, pfRGBA);
        hidden->SetLocation({0, 0, 1000, 700});
        FillMapRect(hidden->Bitmap(), 0, 0, 1000, 100, 0xFF00FF00u);
        hidden->SetVisible(false);
        auto* clear = doc.Layers()->Add<TFGEBitmapLayer>();
        clear->Bitmap()->SetSize(1000, 700, pfRGBA);
        clear->SetLocation({0, 0, 1000, 700});
        FillMapRect(clear->Bitmap(), 0, 600, 1000, 700, 0xFF0000FFu);
        clear->Bitmap()->SetMasterAlpha(0);

        TFGEImpasto model;
        CurrentImpasto.store(&model);
        TFGEImageProjection sparse(&doc, pfRGBA), dense(&doc, pfRGBA);
        sparse.SetRenderMode(mode);
        dense.SetRenderMode(mode);
        ReadAll(dense.GetFullTiles());
        bool reduced = false;
        for (const float scale : {0.125f, 0.5f, 0.25f}) {
            TTileManager* a = sparse.GetTilesForScale(scale, reduced);
            TTileManager* b = dense.GetTilesForScale(scale, reduced);
            ASSERT_TRUE(reduced);
            std::vector<uint32_t> pa(size_t(a->Width) * a->Height), pb(pa.size());
            TileManagerReadRect(a, 0, 0, a->Width - 1, a->Height - 1, pa.data(), a->Width * 4);
            TileManagerReadRect(b, 0, 0, b->Width - 1, b->Height - 1, pb.data(), b->Width * 4);
            ASSERT_EQ(pa, pb) << "scale " << scale;
        }
        CurrentImpasto.store(nullptr);
        // Level 0 tiles made only under the written tiles of the layers:
        // columns 4..5, rows 3..4 for the spot of the wide layer, and columns
        // 9..10, rows 6..8 for the two written tiles of the placed layer (its
        // rows 0..127 at 431..558 of the document). None of them is kept
        // while the view is zoomed out.
        EXPECT_EQ(TilesMade(sparse.Pyramid()->Levels[0]), 4 + 6);
        EXPECT_EQ(TilesMade(dense.Pyramid()->Levels[0]), 16 * 11);
        EXPECT_EQ(TilesHoldingData(sparse.Pyramid()->Levels[0]), 0);
        EXPECT_EQ(TilesHoldingData(dense.Pyramid()->Levels[0]), 0);
    }
}

// The tiles a view is about to draw are made on the tile workers: exactly the
// tiles under the level rectangle that hold no content yet, each once.
TEST(LevelPyramid, PreparedTilesAreMadeOnTheTileWorkers)
{
    TFGEDocument doc(1000, 700, 72);
    AddLayer(doc, 1000, 700, 0x80405060u);
    TFGEImageProjection projection(&doc, pfRGBA);
    projection.SetRenderMode(1);
    TTileManager* level0 = projection.GetFullTiles();
    ReadAll(level0);  // every tile made ...
    TileManagerInvalidateRect(level0, 70, 70, 300 - 70, 200 - 70);  // ... and some of them stale again
    static std::atomic<int> fills, outsideJobs;
    fills = 0;
    outsideJobs = 0;
    struct Recorder {
        TTileFillRoutine inner;
        void* data;
        static void Fill(TTileManager* m, TTile* t, void* self)
        {
            ++fills;
            if (!InTileJob())
                ++outsideJobs;
            auto* r = static_cast<Recorder*>(self);
            r->inner(m, t, r->data);
        }
    } recorder{level0->FillRoutine, level0->UserData};
    TileManagerSetFillRoutine(level0, Recorder::Fill, &recorder);
    const int32_t saved = TileWorkerCount();
    SetTileWorkerCount(4);
    // Columns 1..4, rows 1..3: twelve tiles, of which the stale ones are made.
    TFGEImageProjection::PrepareTiles(level0, {65, 70, 300, 200});
    SetTileWorkerCount(saved);
    EXPECT_EQ(fills.load(), 4 * 3);
    EXPECT_EQ(outsideJobs.load(), 0);
    TFGEImageProjection::PrepareTiles(level0, {0, 0, 1000, 700});  // all ready now
    EXPECT_EQ(fills.load(), 4 * 3);
    TileManagerSetFillRoutine(level0, recorder.inner, recorder.data);
}

// Preparing a reduced level for a view makes the levels below it on the tile
// workers, a level at a time: every level comes out as when one thread reads
// the top level, with the same tiles made (none where no layer has colour).
TEST(LevelPyramid, PreparingAReducedLevelMakesTheLevelsBelowOnTheWorkers)
{
    TFGEDocument doc(1000, 700, 72);
    auto* spots = doc.Layers()->Add<TFGEBitmapLayer>();
    spots->Bitmap()->SetSize(1000, 700, pfRGBA);
    spots->SetLocation({0, 0, 1000, 700});
    FillMapRect(spots->Bitmap(), 300, 200, 330, 260, 0x80336699u);  // level 1 column 2, rows 1..2
    FillMapRect(spots->Bitmap(), 900, 600, 1000, 700, 0xFFCC2200u);  // level 1 column 7, rows 4..5
    std::vector<std::vector<uint8_t>> levels[2];
    int32_t levelOneTiles[2] = {};
    for (int prepared = 0; prepared < 2; ++prepared) {
        SetTileWorkerCount(prepared ? 4 : 1);
        TFGEImageProjection projection(&doc, pfRGBA);
        projection.SetRenderMode(1);
        bool reduced = false;
        TTileManager* top = projection.GetTilesForScale(0.2f, reduced);
        ASSERT_TRUE(reduced);
        if (prepared)
            TFGEImageProjection::PrepareTiles(top, {0, 0, top->Width, top->Height});
        levels[prepared].push_back(LevelPixels(top));
        // (Counted before the levels below are read whole, which makes every tile.)
        levelOneTiles[prepared] = TilesHoldingData(projection.Pyramid()->Levels[1]);
        for (int32_t level = projection.Pyramid()->TopLevel - 1; level > 0; --level)
            levels[prepared].push_back(LevelPixels(projection.Pyramid()->Levels[level]));
    }
    SetTileWorkerCount(0);
    EXPECT_EQ(levelOneTiles[0], 2 + 2);
    EXPECT_EQ(levelOneTiles[1], 2 + 2);
    ASSERT_EQ(levels[0].size(), levels[1].size());
    for (size_t i = 0; i < levels[0].size(); ++i)
        EXPECT_TRUE(levels[0][i] == levels[1][i]) << "level " << levels[0].size() - i;
}

// Level 1 of a colour pyramid: every 2 x 2 block premultiplied by alpha + 1,
// or averaged plainly (rounded) when all four pixels are opaque, over blocks
// mixing transparent, opaque and partly covered pixels.
TEST(LevelPyramid, FirstReductionPremultipliesEveryBlock)
{
    TFGEDocument doc(256, 130, 72);
    auto* layer = AddLayer(doc, 256, 130, 0);
    std::vector<uint32_t> pixels(256 * 130);
    uint32_t seed = 17;
    for (auto& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t kind = (seed >> 28) % 4;
        const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? (seed >> 8) & 255 : 255;
        p = (seed & 0xFFFFFF) | (alpha << 24);
    }
    // Whole opaque and whole transparent blocks too.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            pixels[size_t(y) * 256 + x] = (pixels[size_t(y) * 256 + x] & 0xFFFFFF) | (y < 2 ? 0xFF000000u : 0u);
    TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 255, 129, pixels.data(), 256 * 4);
    TFGEImageProjection projection(&doc, pfRGBA);
    projection.SetRenderMode(1);
    bool reduced = false;
    TTileManager* level1 = projection.GetTilesForScale(0.5f, reduced);
    ASSERT_TRUE(reduced);
    std::vector<uint32_t> got(size_t(128) * 65);
    TileManagerReadRect(level1, 0, 0, 127, 64, got.data(), 128 * 4);
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 128; ++x) {
            // Composited into a cleared tile, a transparent pixel is 0.
            const auto at = [&](int px, int py) {
                const uint32_t p = pixels[size_t(py) * 256 + px];
                return p >> 24 ? p : 0u;
            };
            const uint32_t q[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)};
            uint32_t A = 0;
            for (uint32_t p : q)
                A += p >> 24;
            uint32_t expect = ((A + 2) >> 2) << 24;
            for (int k = 0; k < 3; ++k) {
                uint32_t v = 0;
                if (A == 1020) {
                    for (uint32_t p : q)
                        v += (p >> (8 * k)) & 255;
                    v = (v + 2) >> 2;
                } else if (A > 0) {
                    for (uint32_t p : q)
                        v += ((p >> 24) + 1) * ((p >> (8 * k)) & 255);
                    v >>= 10;
                }
                expect |= v << (8 * k);
            }
            ASSERT_EQ(got[size_t(y) * 128 + x], expect) << x << "," << y;
        }
}

// What a view shows through a session of zooming and painting: at every
// scale, after changes made while zoomed out, zoomed in and across the
// borders of the tiles of every level, the level the view reads holds the
// pixels a projection made afresh holds, and the pixels this program has
// always shown (their hash), in colour and in shaded mode.
TEST(LevelPyramid, AViewShowsTheSamePixelsThroughZoomsAndChanges)
{
    struct Step {
        float scale;
        TFGERect change;  // painted on the first layer before the view reads
    };
    const Step steps[] = {
        {0.2f, {0, 0, 0, 0}},        {0.2f, {300, 200, 301, 201}},  {0.2f, {127, 60, 131, 61}},
        {1.0f, {0, 0, 0, 0}},        {1.0f, {500, 300, 650, 390}},  {0.125f, {640, 0, 641, 650}},
        {0.5f, {63, 63, 65, 65}},    {0.5f, {0, 0, 900, 650}},     {0.07f, {255, 255, 257, 384}},
        {0.25f, {10, 600, 890, 649}}, {1.0f, {700, 100, 701, 101}}, {0.5f, {128, 128, 256, 256}},
    };
    // By render mode: shaded, plain colour.
    const uint32_t expected[2] = {1937593798u, 4212578506u};
    for (const uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(testing::Message() << "render mode " << int(mode));
        const auto doc = SparseDocument();
        auto* first = static_cast<TFGEBitmapLayer*>(doc->Layers()->GetItem(0));
        TFGEImpasto model;
        CurrentImpasto.store(&model);
        TFGEImageProjection view(doc.get(), pfRGBA);
        view.SetRenderMode(mode);
        uint32_t hash = 2166136261u;
        uint32_t colour = 0x40102030u;
        for (const Step& step : steps) {
            if (step.change.Right > step.change.Left) {
                colour = colour * 1664525u + 1013904223u;
                FillMapRect(first->Bitmap(), step.change.Left, step.change.Top, step.change.Right, step.change.Bottom,
                            colour | 0x20000000u);
                view.InvalidateRect(step.change);
            }
            bool reduced = false;
            TTileManager* shown = view.GetTilesForScale(step.scale, reduced);
            const std::vector<uint8_t> pixels = LevelPixels(shown);
            TFGEImageProjection fresh(doc.get(), pfRGBA);
            fresh.SetRenderMode(mode);
            bool freshReduced = false;
            EXPECT_TRUE(LevelPixels(fresh.GetTilesForScale(step.scale, freshReduced)) == pixels)
                << "scale " << step.scale;
            EXPECT_EQ(reduced, freshReduced);
            for (uint8_t byte : pixels)
                hash = (hash ^ byte) * 16777619u;
        }
        CurrentImpasto.store(nullptr);
        EXPECT_EQ(hash, expected[mode]);
    }
}
