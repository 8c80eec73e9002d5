/*
 * Checks that undo steps restore a layered document exactly: the layers, their order and groups,
 * their properties, the active layer and the tiles of their bitmaps. Whole commands run through
 * the manager, with the document state compared before and after; narrower tests fill one facet of
 * a bare item, alter the document and call Apply. Steps find layers by id, since indexes shift
 * when layers come and go, and pixel copies share tiles with the bitmap. Properties and pixels
 * must be recorded before they change, whereas a new or duplicated layer is recorded once it
 * exists.
 */
#include "FakeDocumentWindow.h"
#include "LayerDocumentState.h"

#include "engine/FGE_Utils.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoActiveLayer.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoGroupLayerProperties.h"
#include "history/UndoRedoLayerProperties.h"

#include <gtest/gtest.h>

#include <functional>

using namespace history_test;

namespace {

uint32_t PixelAt(TFGEBitmap* bitmap, int32_t x, int32_t y)
{
    uint32_t value = 0xDEADBEEF;
    EXPECT_TRUE(ReadBitmapPixel(x, y, bitmap, &value));
    return value;
}

}  // namespace

// Every layer command: undo gives the state before it, redo the state after
// it, and moving again keeps giving the same two states (the latest-state
// item stays valid).
TEST(UndoRedoLayerFacets, LayerCommandsUndoAndRedoExactly)
{
    using TCommand = std::function<void(TFakeDocumentWindow&, TCVDocumentContext&)>;
    const struct {
        const char* name;
        TCommand run;
        // The document from BuildLayerDocument has a bottom layer at 0, a free layer at 1 and a
        // group at 4 whose members sit below it at 3 and 2. By default a group member is active;
        // the first order case and the merge start from layer 1.
        int32_t active = 2;
    } cases[] = {
        {"new layer",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             // Read before the layer is added, because adding makes the new layer active and the
             // undo has to return to the earlier one.
             const int32_t before = GetActiveLayerIndex(&c);
             AddBitmapLayer(&c, "Neu", 200, 100, pfRGBA, 0xFF0000FFu, 2, 77, 0, bmMultiply, false);
             RecordNewLayerUndo(&w, GetActiveLayer(&c), "Neue Ebene", hiGeneral, false, before);
         }},
        {"new group",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             const int32_t before = GetActiveLayerIndex(&c);
             AddGroupLayer(&c, "Gruppe", -1, 0, false);
             RecordNewLayerUndo(&w, GetActiveLayer(&c), "Neue Ebenengruppe", hiGeneral, false, before);
         }},
        {"duplicate layer",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             const int32_t before = GetActiveLayerIndex(&c);
             const int32_t copy = DuplicateLayer(&c, 1, true);
             RecordNewLayerUndo(&w, GetLayer(&c, copy), "Ebene duplizieren", hiGeneral, false, before);
         }},
        {"duplicate group",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             const int32_t before = GetActiveLayerIndex(&c);
             const int32_t copy = DuplicateLayer(&c, 4, true);
             RecordGroupDuplicateUndo(&w, GetLayer(&c, copy), "Ebenengruppe duplizieren", before);
         }},
        {"delete layer",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             // Recorded while the layer still exists, as the step has to take what it needs to
             // rebuild it.
             RecordLayerDeletionUndo(&w, GetLayer(&c, 1), "Ebene löschen");
             DeleteLayer(&c, 1, false);
         }},
        {"delete grouped layer",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             RecordLayerDeletionUndo(&w, GetLayer(&c, 3), "Ebene löschen");
             DeleteLayer(&c, 3, false);
         }},
        {"delete group with contents",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             RecordGroupDeletionUndo(&w, GetLayer(&c, 4), "Ebenengruppe löschen", true);
             DeleteLayer(&c, 4, true);
             SetActiveLayerIndex(&c, 1);
         }},
        {"ungroup",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             auto* group = static_cast<TCVGroupLayer*>(GetLayer(&c, 4));
             // The final false tells the step that the members stay, matching the false given to
             // DeleteLayer below; only the group has to be rebuilt and its members put back into
             // it.
             RecordGroupDeletionUndo(&w, group, "Ebenengruppierung aufheben", false);
             group->SetColorLabel(0x00FF0001u);
             DeleteLayer(&c, 4, false);
         }},
        {"order",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             RecordLayerOrderUndo(&w, "Ebene nach oben verschieben");
             MoveLayer(&c, 1, 4, true);
         },
         1},
        {"order out of the group",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             RecordLayerOrderUndo(&w, "Ebene nach unten verschieben");
             MoveLayer(&c, 2, 1, false);
         }},
        {"properties",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             TCVLayer* layer = GetLayer(&c, 3);
             RecordLayerPropertiesUndo(&w, layer, "Ebeneneigenschaften");
             layer->SetName("Umbenannt");
             layer->SetColorLabel(0x00123401u);
         }},
        {"opacity and blend mode",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             TCVLayer* layer = GetLayer(&c, 1);
             RecordLayerKindPropertiesUndo(&w, layer, "Deckkraft ändern");
             layer->Bitmap()->SetMasterAlpha(10);
             layer->Bitmap()->SetBlendMode(bmMultiply);
             layer->SetLocation({5, 6, 205, 106});
         }},
        {"layer content",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             TCVLayer* layer = GetLayer(&c, 1);
             RecordLayerContentUndo(&w, layer, "Bild füllen", kUndoColorPixels);
             layer->Bitmap()->FillRGBA(0xFF00FF00u);
         }},
        {"merge down",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             // No closing call follows for a merge, yet the check below wants no open step;
             // flattening differs and is closed by EndFlattenUndo.
             BeginMergeDownUndo(&w, "Mit darunter liegender Ebene gruppieren");
             FillMapRect(GetLayer(&c, 0)->Bitmap(), 0, 0, 100, 100, 0x112233u);
             DeleteLayer(&c, 1, false);
             SetActiveLayerIndex(&c, 0);
         },
         1},
        {"flatten",
         [](TFakeDocumentWindow& w, TCVDocumentContext& c) {
             BeginFlattenUndo(&w, "Auf Hintergrundebene reduzieren");
             // All old layers go between the two calls, so whatever the undo needs from them has
             // to be taken by BeginFlattenUndo.
             c.Document->Layers()->Clear();
             AddBackgroundLayer(&c, "Hintergrund", 0x808080);
             EndFlattenUndo(&w);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeDocumentWindow w;
        BuildLayerDocument(w);
        TCVDocumentContext context = UndoLayerContext(&w);
        SetActiveLayerIndex(&context, c.active);
        const TLayerDocumentState before = LayerStateOf(w);
        c.run(w, context);
        const TLayerDocumentState after = LayerStateOf(w);
        // A command without effect would make the comparisons below pass for nothing.
        ASSERT_NE(before, after);
        ASSERT_EQ(w.Manager.StepCount(), 2);
        ASSERT_EQ(w.Manager.OpenStepCount(), 0);
        TCVChangedArea area;
        // After a deletion the second round works on layers that the first one rebuilt, so the
        // steps must not depend on the original layer objects.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(w.Manager.Undo(area));
            EXPECT_EQ(LayerStateOf(w), before);
            ASSERT_TRUE(w.Manager.Redo(area));
            EXPECT_EQ(LayerStateOf(w), after);
        }
        EXPECT_EQ(w.View->UpdateDepth, 0);
    }
}

// A later step names a layer by id: the layer an undo brought back is found
// again, under its old id and at its old index.
TEST(UndoRedoLayerFacets, DeletedLayerComesBackUnderItsIdForLaterSteps)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    TCVLayer* a = GetLayer(&w, 1);
    const int32_t id = a->Id();
    RecordLayerKindPropertiesUndo(&w, a, "Deckkraft ändern");
    a->Bitmap()->SetMasterAlpha(20);
    RecordLayerDeletionUndo(&w, a, "Ebene löschen");
    DeleteLayer(&context, 1, false);

    TCVChangedArea area;
    // Step 2 is stepped back first and recreates the layer with opacity 20; then step 1 finds it
    // by id and sets 200. In the other order there would be no layer to find.
    ASSERT_TRUE(w.Manager.GoToStep(0, area));
    TCVLayer* back = GetLayer(&w, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Id(), id);
    EXPECT_EQ(back->Bitmap()->MasterAlpha(), 200u);
    EXPECT_TRUE(back->Scaled());
    // Moving forward restores the newest state, where the layer is gone, and then steps back step
    // 2, which brings it back with opacity 20.
    ASSERT_TRUE(w.Manager.GoToStep(1, area));
    EXPECT_EQ(FindLayerById(&w, id)->Bitmap()->MasterAlpha(), 20u);
    ASSERT_TRUE(w.Manager.GoToStep(2, area));
    EXPECT_EQ(FindLayerById(&w, id), nullptr);
}

// A stroke hands over a grid holding only the tiles it touched, as they were
// before: undo puts exactly those back and leaves every other tile alone.
TEST(UndoRedoLayerFacets, StrokeTileGridRestoresOnlyTheTouchedTiles)
{
    TFakeDocumentWindow w(20, 256, 256);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 256, 256, pfRGBA, 0xFF102030u, -1, 255, 0, bmBlend, false);
    TCVLayer* layer = GetLayer(&w, 0);
    layer->SetLocation({-10, 20, 246, 276});
    TFGEBitmap* bitmap = layer->Bitmap();

    // The stroke: tile (1, 1) is backed up before a dab writes into it.
    TTileManager* backup = TileManagerCreate(256, 256, 4);
    // Tiles are 64 pixels wide and high, so the 256 by 256 bitmap has 4 by 4 slots and this
    // rectangle covers slot (1, 1) alone. The backup shares that tile; the fill that follows has
    // to give the bitmap a tile of its own, or the backup would change with it.
    ShareTilesInRect(bitmap->TileManager(), backup, 64, 64, 128, 128);
    FillMapRect(bitmap, 70, 70, 120, 120, 0xFFAABBCCu);
    TCVPaintCoreUndoLink* link = &w.Manager;
    link->BeginStep("Pinsel-Werkzeug", hiBrush);
    link->AddTileCopy(layer->Id(), {70, 70, 120, 120}, kUndoColorBitmap, pfRGBA, backup);
    link->EndStep();
    // The step keeps its own hold on the grid, since the undo below still reads it after this
    // release.
    TileManagerRelease(backup);
    // Outside the stroke's tiles, but inside nothing recorded.
    FillMapRect(bitmap, 200, 200, 210, 210, 0xFF0000FFu);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(PixelAt(bitmap, 100, 100), 0xFF102030u);
    EXPECT_EQ(PixelAt(bitmap, 70, 70), 0xFF102030u);
    EXPECT_EQ(PixelAt(bitmap, 205, 205), 0xFF0000FFu) << "a tile the stroke never touched";
    // In bitmap coordinates the stroke is {70, 70, 120, 120}; the layer's offset of (-10, 20)
    // gives 70 - 10 = 60, 70 + 20 = 90, 120 - 10 = 110 and 120 + 20 = 140.
    EXPECT_EQ(area.Rect, (TFGERect{60, 90, 110, 140})) << "the stroke's rectangle, moved with the layer";
    EXPECT_EQ(area.PixelsChanged, 1);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(PixelAt(bitmap, 100, 100), 0xFFAABBCCu);
    EXPECT_EQ(PixelAt(bitmap, 205, 205), 0xFF0000FFu);
}

TEST(UndoRedoLayerFacets, TileGridWithAnEmptyRectangleCoversTheGridButWritesOnlyItsFilledTiles)
{
    TFakeDocumentWindow w(20, 256, 256);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 256, 256, pfRGBA, 0xFF102030u, -1, 255, 0, bmBlend, false);
    TFGEBitmap* bitmap = GetLayer(&w, 0)->Bitmap();
    TTileManager* backup = TileManagerCreate(256, 256, 4);
    ShareTilesInRect(bitmap->TileManager(), backup, 64, 64, 128, 128);

    TCVUndoRedoItem item;
    auto* data = item.Facet<TCVUndoRedoBitmapLayerData>();
    // An empty rectangle means the whole 256 by 256 grid. The second call has the same layer id
    // and bitmap, so its rectangle does not replace the first.
    data->AddTileCopy(GetLayer(&w, 0)->Id(), {}, kUndoColorBitmap, pfRGBA, backup);
    data->AddTileCopy(GetLayer(&w, 0)->Id(), {0, 0, 1, 1}, kUndoColorBitmap, pfRGBA, backup);
    TileManagerRelease(backup);
    ASSERT_EQ(data->Count(), 1) << "the first copy of a key stays";
    EXPECT_EQ(data->GetEntry(0)->Rect, (TFGERect{0, 0, 256, 256}));
    EXPECT_EQ(data->GetEntry(0)->State, bdsTileGrid);

    FillMapRect(bitmap, 0, 0, 256, 256, 0xFF000000u);
    item.Apply(&w, nullptr, udStepBack);
    // (100, 100) lies in the one slot that the backup fills. (10, 10) and (200, 10) lie in slots
    // it left empty; although the rectangle covers them, writing them would wipe pixels that were
    // never recorded.
    EXPECT_EQ(PixelAt(bitmap, 100, 100), 0xFF102030u);
    EXPECT_EQ(PixelAt(bitmap, 10, 10), 0xFF000000u);
    EXPECT_EQ(PixelAt(bitmap, 200, 10), 0xFF000000u);
}

// Copies share tiles: taking one makes no tile, writing it back copies no
// pixel, and a slot the layer never filled is empty again after the undo.
TEST(UndoRedoLayerFacets, PixelCopiesShareTilesAndKeepUnfilledSlotsEmpty)
{
    TFakeDocumentWindow w(20, 256, 256);
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBitmapLayer(&context, "Ebene", 256, 256, pfRGBA, 0, -1, 255, 0, bmBlend, false);
    TCVLayer* layer = GetLayer(&w, 0);
    TFGEBitmap* bitmap = layer->Bitmap();
    FillMapRect(bitmap, 0, 0, 64, 64, 0xFF445566u);
    pTile filled = TileManagerGetTile(bitmap->TileManager(), 0, false, false);

    RecordLayerContentUndo(&w, layer, "Bild füllen", kUndoColorPixels);
    const TCVUndoBitmapLayerData* copy =
        w.Manager.GetStep(1)->Item->Facet<TCVUndoRedoBitmapLayerData>()->GetEntry(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->State, bdsTiles);
    EXPECT_EQ(filled->ShareCount.load(), 2) << "the copy shares the filled tile";
    int32_t copiedSlots = 0;
    for (pTile tile : copy->Tiles->Tiles)
        copiedSlots += tile != nullptr;
    EXPECT_EQ(copiedSlots, 1) << "slots the layer never filled are not made for the copy";

    bitmap->FillRGBA(0xFF00FF00u);
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    // The same tile object is back, not a copy with equal pixels. That needs FillRGBA to have left
    // the shared tile alone and drawn elsewhere.
    EXPECT_EQ(TileManagerGetTile(bitmap->TileManager(), 0, false, false), filled);
    // Slot 5 is column 1, row 1 (5 = 1 * 4 + 1), outside the filled one; FillRGBA covered it too,
    // so the undo has to empty it again.
    const pTile unfilled = TileManagerGetTile(bitmap->TileManager(), 5, false, false);
    EXPECT_FALSE(TileHoldsData(unfilled));
    EXPECT_EQ(PixelAt(bitmap, 200, 200), 0u) << "an empty slot reads as the layer's new-tile content";
    EXPECT_EQ(PixelAt(bitmap, 10, 10), 0xFF445566u);
}

TEST(UndoRedoLayerFacets, EmptyBitmapIsRecordedAsEmptyAndEmptiedOnUndo)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVLayer* a = GetLayer(&w, 1);
    ASSERT_FALSE(a->HasImpasto());
    TCVUndoRedoItem item;
    auto* data = item.Facet<TCVUndoRedoBitmapLayerData>();
    // The layer has no relief bitmap, and that absence gets an entry of its own with no tiles;
    // without it the undo could not know that the relief allocated later must go.
    data->AddLayer(a, kUndoReliefBitmap);
    ASSERT_EQ(data->Count(), 1);
    EXPECT_EQ(data->GetEntry(0)->State, bdsEmpty);
    EXPECT_EQ(data->GetEntry(0)->Tiles, nullptr);

    a->AllocateImpasto();
    ASSERT_TRUE(a->HasImpasto());
    item.Apply(&w, nullptr, udStepBack);
    EXPECT_FALSE(a->HasImpasto());
    EXPECT_TRUE(IsEmptyUndoRect(item.ChangedRect()));
}

// Copies are keyed by (layer id, which): large ids stay apart from small
// ones, and the colour and relief copies of one layer stay apart.
TEST(UndoRedoLayerFacets, CopiesAreKeyedByLayerIdAndBitmap)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVLayer* a = GetLayer(&w, 1);
    TCVLayer* b = GetLayer(&w, 3);
    // If keys were the id plus 100000 for the relief bitmap, the relief of 50000 and the colour of
    // 150000 would both give 150000 and one copy would be dropped as a duplicate.
    a->SetId(50000);
    b->SetId(150000);
    a->AllocateImpasto();
    const uint32_t aBefore = PixelAt(a->Bitmap(), 10, 10), bBefore = PixelAt(b->Bitmap(), 10, 10);

    TCVUndoRedoItem item;
    auto* data = item.Facet<TCVUndoRedoBitmapLayerData>();
    data->AddLayer(a, kUndoColorBitmap);
    data->AddLayer(b, kUndoColorBitmap);
    data->AddLayer(a, kUndoReliefBitmap);
    // b has no relief, but the request still adds an entry, which brings the count to 4.
    data->AddLayer(b, kUndoReliefBitmap);
    ASSERT_EQ(data->Count(), 4);
    EXPECT_EQ(data->IndexOfKey(BitmapLayerDataKey(150000, kUndoColorBitmap)), 1);
    EXPECT_EQ(data->IndexOfKey(BitmapLayerDataKey(50000, kUndoReliefBitmap)), 2);
    EXPECT_EQ(data->IndexOfKey(BitmapLayerDataKey(200000, kUndoColorBitmap)), -1);
    EXPECT_EQ(data->GetEntry(4), nullptr);

    a->Bitmap()->FillRGBA(0xFF000001u);
    b->Bitmap()->FillRGBA(0xFF000002u);
    item.Apply(&w, nullptr, udStepBack);
    EXPECT_EQ(PixelAt(a->Bitmap(), 10, 10), aBefore);
    EXPECT_EQ(PixelAt(b->Bitmap(), 10, 10), bBefore);
    EXPECT_TRUE(a->HasImpasto());
    EXPECT_FALSE(b->HasImpasto());
}

TEST(UndoRedoLayerFacets, ActiveLayerInsideACollapsedGroupMakesTheGroupActive)
{
    const struct {
        const char* name;
        bool collapse;
        bool deleteStored;
        // The stored layer is at 3, inside the group at 4. It becomes active again while the group
        // is expanded; in a collapsed group the group at 4 stands in for it, and if the layer is
        // gone the stored index 3 is used.
        int32_t expected;
    } cases[] = {
        {"expanded group", false, false, 3},
        {"collapsed group", true, false, 4},
        {"stored layer gone: its index", false, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeDocumentWindow w;
        BuildLayerDocument(w);
        TCVDocumentContext context = UndoLayerContext(&w);
        TCVUndoRedoItem item;
        item.Facet<TCVUndoRedoActiveLayer>()->Capture(&w, 3);
        if (c.collapse)
            SetGroupExpanded(&context, 4, false);
        if (c.deleteStored) {
            DeleteLayer(&context, 3, false);
            AddBitmapLayer(&context, "X", 10, 10, pfRGBA, 0, 3, 255, 0, bmBlend, false);
        }
        // Moves the active index away from every expected value, so an Apply that does nothing
        // fails.
        SetActiveLayerIndex(&context, 0);
        item.Apply(&w, nullptr, udStepBack);
        EXPECT_EQ(GetActiveLayerIndex(&w), c.expected);
    }
}

// Membership: a layer taken out of its group goes back into it; one that
// stayed keeps its place in the child list, and the stored colour label wins
// over the group's.
TEST(UndoRedoLayerFacets, GeneralPropertiesRestoreGroupMembership)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    auto* group = static_cast<TCVGroupLayer*>(GetLayer(&w, 4));
    TCVLayer* b = GetLayer(&w, 3);
    TCVLayer* c = GetLayer(&w, 2);
    // The group's label differs from b's, so a label taken over from the group while membership is
    // restored would show up below.
    group->SetColorLabel(0x00010101u);
    b->SetColorLabel(0x00AABB01u);
    const std::vector<TCVLayer*> children = group->Children();
    ASSERT_EQ(children, (std::vector<TCVLayer*>{b, c}));

    TCVUndoRedoItem item;
    auto* properties = item.Facet<TCVUndoRedoLayerProperties>();
    properties->AddLayer(b);
    properties->AddLayer(c);
    // Only c leaves the group; b stays, and the undo must not add it a second time or move it.
    group->RemoveLayer(c);
    b->SetName("anders");
    item.Apply(&w, nullptr, udStepBack);
    EXPECT_EQ(group->Children(), children);
    EXPECT_EQ(c->ParentGroup(), group);
    EXPECT_EQ(b->Name(), "B");
    EXPECT_EQ(b->ColorLabel(), 0x00AABB01u);
    EXPECT_EQ(c->GroupFlags(), kGroupFlagChild | kGroupFlagExpanded);

    // And out again: a layer stored outside any group leaves the one it is in.
    TCVUndoRedoItem outside;
    TCVLayer* a = GetLayer(&w, 1);
    outside.Facet<TCVUndoRedoLayerProperties>()->AddLayer(a);
    group->AddLayer(a);
    outside.Apply(&w, nullptr, udStepBack);
    EXPECT_EQ(a->ParentGroup(), nullptr);
    EXPECT_EQ(a->GroupFlags(), 0);
    EXPECT_EQ(group->Children(), children);
}

TEST(UndoRedoLayerFacets, GroupWhoseMembersAreGoneKeepsAnEmptyChildList)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    auto* group = static_cast<TCVGroupLayer*>(GetLayer(&w, 4));
    TCVUndoRedoItem item;
    item.Facet<TCVUndoRedoGroupLayerProperties>()->AddLayer(group);
    group->SetExpanded(false);
    // The higher index goes first, so that 2 still names the other member afterwards. With both
    // gone the group has moved from 4 down to 2, where it is fetched again.
    DeleteLayer(&context, 3, false);
    DeleteLayer(&context, 2, false);
    group = static_cast<TCVGroupLayer*>(GetLayer(&w, 2));
    ASSERT_EQ(group->ChildCount(), 0);
    // Neither recorded member exists any more, so the child list stays empty, while the group's
    // own expanded state is still restored.
    item.Apply(&w, nullptr, udStepBack);
    EXPECT_EQ(group->ChildCount(), 0);
    EXPECT_TRUE(group->Expanded());
}
