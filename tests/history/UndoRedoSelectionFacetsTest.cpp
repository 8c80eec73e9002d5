/*
 * Checks that undo and redo bring back a document's current selection and its list of saved
 * selections exactly. The two command tests run each table case on a new fake window, take a
 * snapshot before and after the command, and compare the window with these snapshots after Undo
 * and Redo. Snapshots hold copies of the mask bytes, so later edits to the window cannot alter
 * them. The other tests cover a step recorded with no selection present and the choice of the
 * active saved selection.
 */
#include "FakeDocumentWindow.h"

#include "engine/FGE_Utils.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoActiveSelection.h"
#include "history/UndoRedoFGESelectionData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace history_test;

namespace {

// A null mask and an empty one both give an empty vector, so snapshots treat them as equal. The
// buffer has one byte per pixel, which fits grey masks only.
std::vector<uint8_t> MaskBytes(TFGEBitmap* mask)
{
    std::vector<uint8_t> bytes;
    if (!mask || mask->IsEmpty())
        return bytes;
    bytes.resize(size_t(mask->Width()) * size_t(mask->Height()));
    // The right and bottom edges are inclusive. A 40 x 30 mask is read up to (39, 29) into 1200
    // bytes, with 40 bytes per row.
    TileManagerReadRect(mask->TileManager(), 0, 0, mask->Width() - 1, mask->Height() - 1, bytes.data(),
                        mask->Width());
    return bytes;
}

// The defaulted comparison covers each field, so a field added here becomes part of the checks
// without further code.
struct TSelectionState {
    bool Has = false;
    TFGEFloatRect Bounds;
    std::vector<uint8_t> Mask;
    friend bool operator==(const TSelectionState&, const TSelectionState&) = default;
};

TSelectionState SelectionOf(TFakeDocumentWindow& w)
{
    return {w.View->Sel.HasSelection(), w.View->Sel.Bounds(), MaskBytes(w.View->Sel.Mask())};
}

// A selection of 40 x 30 at (10, 20) with a filled square in its corner.
void MakeSelection(TFakeDocumentWindow& w)
{
    w.View->Sel.SetMaskSize(40, 30, 10, 20);
    // Zeroing the whole mask first gives the bytes outside the square a known value.
    FillMapRect(w.View->Sel.Mask(), 0, 0, 40, 30, 0);
    FillMapRect(w.View->Sel.Mask(), 0, 0, 12, 7, 255);
}

void SelectAll(TFakeDocumentWindow& w)
{
    w.View->Sel.SetMaskSize(200, 100, 0, 0);
    FillMapRect(w.View->Sel.Mask(), 0, 0, 200, 100, 255);
}

// Id is compared too, so a deleted item that undo brings back under a new id fails the test.
struct TStoredState {
    int32_t Id = -1;
    QString Name;
    TFGERect Rect;
    std::vector<uint8_t> Mask;
    friend bool operator==(const TStoredState&, const TStoredState&) = default;
};

// Items follow the holder's order, so an item restored at the wrong position makes two states
// differ.
struct THolderState {
    std::vector<TStoredState> Items;
    int32_t Active = -1;
    friend bool operator==(const THolderState&, const THolderState&) = default;
};

THolderState HolderOf(TFakeDocumentWindow& w)
{
    THolderState state;
    for (int32_t i = 0; i < w.Holder.Count(); ++i) {
        TCVSelectionHolderItem* item = w.Holder.GetItem(i);
        state.Items.push_back({item->Id, item->Name, item->Rect, MaskBytes(item->Mask.get())});
    }
    state.Active = w.Holder.ActiveIndex();
    return state;
}

// Three saved selections "S0".."S2", each with its own mask, "S1" active.
void FillHolder(TFakeDocumentWindow& w)
{
    for (int i = 0; i < 3; ++i) {
        // All three are 20 x 10 but differ in position and fill: item 1 has the rectangle {1, 2,
        // 21, 12} and the value 120.
        w.Holder.AddEmpty(QString("S%1").arg(i), {i, 2 * i, 20 + i, 10 + 2 * i});
        FillMapRect(w.Holder.GetItem(i)->Mask.get(), 0, 0, 5 + i, 3, uint8_t(60 * (i + 1)));
    }
    w.Holder.SetActiveIndex(1);
}

}  // namespace

TEST(UndoRedoSelectionFacets, DocumentSelectionCommandsUndoAndRedo)
{
    using TCommand = std::function<void(TFakeDocumentWindow&)>;
    const struct {
        const char* name;
        bool startWithSelection;
        TCommand run;
    } cases[] = {
        {"select all", false,
         [](TFakeDocumentWindow& w) {
             // The selection is made first here, since a creation step is recorded once the new
             // selection exists.
             SelectAll(w);
             RecordSelectionCreateUndo(&w, "Alles auswählen");
         }},
        {"deselect", true,
         [](TFakeDocumentWindow& w) {
             // Recorded before Clear, while there is still a mask to store for undo.
             RecordSelectionDeleteUndo(&w, "Auswahl aufheben");
             w.View->Sel.Clear();
         }},
        {"invert", true,
         [](TFakeDocumentWindow& w) {
             RecordSelectionChangeUndo(&w, "Auswahl umkehren");
             w.View->Sel.Invert();
         }},
        {"replace by a larger one", true,
         [](TFakeDocumentWindow& w) {
             RecordSelectionChangeUndo(&w, "Auswahl vergrößern");
             SelectAll(w);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeDocumentWindow w;
        if (c.startWithSelection)
            MakeSelection(w);
        const TSelectionState before = SelectionOf(w);
        c.run(w);
        const TSelectionState after = SelectionOf(w);
        // Without a real change, the checks below would pass even if Undo and Redo did nothing.
        ASSERT_NE(before, after);
        TCVChangedArea area;
        // The second round shows that a step can still be applied after it has been undone and
        // redone once.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(w.Manager.Undo(area));
            EXPECT_EQ(SelectionOf(w), before);
            EXPECT_EQ(area.PixelsChanged, 0);
            ASSERT_TRUE(w.Manager.Redo(area));
            EXPECT_EQ(SelectionOf(w), after);
        }
    }
}

TEST(UndoRedoSelectionFacets, EmptySelectionIsNeverCaptured)
{
    TFakeDocumentWindow w;
    RecordSelectionChangeUndo(&w, "Auswahl umkehren");
    EXPECT_FALSE(w.Manager.GetStep(1)->Item->Facet<TCVUndoRedoFGESelectionData>()->HasData());
    // This change is not recorded. Undo would remove it if the step wrote back an empty selection.
    SelectAll(w);
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_TRUE(w.View->Sel.HasSelection()) << "nothing was stored, nothing is written back";
}

TEST(UndoRedoSelectionFacets, SavedSelectionCommandsKeepPositionAndId)
{
    using TCommand = std::function<void(TFakeDocumentWindow&)>;
    const struct {
        const char* name;
        TCommand run;
    } cases[] = {
        {"delete the active one",
         [](TFakeDocumentWindow& w) {
             RecordStoredSelectionDeleteUndo(&w, w.Holder.GetItem(1), "Auswahl löschen");
             w.Holder.Delete(1);
         }},
        {"delete the first",
         [](TFakeDocumentWindow& w) {
             RecordStoredSelectionDeleteUndo(&w, w.Holder.GetItem(0), "Auswahl löschen");
             w.Holder.Delete(0);
         }},
        {"create",
         [](TFakeDocumentWindow& w) {
             // Read before the add, because the holder has already changed by the time the step is
             // recorded.
             const int32_t before = w.Holder.ActiveIndex();
             w.Holder.AddEmpty("Auswahl 4", {3, 4, 33, 24});
             FillMapRect(w.Holder.GetItem(3)->Mask.get(), 2, 2, 9, 9, 200);
             RecordStoredSelectionCreateUndo(&w, w.Holder.GetItem(3), "Neue Auswahl", before);
         }},
        {"rename",
         [](TFakeDocumentWindow& w) {
             RecordStoredSelectionPropertiesUndo(&w, w.Holder.GetItem(2), "Auswahleigenschaften");
             w.Holder.GetItem(2)->Name = "Neu";
             // The active index moves from 1 to 2 after recording, so undo must restore it along
             // with the name.
             w.Holder.SetActiveIndex(2);
         }},
        {"replace a mask",
         [](TFakeDocumentWindow& w) {
             TCVSelectionHolderItem* item = w.Holder.GetItem(0);
             RecordStoredSelectionChangeUndo(&w, item, "Auswahl speichern");
             // The mask grows from 20 x 10 to 50 x 40, so undo has to restore its size as well as
             // its bytes.
             item->Mask->SetSize(50, 40, pfGray);
             FillMapRect(item->Mask.get(), 0, 0, 50, 40, 9);
             item->Rect = {0, 0, 50, 40};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeDocumentWindow w;
        FillHolder(w);
        const THolderState before = HolderOf(w);
        c.run(w);
        const THolderState after = HolderOf(w);
        ASSERT_NE(before, after);
        TCVChangedArea area;
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(w.Manager.Undo(area));
            EXPECT_EQ(HolderOf(w), before);
            ASSERT_TRUE(w.Manager.Redo(area));
            EXPECT_EQ(HolderOf(w), after);
        }
    }
}

// An index of -1 or one past the end selects the last item: with three items, both -1 and 7 give
// 2. An empty holder stays at -1.
TEST(UndoRedoSelectionFacets, NegativeActiveIndexMakesTheLastSavedSelectionActive)
{
    const struct {
        int items;
        int32_t stored;
        int32_t expected;
    } cases[] = {{3, -1, 2}, {0, -1, -1}, {3, 7, 2}, {3, 0, 0}};
    for (const auto& c : cases) {
        TFakeDocumentWindow w;
        for (int i = 0; i < c.items; ++i)
            w.Holder.AddEmpty("S", {0, 0, 4, 4});
        // With three items, the starting index 1 differs from each expected result, so a match
        // must come from Apply.
        w.Holder.SetActiveIndex(1);
        TCVUndoRedoItem item;
        item.Facet<TCVUndoRedoActiveSelection>()->CaptureIndex(&w, c.stored);
        item.Apply(&w, nullptr, udStepBack);
        EXPECT_EQ(w.Holder.ActiveIndex(), c.expected);
    }
}
