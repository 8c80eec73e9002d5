#include "FakeDocumentWindow.h"

#include "history/UndoRedoFGESelectionSnapshot.h"
#include "history/UndoRedoManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace history_test;

namespace {

// An item whose end the test can see.
class TTrackedItem : public TCVUndoRedoItem {
public:
    explicit TTrackedItem(std::vector<int>* freed, int tag) : FFreed(freed), FTag(tag) {}
    ~TTrackedItem() override { FFreed->push_back(FTag); }

private:
    std::vector<int>* FFreed;
    int FTag;
};

void TrackedStep(TCVUndoRedoManager& m, std::vector<int>& freed, int tag)
{
    EXPECT_EQ(m.BeginStepWithItem(QString::number(tag), hiBrush, std::make_unique<TTrackedItem>(&freed, tag)),
              nullptr);
    m.EndStep();
}

std::vector<QString> Captions(const TCVUndoRedoManager& m)
{
    std::vector<QString> captions;
    for (int32_t i = 0; i < m.StepCount(); ++i)
        captions.push_back(m.GetStep(i)->Caption);
    return captions;
}

// Steps 1..5: paper, guide, image size, guide moved, paper again.
std::vector<TDocumentState> RunScript(TFakeDocumentWindow& w)
{
    std::vector<TDocumentState> states{StateOf(w)};
    SetPaperCommand(w, {10, 20, 30});
    states.push_back(StateOf(w));
    AddGuideCommand(w, 40, kGuideHorizontal);
    states.push_back(StateOf(w));
    ImageSizeCommand(w, 300, 150, 144);
    states.push_back(StateOf(w));
    MoveGuideCommand(w, 0, 90);
    states.push_back(StateOf(w));
    SetPaperCommand(w, {1, 2, 3});
    states.push_back(StateOf(w));
    return states;
}

}  // namespace

TEST(UndoRedoManager, ScriptedHistoryMovesMatchTheStatesTheStepsLeft)
{
    TFakeDocumentWindow w;
    const std::vector<TDocumentState> states = RunScript(w);
    ASSERT_EQ(w.Manager.StepCount(), 6);
    ASSERT_EQ(w.Manager.CurrentIndex(), 5);

    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.GoToStep(2, area));
    EXPECT_EQ(StateOf(w), states[2]);
    // Steps 5..3 were applied: the size change reports the old document with
    // pixels changed, the guide move the whole document.
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 300, 150}));
    EXPECT_EQ(area.PixelsChanged, 1);

    // Forward: the newest state comes back first, then step 5 is stepped back.
    ASSERT_TRUE(w.Manager.GoToStep(4, area));
    EXPECT_EQ(StateOf(w), states[4]);
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 300, 150}));
    EXPECT_EQ(area.PixelsChanged, 1);

    // Any sequence of jumps, in both directions, lands on the recorded states.
    for (int32_t target : {0, 5, 1, 3, 0, 2, 5, 4, 1, 0, 3, 5}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(w.Manager.GoToStep(target, area));
        EXPECT_EQ(w.Manager.CurrentIndex(), target);
        EXPECT_EQ(StateOf(w), states[target]);
    }
    EXPECT_EQ(w.GuideWritesOutsideBracket, 0);
    EXPECT_EQ(w.View->UpdateDepth, 0);
}

TEST(UndoRedoManager, ForwardMoveReportsEverythingChangedSinceTheNewestState)
{
    TFakeDocumentWindow w(20, 100, 50);
    ImageSizeCommand(w, 400, 30, 72);   // step 1
    SetPaperCommand(w, {9, 9, 9});      // step 2: reports nothing
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.GoToStep(1, area));
    EXPECT_TRUE(IsEmptyUndoRect(area.Rect));
    ASSERT_TRUE(w.Manager.GoToStep(0, area));
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 100, 50}));
    // Back at step 2: the rectangle is what the moves back changed since the
    // document left its newest state; the size comes back from the
    // latest-state item (the view lays itself out for it).
    ASSERT_TRUE(w.Manager.GoToStep(2, area));
    EXPECT_EQ(area.Rect, (TFGERect{0, 0, 100, 50}));
    EXPECT_EQ(area.PixelsChanged, 1);
    EXPECT_EQ(w.Doc().Width(), 400);
    EXPECT_EQ(w.Doc().Height(), 30);

    // A new step makes a new newest state: the next move back starts a new
    // changed rectangle.
    ImageSizeCommand(w, 10, 10, 72);  // step 3
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(w.Manager.ChangedRect(), (TFGERect{0, 0, 400, 30}));
}

TEST(UndoRedoManager, EndsAndClampedTargetsAnswerFalseAndChangeNothing)
{
    TFakeDocumentWindow w;
    const std::vector<TDocumentState> states = RunScript(w);
    TCVChangedArea area{{1, 1, 2, 2}, 1};
    EXPECT_FALSE(w.Manager.Redo(area));
    EXPECT_FALSE(w.Manager.GoToStep(5, area));
    EXPECT_FALSE(w.Manager.GoToStep(99, area));  // clamped to 5, the current step
    EXPECT_EQ(w.Manager.CurrentIndex(), 5);
    EXPECT_EQ(StateOf(w), states[5]);

    ASSERT_TRUE(w.Manager.GoToStep(-7, area));  // clamped to 0
    EXPECT_EQ(w.Manager.CurrentIndex(), 0);
    EXPECT_EQ(StateOf(w), states[0]);
    EXPECT_FALSE(w.Manager.Undo(area));
    EXPECT_FALSE(w.Manager.GoToStep(-1, area));
    EXPECT_EQ(StateOf(w), states[0]);

    ASSERT_TRUE(w.Manager.GoToStep(99, area));
    EXPECT_EQ(w.Manager.CurrentIndex(), 5);
    EXPECT_EQ(StateOf(w), states[5]);

    for (int32_t i = 4; i >= 0; --i) {
        ASSERT_TRUE(w.Manager.Undo(area));
        EXPECT_EQ(StateOf(w), states[i]);
    }
    for (int32_t i = 1; i <= 5; ++i) {
        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_EQ(StateOf(w), states[i]);
    }
    EXPECT_EQ(w.Manager.GetStep(6), nullptr);
    EXPECT_EQ(w.Manager.GetStep(-1), nullptr);
}

TEST(UndoRedoManager, CapacityOneReplacesTheOnlyStep)
{
    std::vector<int> freed;  // outlives the window, whose history frees items
    TFakeDocumentWindow w(1);
    TrackedStep(w.Manager, freed, 1);
    TrackedStep(w.Manager, freed, 2);
    EXPECT_EQ(w.Manager.StepCount(), 1);
    EXPECT_EQ(w.Manager.CurrentIndex(), 0);
    EXPECT_EQ(Captions(w.Manager), std::vector<QString>{"2"});
    EXPECT_EQ(freed, std::vector<int>{1});
    TCVChangedArea area;
    EXPECT_FALSE(w.Manager.Undo(area));
    EXPECT_FALSE(w.Manager.Redo(area));
}

TEST(UndoRedoManager, FullHistoryDropsItsOldestStep)
{
    std::vector<int> freed;
    TFakeDocumentWindow w(3);
    SetPaperCommand(w, {1, 1, 1});
    SetPaperCommand(w, {2, 2, 2});
    TrackedStep(w.Manager, freed, 3);
    EXPECT_EQ(Captions(w.Manager), (std::vector<QString>{"Papierfarbe", "Papierfarbe", "3"}));
    EXPECT_TRUE(freed.empty());
    TrackedStep(w.Manager, freed, 4);
    EXPECT_EQ(Captions(w.Manager), (std::vector<QString>{"Papierfarbe", "3", "4"}));
    EXPECT_EQ(w.Manager.CurrentIndex(), 2);
    TrackedStep(w.Manager, freed, 5);
    EXPECT_EQ(Captions(w.Manager), (std::vector<QString>{"3", "4", "5"}));
    EXPECT_TRUE(freed.empty());  // the dropped steps were the paper steps

    TrackedStep(w.Manager, freed, 6);
    EXPECT_EQ(freed, std::vector<int>{3});

    // The base step's own data is never applied: going to step 0 applies
    // steps 2 and 1 only.
    TFakeDocumentWindow v(2);
    SetPaperCommand(v, {1, 1, 1});
    SetPaperCommand(v, {2, 2, 2});
    SetPaperCommand(v, {3, 3, 3});
    TCVChangedArea area;
    ASSERT_TRUE(v.Manager.GoToStep(0, area));
    EXPECT_EQ(v.Paper, (TCVPaperColor{2, 2, 2}));
    EXPECT_FALSE(v.Manager.Undo(area));
}

TEST(UndoRedoManager, NewStepDropsTheStepsAfterTheCurrentOne)
{
    std::vector<int> freed;
    TFakeDocumentWindow w;
    for (int tag = 1; tag <= 4; ++tag)
        TrackedStep(w.Manager, freed, tag);
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.GoToStep(1, area));
    ASSERT_TRUE(w.Manager.LatestState()->Facet<TCVUndoRedoImageSnapshot>()->HasData());

    TrackedStep(w.Manager, freed, 9);
    EXPECT_EQ(freed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Captions(w.Manager), (std::vector<QString>{"Neu", "1", "9"}));
    EXPECT_EQ(w.Manager.CurrentIndex(), 2);
    EXPECT_FALSE(w.Manager.Redo(area));
    // The newest state changed: what the latest-state item held is gone.
    EXPECT_FALSE(w.Manager.LatestState()->Facet<TCVUndoRedoImageSnapshot>()->HasData());
}

TEST(UndoRedoManager, StepsWithoutDataArePassedOverAndClearHistoryKeepsOneStep)
{
    TFakeDocumentWindow w;
    SetPaperCommand(w, {1, 1, 1});
    w.Manager.BeginStepWithItem("Leer", hiText, nullptr);  // a step without an item
    EXPECT_EQ(w.Manager.CurrentItem(), nullptr);
    w.Manager.EndStep();
    SetPaperCommand(w, {2, 2, 2});
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.GoToStep(0, area));
    EXPECT_EQ(w.Paper, TCVPaperColor{});
    ASSERT_TRUE(w.Manager.GoToStep(3, area));
    EXPECT_EQ(w.Paper, (TCVPaperColor{2, 2, 2}));
    ASSERT_TRUE(w.Manager.GoToStep(2, area));
    EXPECT_EQ(w.Paper, (TCVPaperColor{1, 1, 1}));

    const TDocumentState before = StateOf(w);
    w.Manager.ClearHistory();
    EXPECT_EQ(StateOf(w), before);
    ASSERT_EQ(w.Manager.StepCount(), 1);
    EXPECT_EQ(w.Manager.CurrentIndex(), 0);
    EXPECT_EQ(w.Manager.GetStep(0)->Caption, "Leer");
    EXPECT_EQ(w.Manager.GetStep(0)->Icon, hiText);
    EXPECT_EQ(w.Manager.GetStep(0)->Item, nullptr);
    EXPECT_FALSE(w.Manager.Undo(area));
    EXPECT_FALSE(w.Manager.Redo(area));
}

TEST(UndoRedoManager, OneStepIsOpenAtATime)
{
    std::vector<int> freed;
    TFakeDocumentWindow w;
    w.Manager.BeginStep("Außen", hiMove);
    TCVUndoRedoItem* outer = w.Manager.CurrentItem();
    ASSERT_NE(outer, nullptr);
    w.Manager.BeginStep("Innen", hiBrush);
    EXPECT_EQ(w.Manager.CurrentItem(), outer);
    EXPECT_EQ(w.Manager.OpenStepCount(), 1);
    auto refused = w.Manager.BeginStepWithItem("Text", hiText, std::make_unique<TTrackedItem>(&freed, 1));
    EXPECT_NE(refused, nullptr);  // the item stays the caller's
    EXPECT_EQ(w.Manager.StepCount(), 2);
    EXPECT_EQ(w.Manager.GetStep(1)->Caption, "Außen");
    EXPECT_EQ(w.Manager.GetStep(1)->Icon, hiMove);

    w.Manager.EndStep();
    EXPECT_EQ(w.Manager.OpenStepCount(), 0);
    EXPECT_EQ(w.Manager.CurrentItem(), nullptr);
    w.Manager.EndStep();
    EXPECT_EQ(w.Manager.OpenStepCount(), 0);
    w.Manager.BeginStep("Danach", hiGeneral);
    EXPECT_EQ(w.Manager.StepCount(), 3);
    w.Manager.EndStep();
}

TEST(UndoRedoManager, CapacityComesFromTheOptionClampedToItsRange)
{
    EXPECT_EQ(UndoHistoryCountOption(), 20);  // no options loaded
    TCVUndoRedoManager fromOption(nullptr);
    EXPECT_EQ(fromOption.Capacity(), 20);
    EXPECT_EQ(fromOption.StepCount(), 0);
    EXPECT_EQ(fromOption.CurrentIndex(), -1);

    const struct {
        int32_t asked, capacity;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {100, 100}, {101, 100}, {37, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        TCVUndoRedoManager m(nullptr, c.asked);
        EXPECT_EQ(m.Capacity(), c.capacity);
        for (int i = 0; i < 120; ++i) {
            m.BeginStep(QString::number(i), hiGeneral);
            m.EndStep();
        }
        EXPECT_EQ(m.StepCount(), c.capacity);
        EXPECT_EQ(m.CurrentIndex(), c.capacity - 1);
        EXPECT_EQ(m.GetStep(c.capacity - 1)->Caption, "119");
    }
}

TEST(UndoRedoManager, FirstMoveBackFillsTheLatestStateSnapshots)
{
    TFakeDocumentWindow w(20, 64, 32, 300);
    w.View->Sel.SetMaskSize(8, 8, 2, 3);
    SetPaperCommand(w, {5, 5, 5});
    TCVUndoRedoItem* latest = w.Manager.LatestState();
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    auto* image = latest->Facet<TCVUndoRedoImageSnapshot>();
    auto* selection = latest->Facet<TCVUndoRedoFGESelectionSnapshot>();
    ASSERT_TRUE(image->HasData());
    EXPECT_EQ(image->Mode(), kUndoModeRestoreNewest);
    EXPECT_EQ(image->Width(), 64);
    EXPECT_EQ(image->Height(), 32);
    EXPECT_EQ(image->Resolution(), 300);
    ASSERT_TRUE(selection->HasData());
    EXPECT_EQ(selection->Mode(), kUndoModeRestoreNewest);
    ASSERT_TRUE(w.View->Sel.HasSelection());
    EXPECT_FALSE(selection->NoSelection());

    // Restoring the newest state keeps the latest-state item: back and forth
    // works any number of times.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_EQ(w.Paper, (TCVPaperColor{5, 5, 5}));
        ASSERT_TRUE(w.Manager.Undo(area));
        EXPECT_EQ(w.Paper, TCVPaperColor{});
    }
}

TEST(UndoRedoManager, ClosingWindowPassesOverTheViewWork)
{
    TFakeDocumentWindow w;
    AddGuideCommand(w, 12, kGuideVertical);
    SetPaperCommand(w, {4, 4, 4});
    w.Closing = true;
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.GoToStep(0, area));
    EXPECT_EQ(w.Guides.size(), 1u);          // guide write-backs need the view
    EXPECT_EQ(w.Paper, TCVPaperColor{});      // window properties do not
    EXPECT_TRUE(IsEmptyUndoRect(area.Rect));
}

// The modified state follows the history relative to the saved step: a move
// away marks the window modified, a move back to it clears it, whatever the
// steps' own facets write back.
TEST(UndoRedoManager, TheModifiedStateFollowsTheHistoryRelativeToTheSavedStep)
{
    TFakeDocumentWindow w;
    RunScript(w);  // steps 0..5, the window marked modified
    ASSERT_NE(w.Flags, 0);
    // Saved at step 5.
    w.Flags = 0;
    w.Manager.MarkSaved();
    TCVChangedArea area;

    struct TMove
    {
        int32_t Target;
        bool Modified;
    };
    const TMove moves[] = {{4, true}, {5, false}, {2, true}, {0, true}, {5, false}, {3, true}, {5, false}};
    for (const TMove& move : moves) {
        ASSERT_TRUE(w.Manager.GoToStep(move.Target, area)) << move.Target;
        EXPECT_EQ(w.Flags != 0, move.Modified) << move.Target;
    }

    // Saved at step 3 after undoing two steps: redo away and undo back.
    ASSERT_TRUE(w.Manager.GoToStep(3, area));
    w.Flags = 0;
    w.Manager.MarkSaved();
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_NE(w.Flags, 0);
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(w.Flags, 0);

    // A new step from step 2 drops step 3: the saved state is gone for good.
    ASSERT_TRUE(w.Manager.Undo(area));
    SetPaperCommand(w, {5, 5, 5});
    for (int32_t target : {0, 1, 2, 3}) {
        w.Manager.GoToStep(target, area);
        EXPECT_NE(w.Flags, 0) << target;
    }
}

TEST(UndoRedoManager, ChangesWithoutAStepAndATrimmedHistoryKeepTheSavedStepHonest)
{
    TCVChangedArea area;
    {
        // A change marked at the saved step that no step followed: moving
        // away and back cannot reach the saved state any more.
        TFakeDocumentWindow w;
        SetPaperCommand(w, {1, 1, 1});
        w.Flags = 0;
        w.Manager.MarkSaved();
        w.Flags = 1;
        w.Manager.NoteModified();
        ASSERT_TRUE(w.Manager.Undo(area));
        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_NE(w.Flags, 0);
    }
    {
        // Marked first, recorded right after (a tool's stroke): the step
        // carries the change, so undoing it is the saved state again.
        TFakeDocumentWindow w;
        w.Manager.MarkSaved();
        w.Flags = 3;
        w.Manager.NoteModified();
        SetPaperCommand(w, {1, 1, 1});
        ASSERT_TRUE(w.Manager.Undo(area));
        EXPECT_EQ(w.Flags, 0);
    }
    {
        // A settings change that never makes a step.
        TFakeDocumentWindow w;
        SetPaperCommand(w, {1, 1, 1});
        w.Manager.MarkSaved();
        w.Manager.NoteChangeWithoutStep();
        ASSERT_TRUE(w.Manager.Undo(area));
        ASSERT_TRUE(w.Manager.Redo(area));
        EXPECT_NE(w.Flags, 0);
    }
    {
        // The saved step survives the oldest steps dropping out and the
        // history being cleared down to it.
        TFakeDocumentWindow w(3);
        SetPaperCommand(w, {1, 1, 1});
        w.Manager.MarkSaved();
        SetPaperCommand(w, {2, 2, 2});
        SetPaperCommand(w, {3, 3, 3});
        ASSERT_EQ(w.Manager.StepCount(), 3);
        ASSERT_TRUE(w.Manager.GoToStep(0, area));
        EXPECT_EQ(w.Flags, 0);
        w.Manager.ClearHistory();
        EXPECT_TRUE(w.Manager.IsAtSavedStep());
    }
}
