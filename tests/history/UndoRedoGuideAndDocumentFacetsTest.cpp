/*
 * Drives a fake document window through undo and redo and compares guides, paper colour, window
 * properties, image size and selection with the states recorded before. Tests that go through the
 * manager issue commands and then move with Undo, Redo or GoToStep; a forward move restores the
 * newest state and steps back from it. The other tests work on a bare item: a facet captures the
 * window, the window is changed, and Apply runs in one direction. Capture therefore has to come
 * before the change it should reverse.
 */
#include "FakeDocumentWindow.h"

#include "history/UndoRedoFGESelectionSnapshot.h"
#include "history/UndoRedoGuideSnapshot.h"

#include <gtest/gtest.h>

using namespace history_test;

TEST(UndoRedoGuideFacets, AddedGuideGoesOnUndoAndTheWholeListComesBackOnRedo)
{
    TFakeDocumentWindow w;
    AddGuideCommand(w, 10, kGuideVertical);
    AddGuideCommand(w, 20, kGuideHorizontal);
    const TCVUndoGuideList newest = w.Guides;

    TCVChangedArea area;
    // Both guide steps are stepped back in one move. Guides count as a change of the whole 200 by
    // 100 document but not of its pixels, hence the full rectangle with PixelsChanged at 0.
    ASSERT_TRUE(w.Manager.GoToStep(0, area));
    EXPECT_TRUE(w.Guides.empty());
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 200, 100}));
    EXPECT_EQ(area.PixelsChanged, 0);
    // The latest-state snapshot was taken once, before the first guide went.
    EXPECT_EQ(w.Manager.LatestState()->Facet<TCVUndoRedoGuideSnapshot>()->Guides(), newest);

    w.GuidesShown = false;
    ASSERT_TRUE(w.Manager.Redo(area));
    // The newest state, then step 2 stepped back again.
    EXPECT_EQ(w.Guides, (TCVUndoGuideList{{kGuideVertical, 10}}));
    EXPECT_TRUE(w.GuidesShown) << "guides are shown again";
    EXPECT_EQ(w.Manager.CurrentIndex(), 1);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(w.Guides, newest);
    EXPECT_EQ(w.GuideWritesOutsideBracket, 0);
}

TEST(UndoRedoGuideFacets, ClearedGuidesComeBackWithKindsAndPositions)
{
    TFakeDocumentWindow w;
    w.Guides = {{kGuideVertical, 5}, {kGuideHorizontal, 17}, {kGuideHorizontal, 60}};
    w.GuidesShown = true;
    const TCVUndoGuideList before = w.Guides;
    ClearGuidesCommand(w);
    ASSERT_TRUE(w.Guides.empty());

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(w.Guides, before);
    EXPECT_TRUE(w.GuidesShown);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_TRUE(w.Guides.empty());
    EXPECT_FALSE(w.GuidesShown);
    EXPECT_EQ(w.GuideWritesOutsideBracket, 0);
}

TEST(UndoRedoGuideFacets, GuideDataMovesOnlyTheGuidesThatExist)
{
    // Guide data overwrites by index and neither adds nor removes entries. Three recorded guides
    // against one present write just the first, giving {1, 4}; one recorded against two present
    // replaces index 0 and leaves {0, 60}; with no guide present nothing is written.
    const struct {
        TCVUndoGuideList recorded, current, expected;
    } cases[] = {
        {{{1, 4}, {0, 8}, {1, 9}}, {{0, 50}}, {{1, 4}}},
        {{{1, 4}}, {{0, 50}, {0, 60}}, {{1, 4}, {0, 60}}},
        {{{0, 3}, {1, 7}}, {}, {}},
    };
    for (const auto& c : cases) {
        TFakeDocumentWindow w;
        TCVUndoRedoItem item;
        w.Guides = c.recorded;
        item.Facet<TCVUndoRedoGuideData>()->Capture(&w);
        w.Guides = c.current;
        item.Apply(&w, w.Manager.LatestState(), udStepBack);
        EXPECT_EQ(w.Guides, c.expected);
        // Restoring the newest state never uses the guide data.
        w.Guides = c.current;
        item.Apply(&w, nullptr, udRestoreNewest);
        EXPECT_EQ(w.Guides, c.current);
    }
}

TEST(UndoRedoGuideFacets, SnapshotRebuildsTheListToItsStoredLength)
{
    const TCVUndoGuideList stored = {{1, 11}, {0, 22}};
    // Lengths 0 to 3 against a stored length of 2, so the restore has to append twice, append
    // once, only overwrite, and cut one off.
    const TCVUndoGuideList currents[] = {{}, {{0, 1}}, {{0, 1}, {1, 2}}, {{0, 1}, {1, 2}, {0, 3}}};
    for (const TCVUndoGuideList& current : currents) {
        TFakeDocumentWindow w;
        TCVUndoRedoItem item;
        w.Guides = stored;
        item.Facet<TCVUndoRedoGuideSnapshot>()->Capture(&w);
        w.Guides = current;
        item.Apply(&w, nullptr, udStepBack);
        EXPECT_EQ(w.Guides, current) << "a snapshot is applied only when restoring";
        item.Apply(&w, nullptr, udRestoreNewest);
        EXPECT_EQ(w.Guides, stored);
    }
    // An empty list is data too: restoring it removes every guide.
    TFakeDocumentWindow w;
    TCVUndoRedoItem item;
    item.Facet<TCVUndoRedoGuideSnapshot>()->Capture(&w);
    // HasData has to tell a captured empty list from a snapshot that never captured; otherwise the
    // restore below would leave the guide at 4 in place.
    ASSERT_TRUE(item.Facet<TCVUndoRedoGuideSnapshot>()->HasData());
    w.Guides = {{0, 4}};
    item.Apply(&w, nullptr, udRestoreNewest);
    EXPECT_TRUE(w.Guides.empty());
}

TEST(UndoRedoDocumentFacets, PaperColourStepRestoresTheChangeFlagBits)
{
    // The window has no saved step here, so it stays modified whatever the
    // step wrote back: no bits left become 3.
    const struct {
        // Only the two low bits come back. 0xFF & 3 gives 3, while 0x04 & 3 gives 0, which the
        // still modified window turns into 3; 1 and 2 return unchanged.
        uint8_t before, expectedAfterUndo;
    } cases[] = {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {0xFF, 3}, {0x04, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.before));
        TFakeDocumentWindow w;
        // If step 0 counted as saved, moving back to it would clear the flags and the written-back
        // bits could not be seen.
        w.Manager.ForgetSaved();
        w.Flags = c.before;
        w.Id = 11;
        w.LayerCounter = 4;
        w.GroupCounter = 2;
        SetPaperCommand(w, {0x10, 0x20, 0x30});
        const uint8_t flagsAfter = w.Flags;
        // Changed after the step was recorded, so the 12, 5 and 3 expected from the redo can come
        // only from the state saved when the undo leaves the newest step.
        w.Id = 12;
        w.LayerCounter = 5;
        w.GroupCounter = 3;

        TCVChangedArea area;
        ASSERT_TRUE(w.Manager.Undo(area));
        EXPECT_EQ(w.Paper, TCVPaperColor{});
        EXPECT_EQ(w.Flags, c.expectedAfterUndo);
        EXPECT_EQ(w.Id, 11);
        EXPECT_EQ(w.LayerCounter, 4);
        EXPECT_EQ(w.GroupCounter, 2);
        EXPECT_TRUE(IsEmptyUndoRect(area.Rect));
        EXPECT_EQ(area.PixelsChanged, 0);

        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_EQ(w.Paper, (TCVPaperColor{0x10, 0x20, 0x30}));
        EXPECT_EQ(w.Flags, flagsAfter & 3);
        EXPECT_EQ(w.Id, 12);
        EXPECT_EQ(w.LayerCounter, 5);
        EXPECT_EQ(w.GroupCounter, 3);
    }
}

TEST(UndoRedoDocumentFacets, ImageSizeStepGivesBackTheOldAndTheNewSize)
{
    TFakeDocumentWindow w(20, 120, 90, 72);
    ImageSizeCommand(w, 240, 45, 150);
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(w.Doc().Width(), 120);
    EXPECT_EQ(w.Doc().Height(), 90);
    EXPECT_EQ(w.Doc().Resolution(), 72);
    // The rectangle uses the size that the undo has put back, 120 by 90, not the 240 by 45 it
    // left.
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 120, 90}));
    EXPECT_EQ(area.PixelsChanged, 1);
    EXPECT_EQ(w.View->ResizeCount, 1);
    EXPECT_TRUE(w.View->ResizedInsideBracket);

    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(w.Doc().Width(), 240);
    EXPECT_EQ(w.Doc().Height(), 45);
    EXPECT_EQ(w.Doc().Resolution(), 150);
    EXPECT_EQ(w.View->UpdateDepth, 0);
}

TEST(UndoRedoDocumentFacets, ImageSnapshotWritesBackOnlyInItsModesDirections)
{
    const struct {
        // Bit value 1 of the mode allows writing on a step back, bit value 2 on a restore. Mode 2
        // with udStepBack therefore leaves the width at 1, and with udRestoreNewest brings 30
        // back.
        uint8_t mode;
        bool back, restore;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        for (int32_t direction : {udStepBack, udRestoreNewest}) {
            TFakeDocumentWindow w(20, 30, 40, 50);
            TCVUndoRedoItem item;
            auto* snapshot = item.Facet<TCVUndoRedoImageSnapshot>();
            snapshot->Capture(&w);
            snapshot->SetMode(c.mode);
            w.Doc().SetSize(1, 2, 3);
            item.Apply(&w, w.Manager.LatestState(), direction);
            const bool written = direction == udStepBack ? c.back : c.restore;
            EXPECT_EQ(w.Doc().Width(), written ? 30 : 1);
            EXPECT_EQ(item.PixelsChanged(), written ? 1 : 0);
            // It saves nothing into the latest-state item.
            EXPECT_FALSE(w.Manager.LatestState()->Facet<TCVUndoRedoImageSnapshot>()->HasData());
        }
    }
    // Clearing keeps the mode.
    TCVUndoRedoItem item;
    item.Facet<TCVUndoRedoImageSnapshot>()->SetMode(1);
    item.Clear();
    EXPECT_EQ(item.Facet<TCVUndoRedoImageSnapshot>()->Mode(), 1);
}

TEST(UndoRedoDocumentFacets, SelectionSnapshotClearsASelectionTheNewestStateDidNotHave)
{
    TFakeDocumentWindow w;
    TCVUndoRedoItem item;
    auto* snapshot = item.Facet<TCVUndoRedoFGESelectionSnapshot>();
    snapshot->Capture(&w);
    ASSERT_TRUE(snapshot->HasData());
    ASSERT_TRUE(snapshot->NoSelection());
    w.View->Sel.SetMaskSize(10, 6, 3, 4);
    ASSERT_TRUE(w.View->Sel.HasSelection());
    item.Apply(&w, nullptr, udRestoreNewest);
    EXPECT_FALSE(w.View->Sel.HasSelection());
    // Position plus mask size: 3 + 10 = 13 and 4 + 6 = 10. Dropping the selection reports the area
    // it covered but no changed pixels.
    EXPECT_EQ(item.ChangedRect(), (TFGERect{3, 4, 13, 10}));
    EXPECT_EQ(item.PixelsChanged(), 0);

    // With a selection at capture time nothing is cleared.
    w.View->Sel.SetMaskSize(10, 6, 3, 4);
    snapshot->Capture(&w);
    EXPECT_FALSE(snapshot->NoSelection());
    item.Apply(&w, nullptr, udRestoreNewest);
    EXPECT_TRUE(w.View->Sel.HasSelection());
}

TEST(UndoRedoItem, EmptyItemChangesNothing)
{
    TFakeDocumentWindow w;
    w.Guides = {{0, 3}};
    const TDocumentState before = StateOf(w);
    TCVUndoRedoItem item;
    for (int32_t direction : {udStepBack, udRestoreNewest}) {
        item.Apply(&w, w.Manager.LatestState(), direction);
        EXPECT_EQ(StateOf(w), before);
        EXPECT_TRUE(IsEmptyUndoRect(item.ChangedRect()));
        EXPECT_EQ(item.PixelsChanged(), 0);
    }
    for (int kind = 0; kind < kUndoFacetCount; ++kind) {
        // Applying an empty item must not save anything into the latest-state item either; a facet
        // that does not exist counts the same as one without data.
        TCVUndoRedoGenericData* facet = w.Manager.LatestState()->Facet(TCVUndoFacetKind(kind));
        EXPECT_TRUE(!facet || !facet->HasData()) << kind;
    }
    item.Apply(nullptr, nullptr, udStepBack);  // no window: nothing happens
}

TEST(UndoRedoItem, ChangedRectanglesUniteIgnoringEmptyOnes)
{
    // The union takes the smaller left and top and the larger right and bottom: in the fourth case
    // min(1, -1) = -1, min(2, 3) = 2, max(3, 2) = 3, max(4, 8) = 8. If the zero-width {5, 5, 5, 9}
    // took part, it would stretch the result to {1, 2, 5, 9}.
    const struct {
        TFGERect a, b, expected;
    } cases[] = {
        {{}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {5, 5, 5, 9}, {1, 2, 3, 4}},  // zero width counts as empty
        {{1, 2, 3, 4}, {-1, 3, 2, 8}, {-1, 2, 3, 8}},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnionUndoRect(c.a, c.b), c.expected);
        EXPECT_EQ(UnionUndoRect(c.b, c.a), c.expected);
    }

    // Ties go to the even neighbour.
    EXPECT_EQ(RoundUndoRect({0.5f, 1.5f, 2.5f, -0.5f}), (TFGERect{0, 2, 2, 0}));
    // -1.5 lies midway between -2 and -1 and goes to the even -2. 1e10 does not fit into int32_t,
    // and converting it directly would be undefined, so the result is held at the limits of the
    // type.
    EXPECT_EQ(RoundUndoRect({-1.5f, 2.49f, 1e10f, -1e10f}), (TFGERect{-2, 2, INT32_MAX, INT32_MIN}));
}
