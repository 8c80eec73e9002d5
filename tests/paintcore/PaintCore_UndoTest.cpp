/*
 * Tests three helpers of a brush stroke: the undo recorder, the clone source and the smear source.
 * The undo tests run a stroke as Begin, Prepare, dabs and End; a recording history notes the calls
 * and keeps the tile grids it receives, so a test can write them back and compare pixels. The
 * clone tests start strokes against a fake set of documents and check the offset, the edge rules
 * and the pixel routines that result. The smear test compares captured buffers with a known
 * pattern. Blend routines and the document set are installed through free functions, outside the
 * fixtures, so the tests here set them up before a stroke begins.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "PaintCoreLayerFixture.h"
#include "PaintCoreStrokeFakes.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Utils.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_Smear.h"
#include "paintcore/PaintCore_Undo.h"
#include "paintcore/PaintCore_UndoLink.h"

namespace {

// Records what a stroke hands to the history; Undo writes the filled tiles
// of the colour grid back into the layer, as the history does.
class RecordingHistory : public TCVPaintCoreUndoLink {
public:
    void BeginStep(const QString& caption, uint8_t icon) override
    {
        Calls.push_back("begin " + caption.toStdString() + " " + std::to_string(icon));
    }
    void EndStep() override { Calls.push_back("end"); }
    void AddLayerProperties(TCVLayer*) override { Calls.push_back("properties"); }
    void AddLayerBitmap(TCVLayer*, uint8_t which) override { Calls.push_back("bitmap " + std::to_string(which)); }
    // Takes its own reference to the grid, because the tests still read it after End has set the
    // stroke's backup pointer to null. The key is the bitmap it belongs to: 0 for the colour, 1
    // for the relief.
    void AddTileCopy(int32_t layerId, const TFGERect& rect, uint8_t which, uint8_t format, TTileManager* grid) override
    {
        Calls.push_back("tiles " + std::to_string(layerId) + " " + std::to_string(which) + " " +
                        std::to_string(format));
        Rects.push_back(rect);
        Grids[which] = TileManagerAddRef(grid);
    }
    ~RecordingHistory() override
    {
        for (auto& [which, grid] : Grids)
            TileManagerRelease(grid);
    }
    // The grid positions holding a filled tile.
    std::vector<int32_t> FilledSlots(uint8_t which) const
    {
        std::vector<int32_t> filled;
        // Throws if no grid was recorded for this bitmap, so a missing recording fails the test
        // instead of looking like an empty one.
        const TTileManager* grid = Grids.at(which);
        // A slot may be null, and a tile that exists counts as filled only once Valid is set.
        for (size_t i = 0; i < grid->Tiles.size(); ++i)
            if (grid->Tiles[i] != nullptr && grid->Tiles[i]->Valid)
                filled.push_back(int32_t(i));
        return filled;
    }
    // Writes back the colour grid only and skips slots without a filled tile. The layer therefore
    // returns to its old state only if the recorder saved each tile that the stroke changed, which
    // is what the tile test proves with it.
    void Undo(TFGEBitmap* bitmap) const
    {
        TTileManager* grid = Grids.at(0);
        for (int32_t index : FilledSlots(0)) {
            // Slots run row by row. A grid for 130 x 70 pixels has 3 columns of 64 pixel tiles, so
            // slot 3 is column 0, row 1 and starts at pixel (0, 64).
            const int32_t column = index % grid->Columns, row = index / grid->Columns;
            pTile tile = TileManagerTileAtCell(grid, column, row, true, false);
            const int32_t x = column * kTileSize, y = row * kTileSize;
            // Right and bottom are inclusive, hence the - 1. The stride comes from the tile's own
            // width, as the data holds just this tile.
            TileManagerWriteRect(bitmap->TileManager(), x, y, x + tile->Width - 1, y + tile->Height - 1, tile->Data,
                                 std::ptrdiff_t(tile->Width) * tile->BytesPerPixel);
            // Pairs with fetching the tile above, so the data is used only between the two calls.
            TileUnlock(tile, false);
        }
    }
    std::vector<std::string> Calls;
    std::vector<TFGERect> Rects;
    std::map<uint8_t, TTileManager*> Grids;
};

// Replaces the pixel by an opaque grey of the dab's weight and ignores the source colour. With a
// full mask a painted pixel thus no longer depends on what was there, and a change is easy to
// detect.
void PaintFull(const void*, void* destination, uint8_t weight)
{
    auto* d = static_cast<uint8_t*>(destination);
    d[0] = d[1] = d[2] = weight;
    d[3] = 255;
}

// Wires a recorder and a recording history into the core and offers a stroke in small steps:
// BeginStroke, some Dab calls, then undo.End in the test itself.
class StrokeUndoTest : public PaintCoreLayerFixture {
protected:
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        // The same routine fills all four places, so the result does not depend on which of them
        // gets selected.
        InitBlendRoutines({PaintFull, PaintFull, PaintFull, PaintFull});
        SelectBlendRoutines(false);
        core.Undo = &undo;
        core.History = &history;
        // The canvas size decides how a stroke is recorded: a layer that covers these 130 x 70
        // pixels gets tile backups, a smaller one is recorded whole.
        core.DocumentWidth = 130;
        core.DocumentHeight = 70;
        core.Working.Opacity = 255;
        core.Working.ImpastoDrawTo = 0;
        layer->SetId(17);
        full.fill(255);
        // 9 x 9 uses exactly the 81 bytes of the array. The dab reaches 4 pixels to each side of
        // its centre.
        mask.View(full.data(), 9, 9);
    }
    void Dab(double x, double y)
    {
        PlaceDab(x, y);
        ApplyMaskDab(mask, category);
    }
    // Must run before the first Dab of a stroke. The backup grid is read from the recorder only
    // after Begin and Prepare, so that the dabs work with the grid of this stroke and not with an
    // earlier pointer.
    void BeginStroke()
    {
        undo.Begin();
        undo.Prepare();
        core.BackupTiles = undo.ColorBackup;
    }
    TCVPaintCoreUndo undo{&core};
    RecordingHistory history;
    std::array<uint8_t, 81> full;
    TCVTipBuffer mask;
};

// Covers the three states a tile can be in when a dab first touches it: owned by the layer alone,
// shared with another grid, and never filled. All three must come back unchanged.
TEST_F(StrokeUndoTest, TileBackupRestoresEveryChangedPixel)
{
    // Tile (1, 0) keeps its content in a copy elsewhere (an older undo step,
    // say); the tiles of row 1 were never filled.
    TFGEBitmap* bitmap = layer->Bitmap();
    // Going through size 0 drops the old content, so that the tiles of row 1 really are unfilled;
    // the null check on slot 3 below confirms it.
    bitmap->SetSize(0, 0, pfRGBA);
    bitmap->SetSize(130, 70, pfRGBA);
    std::vector<uint8_t> pattern(size_t(130) * 64 * 4);
    // The values shift from row to row: 520 bytes per row times 7 is 3640, which is 56 modulo 256.
    // A tile written back at a wrong row would show.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 7 + 3);
    TileManagerWriteRect(bitmap->TileManager(), 0, 0, 129, 63, pattern.data(), 130 * 4);
    ASSERT_EQ(bitmap->TileManager()->Tiles[3], nullptr);
    TTileManager* older = TileManagerCreate(130, 70, 4);
    // This rectangle covers tile (1, 0) alone. From here on the layer and the older grid share
    // that tile, so painting must not alter it in place.
    ShareTilesInRect(bitmap->TileManager(), older, 64, 0, 128, 64);

    BeginStroke();
    // Mode 1 stands for tile backups, 0 for recording the whole layer. In mode 1 the history hears
    // nothing until End, since the touched tiles are not known before.
    EXPECT_EQ(undo.Mode, 1);
    EXPECT_TRUE(history.Calls.empty());
    const std::vector<uint8_t> before = Pixels();

    Dab(60, 10);    // across tiles (0, 0) and (1, 0)
    Dab(62, 12);    // the same tiles again: saved once
    Dab(10, 66);    // tiles (0, 0) and (0, 1), the latter never filled
    Dab(500, 500);  // outside the layer: nothing to save
    ASSERT_NE(Pixels(), before);
    undo.End();

    EXPECT_EQ(history.Calls, (std::vector<std::string>{"begin Pinselstrich 3", "tiles 17 0 3", "end"}));
    // The union of the dabs, with right and bottom exclusive: left 10 - 4, top 10 - 4, right 62 +
    // 5. The bottom would be 66 + 5 = 71 and is cut to the layer's 70. The dab at (500, 500) adds
    // nothing.
    EXPECT_EQ(history.Rects[0], (TFGERect{6, 6, 67, 70}));
    // Slot 3 was null before the stroke, yet its backup must be a filled tile. Otherwise Undo
    // would skip it and leave the paint of the third dab.
    EXPECT_EQ(history.FilledSlots(0), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(undo.ColorBackup, nullptr);

    // The older copy kept the shared tile's content.
    std::vector<uint8_t> olderPixels(size_t(64) * 64 * 4);
    TileManagerReadRect(older, 64, 0, 127, 63, olderPixels.data(), 64 * 4);
    // One tile row is 64 pixels of 4 bytes, 256 in all. In the layer's image the same row starts
    // at pixel 64 of a 130 pixel line.
    for (int32_t y = 0; y < 64; ++y)
        ASSERT_EQ(std::memcmp(&olderPixels[size_t(y) * 256], &before[(size_t(y) * 130 + 64) * 4], 256), 0);
    TileManagerRelease(older);

    history.Undo(bitmap);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(StrokeUndoTest, RecordingDependsOnTheLayersCoverOfTheCanvas)
{
    struct Case {
        int32_t x, y, w, h;
        uint8_t drawTo;
        bool paint;
        std::vector<std::string> atBegin, atEnd;
    };
    const std::vector<std::string> none;
    // Each row gives the layer's position and size, the relief setting, whether a dab is painted,
    // and the calls expected up to the dab and after it.
    const Case cases[] = {
        // A layer smaller than the canvas: the whole layer is recorded at
        // once, even when the stroke then paints nothing, its relief with it
        // (growing the layer grows the relief too).
        {10, 10, 100, 50, 0, false, {"begin Pinselstrich 3", "properties", "bitmap 0", "bitmap 1", "end"}, none},
        {10, 10, 100, 50, 2, true, {"begin Pinselstrich 3", "properties", "bitmap 0", "bitmap 1", "end"}, none},
        // A layer larger than the canvas covers it: tile backups.
        {-5, -5, 140, 80, 0, true, none, {"begin Pinselstrich 3", "tiles 17 0 3", "end"}},
        {0, 0, 130, 70, 2, true, none, {"begin Pinselstrich 3", "tiles 17 0 3", "tiles 17 1 4", "end"}},
        // Painting nothing on a covering layer records no step.
        {0, 0, 130, 70, 0, false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.w << " " << int(c.drawTo) << " " << c.paint);
        MakeLayer(c.w, c.h, c.x, c.y);
        // The relief is dropped and allocated again, so that no case starts with the relief of the
        // one before.
        layer->ReliefBitmap()->SetSize(0, 0, pfRelief);
        layer->AllocateImpasto();
        core.Working.ImpastoDrawTo = c.drawTo;
        history.Calls.clear();
        BeginStroke();
        EXPECT_EQ(history.Calls, c.atBegin);
        // The relief backup depends on the relief setting alone, also when the whole layer has
        // already gone to the history.
        EXPECT_EQ(undo.ReliefBackup != nullptr, c.drawTo != 0);
        // Cleared a second time, so that the last comparison sees only what End adds. For
        // whole-layer cases that must be nothing.
        history.Calls.clear();
        if (c.paint)
            Dab(40, 30);
        undo.End();
        EXPECT_EQ(history.Calls, c.atEnd);
        EXPECT_EQ(undo.ColorBackup, nullptr);
        EXPECT_EQ(undo.ReliefBackup, nullptr);
    }
}

// Recording the whole layer must not cost the stroke its view of the old image: ReadOriginalRect
// still returns the pixels from before the dab, while the layer already shows the new ones.
TEST_F(StrokeUndoTest, WholeLayerStrokesReadThePreStrokeImage)
{
    MakeLayer(100, 50, 10, 10);
    BeginStroke();
    ASSERT_EQ(undo.Mode, 0);
    const std::vector<uint8_t> before = Pixels();
    Dab(40, 30);
    std::vector<uint8_t> original(size_t(100) * 50 * 4);
    method.ReadOriginalRect(0, 0, 99, 49, original.data(), 100 * 4);
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(original, before);
    undo.End();
}

// --- clone source -------------------------------------------------------------

class CloneTest : public PaintCoreLayerFixture {
protected:
    // Sets up a 10 x 8 source as document 4, also the active one, and a 100 x 80 target. The small
    // source makes it easy to step over its edges.
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        source = sourceLayers.Add<TCVLayer>();
        source->Bitmap()->SetSize(10, 8, pfRGBA);
        source->Bitmap()->FillRGBA(PackARGB(3, 2, 1, 255));
        source->SetLocation({0, 0, 10, 8});
        documents.Layers[4] = source;
        documents.Active = 4;
        SetPaintCoreDocuments(&documents);
        core.Base.CloneColor = 1;
        core.DocumentWidth = 100;
        core.DocumentHeight = 80;
        MakeLayer(100, 80, 0, 0);
    }
    void TearDown() override
    {
        // The documents are a member of this fixture, so the global pointer to them is cleared
        // before they go away.
        SetPaintCoreDocuments(nullptr);
        PaintCoreLayerFixture::TearDown();
    }
    TCVPaintCorePoint Down(double x, double y)
    {
        TCVPaintCorePoint p;
        // Points are fixed-point with 16 fraction bits: 40.5 becomes 2654208.
        p.X = TFixed(x * 65536.0);
        p.Y = TFixed(y * 65536.0);
        return p;
    }
    TFGELayerCollection sourceLayers;
    TCVLayer* source = nullptr;
    FakeDocuments documents;
    TCVPaintCoreClone clone{&core};
};

TEST_F(CloneTest, EdgeRulesMapTargetPixelsIntoTheSource)
{
    clone.BeginStroke(Down(40, 40));
    ASSERT_EQ(clone.SourceLayer, source);
    // Source point (0, 0) on the centre: the documents' origins line up.
    EXPECT_EQ(clone.TargetRef[0], 0);
    EXPECT_EQ(clone.TargetRef[1], 0);
    struct Case {
        uint8_t rule;
        int32_t x;
        bool valid;
        int32_t sx;
    };
    // The source is 10 pixels wide. Rule 0 rejects positions outside, rule 1 clamps to the nearest
    // column, rule 2 wraps round: 25 becomes 5, and -21 becomes 9 because -21 + 30 = 9. An unknown
    // rule such as 7 rejects even a position inside.
    const Case cases[] = {
        {0, 3, true, 3},  {0, 10, false, 0}, {0, -1, false, 0}, {0, 9, true, 9},
        {1, 10, true, 9}, {1, -1, true, 0},  {1, 25, true, 9},
        {2, 10, true, 0}, {2, -1, true, 9},  {2, 25, true, 5},  {2, -21, true, 9},
        {7, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rule) << " " << c.x);
        core.Base.CloneMode = c.rule;
        // Both coordinates are passed by reference and replaced by the source position. Row 2 is
        // inside the source, so only x decides the result.
        int32_t x = c.x, y = 2;
        EXPECT_EQ(clone.MapSourcePoint(x, y), c.valid);
        if (c.valid)
            EXPECT_EQ(x, c.sx);
    }
}

TEST_F(CloneTest, OffsetIsTakenOnceAfterANewSourcePoint)
{
    clone.SetSourceId(4);
    clone.SourcePoint[0] = 5;   // picked 5 pixels right of the source's centre
    clone.SourcePoint[1] = -4;
    clone.BeginStroke(Down(40.7, 30.2));
    // Round(40 - 100 / 2) and Round(30 - 80 / 2).
    EXPECT_EQ(clone.TargetRef[0], -10);
    EXPECT_EQ(clone.TargetRef[1], -10);
    EXPECT_TRUE(clone.HasSourceOffset());
    // The second stroke starts elsewhere but keeps the offset, so separate strokes continue the
    // same copy of the source.
    clone.BeginStroke(Down(70, 70));
    EXPECT_EQ(clone.TargetRef[0], -10);
    int32_t x = 40, y = 30;
    core.Base.CloneMode = crRepeatEdgePixels;
    ASSERT_TRUE(clone.MapSourcePoint(x, y));
    EXPECT_EQ(x, 9);   // 40 + 5 + 10 = 55, clamped to the last column
    EXPECT_EQ(y, 7);   // 30 - 4 + 10 = 36, clamped to the last row
    // Another source document starts over.
    clone.SetSourceId(9);
    // kMaxInt marks an offset not yet taken; the next stroke has to work it out again.
    EXPECT_EQ(clone.TargetRef[0], kMaxInt);
    EXPECT_EQ(clone.SourcePoint[0], 0);
    // No such document: the active one becomes the source.
    EXPECT_EQ(clone.GetSourceForm(), 4);
    EXPECT_EQ(clone.SourceId, 4);
    // Without cloning the stroke takes no source layer.
    core.Base.CloneColor = 0;
    clone.BeginStroke(Down(1, 1));
    EXPECT_EQ(clone.SourceLayer, nullptr);
    // The method key Clone is enough to take a source layer, even with CloneColor at 0.
    method.Key = "Clone";
    clone.BeginStroke(Down(1, 1));
    EXPECT_EQ(clone.SourceLayer, source);
    // No document at all.
    documents.Layers.clear();
    documents.Active = -1;
    clone.SetSourceId(12);
    clone.BeginStroke(Down(1, 1));
    EXPECT_EQ(clone.SourceLayer, nullptr);
}

TEST_F(CloneTest, PixelAndColourRoutinesByTheSourceFormat)
{
    InitCompositeTables();
    // The colour routine mixes by alpha, so this test needs the real tables and blend routines.
    InitBlendRoutines();
    struct Case {
        uint8_t format;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> pixel;   // the pixel routine's 4 bytes
        std::vector<uint8_t> colour;  // the colour routine over (50, 60, 70)
    };
    // Each case stores one pixel at (2, 3). Formats without alpha must deliver 255 as the fourth
    // byte.
    const Case cases[] = {
        {pfGray, {90}, {90, 90, 90, 255}, {90, 90, 90}},
        {pfRGB, {1, 2, 3}, {1, 2, 3, 255}, {1, 2, 3}},
        {pfRGBA, {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3}},
        {pfRGBA, {1, 2, 3, 0}, {1, 2, 3, 0}, {50, 60, 70}},  // transparent: the caller's colour stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        source->Bitmap()->SetSize(0, 0, c.format);
        source->Bitmap()->SetSize(10, 8, c.format);
        TileManagerWriteRect(source->Bitmap()->TileManager(), 2, 3, 2, 3, c.stored.data(), 16);
        core.Base.CloneMode = core.Base.CloneColorMode = crSourceAreaOnly;
        // BeginStroke picks the routines from the source's format and the two rules, so it has to
        // follow each change of them.
        clone.BeginStroke(Down(0, 0));
        std::vector<uint8_t> pixel(4, 0), colour{50, 60, 70};
        ASSERT_TRUE(clone.CallPixelRoutine(2, 3, pixel.data()));
        ASSERT_TRUE(clone.CallColorRoutine(2, 3, colour.data()));
        EXPECT_EQ(pixel, c.pixel);
        EXPECT_EQ(colour, c.colour);
        // Column 12 is outside the 10 pixel source, so the source-only rule gives no pixel.
        EXPECT_FALSE(clone.CallPixelRoutine(12, 3, pixel.data()));
        // Codes outside the rules keep the routines of the last stroke.
        core.Base.CloneMode = 9;
        core.Base.CloneColorMode = 9;
        clone.BeginStroke(Down(0, 0));
        EXPECT_FALSE(clone.CallColorRoutine(12, 3, colour.data()));
        core.Base.CloneMode = crRepeatSourcePixels;
        clone.BeginStroke(Down(0, 0));
        // The repeating rule wraps column 12 to 2, which is the stored pixel again.
        EXPECT_TRUE(clone.CallPixelRoutine(12, 3, pixel.data()));
        EXPECT_EQ(pixel, c.pixel);
    }
    InitBlendRoutines({});
}

// --- smear source -------------------------------------------------------------

TEST_F(PaintCoreLayerFixture, SmearCapturesThePartOfTheDabInsideTheLayer)
{
    std::vector<uint8_t> pattern(size_t(130) * 70 * 4);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i % 253);
    TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 129, 69, pattern.data(), 130 * 4);
    layer->AllocateImpasto();
    core.Tip.Width = core.Tip.Height = 9;
    core.Base.JitterRate = 2;
    TCVPaintCoreSmear smear(&core);
    struct Case {
        double x, y;
        uint8_t drawTo;
        TFGERect captured;  // empty: nothing
    };
    // The captured area is as large as the tip, moved left and up by half the tip and the jitter:
    // 40 - 2 - 4 = 34 to 34 + 9 = 43. At the far corner 123 to 132 is cut to 130. The order
    // matters too: the later cases must shrink buffers that an earlier one filled.
    const Case cases[] = {
        {1, 1, 0, {0, 0, 4, 4}},         // left = 1 - 2 - 4 = -5, raised to 0; right = -5 + 9
        {40, 30, 2, {34, 24, 43, 33}},
        {129, 69, 0, {123, 63, 130, 70}},
        {-20, 10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        core.Working.ImpastoDrawTo = c.drawTo;
        PlaceDab(c.x, c.y);
        smear.Capture();
        const int32_t w = c.captured.Right - c.captured.Left, h = c.captured.Bottom - c.captured.Top;
        ASSERT_EQ(smear.ColorBuffer.Width, std::max(w, 0));
        ASSERT_EQ(smear.ColorBuffer.Height, std::max(h, 0));
        ASSERT_EQ(smear.ColorBuffer.Pixels.size(), size_t(std::max(w, 0)) * std::max(h, 0) * 4);
        for (int32_t y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(&smear.ColorBuffer.Pixels[size_t(y) * w * 4],
                                  &pattern[(size_t(c.captured.Top + y) * 130 + c.captured.Left) * 4], size_t(w) * 4),
                      0);
        // Relief takes 3 bytes per pixel, so 9 x 9 gives 243. With the relief setting at 0 the
        // buffer must be empty, also right after a case that filled it.
        EXPECT_EQ(smear.ReliefBuffer.Pixels.size(), c.drawTo != 0 ? size_t(w) * h * 3 : 0u);
        if (w > 0)
            EXPECT_EQ(smear.MarginX, 2);
    }
    smear.End();
    EXPECT_TRUE(smear.ColorBuffer.Pixels.empty());
}

}  // namespace
