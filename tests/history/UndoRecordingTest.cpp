/*
 * Tests the routines that record undo steps around layer, selection, canvas and text changes. The
 * usual path is to record before the change, change the document, then undo and redo and compare
 * the whole state with snapshots taken earlier. New layers are recorded after they are added, and
 * merges and text edits have a begin and an end call around the change. A window's history already
 * holds one step at the start, so the first recorded step has index 1 and raises the count to 2.
 */
#include "FakeDocumentWindow.h"
#include "LayerDocumentState.h"

#include "history/UndoRecording.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"

#include <gtest/gtest.h>

#include <functional>

using namespace history_test;

TEST(UndoRecording, GroupRoutinesAddNoStepForALayerThatIsNoGroup)
{
    using TRoutine = std::function<void(TFakeDocumentWindow&, TCVLayer*)>;
    // In the document from BuildLayerDocument, layer 1 is no group and layer 4 is one. The
    // routines are wrapped in one signature so that each goes through the same checks.
    const TRoutine routines[] = {
        [](TFakeDocumentWindow& w, TCVLayer* l) { RecordGroupDeletionUndo(&w, l, "Ebenengruppe löschen", true); },
        [](TFakeDocumentWindow& w, TCVLayer* l) { RecordGroupDuplicateUndo(&w, l, "Ebenengruppe duplizieren", 0); },
        [](TFakeDocumentWindow& w, TCVLayer* l) { RecordGroupMembersUndo(&w, l, "Alle Ebenen in Gruppe fixieren"); },
        [](TFakeDocumentWindow& w, TCVLayer* l) { BeginMergeGroupUndo(&w, l, "Ebenengruppe auf eine Ebene reduzieren"); },
    };
    for (const TRoutine& routine : routines) {
        // A new window for each routine keeps the step counts independent of the one before.
        TFakeDocumentWindow w;
        BuildLayerDocument(w);
        routine(w, GetLayer(&w, 1));
        routine(w, nullptr);
        EXPECT_EQ(w.Manager.StepCount(), 1);
        // A refused call must not leave a step open either, or later records would land in it.
        EXPECT_EQ(w.Manager.OpenStepCount(), 0);
        routine(w, GetLayer(&w, 4));
        EXPECT_EQ(w.Manager.StepCount(), 2) << "a group gets its step";
    }
}

// A routine called while a command's step is open records into that step
// and closes it; the command's own EndStep then does nothing.
TEST(UndoRecording, RoutineInsideAnOpenStepRecordsIntoIt)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVLayer* a = GetLayer(&w, 1);
    w.Manager.BeginStep("Verlauf anwenden", hiGradient);
    // The routine's own caption is dropped: the step keeps the caption and icon given to
    // BeginStep.
    RecordLayerContentUndo(&w, a, "Bild füllen", kUndoColorPixels);
    EXPECT_EQ(w.Manager.OpenStepCount(), 0);
    w.Manager.EndStep();
    ASSERT_EQ(w.Manager.StepCount(), 2);
    EXPECT_EQ(w.Manager.GetStep(1)->Caption, "Verlauf anwenden");
    EXPECT_EQ(w.Manager.GetStep(1)->Icon, hiGradient);
    EXPECT_EQ(w.Manager.GetStep(1)->Item->Facet<TCVUndoRedoBitmapLayerData>()->Count(), 1);
}

// Merges leave their step open until the result layer is known.
TEST(UndoRecording, MergeStepStaysOpenUntilItsEnd)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    // The snapshot is taken before the merge starts, because the layers are removed further down.
    const TLayerDocumentState before = LayerStateOf(w);
    BeginMergeVisibleUndo(&w, "Sichtbare auf eine Ebene reduzieren");
    EXPECT_EQ(w.Manager.OpenStepCount(), 1);
    // Stands in for the merge itself. The old layers must be recorded by now, since clearing the
    // list takes them out of the document.
    context.Document->Layers()->Clear();
    AddBitmapLayer(&context, "Zusammen", 200, 100, pfRGBA, 0xFF010203u, -1, 255, 0, bmBlend, false);
    // The end call comes after the result layer exists, so that redo can bring that layer back.
    EndMergeVisibleUndo(&w);
    EXPECT_EQ(w.Manager.OpenStepCount(), 0);
    const TLayerDocumentState after = LayerStateOf(w);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(LayerStateOf(w), before);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(LayerStateOf(w), after);
}

TEST(UndoRecording, PasteUndoRemovesTheLayerAndGivesTheSelectionBack)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    w.View->Sel.SetMaskSize(20, 10, 5, 5);
    FillMapRect(w.View->Sel.Mask(), 0, 0, 20, 10, 255);
    // Read before the paste, because the new layer becomes the active one and undo has to return
    // to the old index.
    const int32_t before = GetActiveLayerIndex(&w);
    AddBitmapLayer(&context, "Eingefügt", 20, 10, pfRGBA, 0xFF998877u, -1, 255, 0, bmBlend, false);
    // Recorded after the layer is added but before the selection is cleared: undo must find the
    // selection as it was at the time of the paste.
    RecordNewLayerUndo(&w, GetActiveLayer(&context), "Einfügen", hiGeneral, true, before);
    w.View->Sel.Clear();

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(GetLayerCount(&w), 5);
    EXPECT_TRUE(w.View->Sel.HasSelection());
    // The mask of 20 x 10 at (5, 5), with exclusive right and bottom edges.
    EXPECT_EQ(w.View->Sel.Bounds(), (TFGEFloatRect{5, 5, 25, 15}));
    EXPECT_EQ(GetActiveLayerIndex(&w), before);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(GetLayerCount(&w), 6);
    EXPECT_EQ(GetLayer(&w, 5)->Name(), "Eingefügt");
    // Redo must repeat the loss of the selection too, not just add the layer again.
    EXPECT_FALSE(w.View->Sel.HasSelection());
}

// A canvas change keeps every layer's place, but the pixels of the
// background only: the other layers' pixels do not change with the canvas.
TEST(UndoRecording, CanvasSizeUndoKeepsOnlyTheBackgroundsPixels)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    const TLayerDocumentState before = LayerStateOf(w);
    RecordCanvasSizeUndo(&w, "Papierformat", hiGeneral);
    const TCVUndoRedoItem* item = w.Manager.GetStep(1)->Item.get();
    const auto* data = item->Facet<TCVUndoRedoBitmapLayerData>();
    // The background's colour and its relief, recorded empty.
    ASSERT_EQ(data->Count(), 2);
    EXPECT_EQ(data->GetEntry(0)->Key, BitmapLayerDataKey(GetLayer(&w, 0)->Id(), kUndoColorBitmap));
    EXPECT_EQ(data->GetEntry(1)->Key, BitmapLayerDataKey(GetLayer(&w, 0)->Id(), kUndoReliefBitmap));
    EXPECT_EQ(data->GetEntry(1)->State, bdsEmpty);
    // The document has five layers, and the group at index 4 has no pixels or place of its own to
    // restore.
    EXPECT_EQ(item->Facet<TCVUndoRedoBitmapLayerProperties>()->Entries().size(), 4u);

    // Twice the size, the old canvas in the middle.
    context.Document->SetSize(400, 200, 72);
    // Margins of 100 left and right and 50 above and below turn 200 x 100 into 400 x 200.
    GrowLayerBitmap(&context, 0, {100, 50, 100, 50});
    // Starts at 1 because the background has just been grown. The other layers move with the old
    // canvas, which now begins at (100, 50).
    for (int32_t i = 1; i < GetLayerCount(&w); ++i)
        if (TCVLayer* layer = GetLayer(&w, i); layer->Kind() != kLayerKindGroup)
            layer->SetLocation({100, 50, 300, 150});
    // Makes sure that something really changed, or the comparison after the undo would prove
    // nothing.
    ASSERT_NE(LayerStateOf(w), before);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(LayerStateOf(w), before);
    EXPECT_EQ(area.PixelsChanged, 1);
}

TEST(UndoRecording, ActiveLayerPixelsOfANonBitmapLayerLeaveTheStepEmpty)
{
    TFakeDocumentWindow w;
    BuildLayerDocument(w);
    TCVDocumentContext context = UndoLayerContext(&w);
    // Layer 4 is the group, which has no pixels to record.
    SetActiveLayerIndex(&context, 4);
    RecordActiveLayerPixelsUndo(&w, "Löschen");
    // The step is still made, so the command shows up in the history even though no facet holds
    // data.
    ASSERT_EQ(w.Manager.StepCount(), 2);
    const TCVUndoRedoItem* item = w.Manager.GetStep(1)->Item.get();
    for (int32_t kind = 0; kind < kUndoFacetCount; ++kind)
        EXPECT_FALSE(item->Facet(TCVUndoFacetKind(kind))->HasData()) << kind;
}

TEST(UndoRecording, TextEditIsKeptOutsideTheHistoryUntilItEnds)
{
    // Both endings start from the same edit on a new window.
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "finished");
        TFakeDocumentWindow w;
        TCVDocumentContext context = UndoLayerContext(&w);
        AddTextLayer(&context, "Text", -1, 255, 0, bmBlend, false);
        auto* text = static_cast<TCVTextLayer*>(GetLayer(&w, 0));
        text->SetLines({"alt"});
        text->SetFontSize(12);

        BeginTextEditUndo(&w, text, "Textebene bearbeiten");
        text->SetLines({"neu"});
        // A second start during a running edit is ignored. The first caption stays, and so does
        // the first saved state: otherwise undo would bring back "neu" instead of "alt".
        BeginTextEditUndo(&w, text, "zweiter Anfang");
        text->SetFontSize(30);
        EXPECT_EQ(w.Manager.StepCount(), 1) << "no step while the edit runs";
        ASSERT_NE(PendingTextEditUndo(), nullptr);
        EXPECT_EQ(PendingTextEditUndo()->Caption, "Textebene bearbeiten");
        // Cancelling puts the layer back and adds no step; finishing turns the pending record into
        // a single step.
        EndTextEditUndo(&w, cancelled);
        EXPECT_EQ(PendingTextEditUndo(), nullptr);

        if (cancelled) {
            EXPECT_EQ(w.Manager.StepCount(), 1);
            // Text and font size were changed at different moments of the edit, and both must
            // return.
            EXPECT_EQ(text->Lines(), QStringList{"alt"});
            EXPECT_EQ(text->FontSize(), 12);
            continue;
        }
        ASSERT_EQ(w.Manager.StepCount(), 2);
        EXPECT_EQ(w.Manager.GetStep(1)->Icon, hiText);
        EXPECT_EQ(w.Manager.GetStep(1)->Caption, "Textebene bearbeiten");
        EXPECT_EQ(text->Lines(), QStringList{"neu"});
        TCVChangedArea area;
        ASSERT_TRUE(w.Manager.Undo(area));
        EXPECT_EQ(text->Lines(), QStringList{"alt"});
        EXPECT_EQ(text->FontSize(), 12);
        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_EQ(text->Lines(), QStringList{"neu"});
        // One redo brings back both changes, including the size set after the second start.
        EXPECT_EQ(text->FontSize(), 30);
    }
}

TEST(UndoRecording, RasterisedTextLayerBecomesTextAgainOnUndo)
{
    TFakeDocumentWindow w;
    TCVDocumentContext context = UndoLayerContext(&w);
    AddTextLayer(&context, "Text", -1, 255, 0, bmBlend, false);
    auto* text = static_cast<TCVTextLayer*>(GetLayer(&w, 0));
    text->SetLines({"Zeile"});
    // Must come before rasterising, which drops the text data that undo needs.
    RecordRasterizeTextUndo(&w, text, "Textebene rastern");
    RasterizeTextLayer(&context, 0);
    // The layer object stays the same and only changes its kind, so the pointer `text` remains
    // valid through rasterising, undo and redo.
    ASSERT_EQ(text->Kind(), kLayerKindBitmap);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(text->Kind(), kLayerKindText);
    EXPECT_TRUE(text->HasTextData());
    EXPECT_EQ(text->Lines(), QStringList{"Zeile"});
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(text->Kind(), kLayerKindBitmap);
    // Redo has to drop the text data again, not just switch the kind.
    EXPECT_FALSE(text->HasTextData());
}
