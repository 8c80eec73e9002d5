/*
 * Drives a selection palette frame over a fake document window and checks what a command leaves
 * behind: the selection, the undo steps, the recorded task events and the change flags.
 * TSelectionFixture replaces the global service tables with lambdas that write into its own
 * members, so what the frame reports ends up in Tasks, Skipped and Asked. Commands that may open a
 * message run inside Messages, which closes the form and hands back its text. Tests that need
 * further dialogs set more hooks after building the fixture, and two of them use a second window
 * to move selections between documents. As the hooks are global, two fixtures must not be alive at
 * the same time.
 */
#include "palettes/SelectionPaletteFrameUnit.h"

#include "history/FakeDocumentWindow.h"
#include "support/ModalDriver.h"

#include "CVControls/CVSelectionSelector.h"
#include "dialogs/SelectionDialogsLib.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/StoredSelectionLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "palettes/LayerPaletteFrameUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document window with its context, attached to a selection palette, with
// a layer palette beside it (the selection-task replay needs both).
struct TSelectionFixture {
    // The order matters: the context is wired first, then the hooks that return it, and the frame
    // is made and attached last, when the ActiveDocument service it may ask is already in place.
    explicit TSelectionFixture(int32_t width = 64, int32_t height = 48) : Window(50, width, height)
    {
        InitBlendRoutines();
        Context.Document = &Window.Doc();
        Context.Selection = &Window.View->Sel;
        // Maps an index to the mask of that saved selection. An index without an item gives
        // nullptr instead of a dereferenced null item.
        Context.SavedSelectionMask = [this](int32_t i) -> TFGEBitmap* {
            TCVSelectionHolderItem* item = Window.Holder.GetItem(i);
            return item != nullptr ? item->Mask.get() : nullptr;
        };
        ActiveDocumentContextHook = [this] { return &Context; };
        // The whole table is kept for the destructor and then emptied, so a hook that a test does
        // not set is unset here, whatever an earlier test left in it.
        SavedServices = SelectionPaletteServices;
        SelectionPaletteServices = {};
        SelectionPaletteServices.ActiveDocument = [this] { return TSelectionPaletteDocument{&Window, &Context}; };
        // Events are copied into Tasks in the order they arrive, so tests can compare both their
        // number and their sequence.
        SelectionPaletteServices.RecordSelectionTaskEvent = [this](const TCVSelectionTaskEventData& e) {
            Tasks.push_back(e);
        };
        SelectionPaletteServices.ReportSkippedReplay = [this](const QString& text) { Skipped << text; };
        // Bits are only ever added, so the flags of several commands in one fixture run together.
        // A test that wants the bits of one command needs a fresh fixture.
        SelectionPaletteServices.MarkModified = [](TCVDocumentWindowAccess* window, uint8_t bits) {
            window->SetChangeFlags(window->ChangeFlags() | bits);
        };
        SelectionPaletteServices.PlayingEvents = [this] { return Playing; };
        SelectionPaletteServices.AskDeleteSelection = [this](const QString& name) {
            Asked << name;
            return Answer;
        };
        // Every amount question is answered with Amount and confirmed, whichever kind is asked.
        // Tests set Amount beforehand to choose the value.
        SelectionPaletteServices.AmountDialog = [this](TSelectionAmountKind, int32_t& amount) {
            amount = Amount;
            return true;
        };
        SavedLayerServices = LayerPaletteServices;
        LayerPaletteServices = {};
        // Made for every test because ReplaySelectionTask does nothing while LayerPaletteFrame is
        // null; a replay test would otherwise see no effect at all.
        LayerFrame = std::make_unique<TLayerPaletteFrame>();
        LayerPaletteFrame = LayerFrame.get();
        Frame = std::make_unique<TSelectionPaletteFrame>();
        SelectionPaletteFrame = Frame.get();
        Frame->AttachActiveDocument();
    }
    ~TSelectionFixture()
    {
        // The frames are destroyed by hand because members would only go after this body has run,
        // when the services have already been put back. This way they still find the fixture's
        // hooks, window and context.
        Frame.reset();
        LayerFrame.reset();
        LayerPaletteFrame = nullptr;
        SelectionPaletteServices = SavedServices;
        LayerPaletteServices = SavedLayerServices;
        ActiveDocumentContextHook = nullptr;
    }

    TFGESelection& Sel() { return Window.View->Sel; }
    // A rectangle of the selection with one coverage byte.
    void Select(const TFGERect& r, uint8_t coverage = 255) { SetSelectionRect(&Context, r, coverage); }
    // The rectangle starts out empty and the result of the call is ignored, so without a selection
    // this returns TFGERect{}, which tests compare against.
    TFGERect Bounds()
    {
        TFGERect r;
        GetSelectionBounds(&Context, r);
        return r;
    }
    // A new window already counts one step, so 1 means that nothing was recorded and 2 means one
    // command was.
    int32_t Steps() { return Window.Manager.StepCount(); }
    QString LastCaption()
    {
        // Reads the step the history currently stands on. A missing step gives an empty caption,
        // which fails a comparison rather than crashing.
        const TCVHistoryItem* step = Window.Manager.GetStep(Window.Manager.CurrentIndex());
        return step != nullptr ? step->Caption : QString();
    }
    void Undo()
    {
        // Undo reports the changed area through this argument; the tests look at the document
        // instead and drop it.
        TCVChangedArea area;
        Window.Manager.Undo(area);
    }

    TFakeDocumentWindow Window;
    TCVDocumentContext Context;
    TSelectionPaletteServices SavedServices;
    TLayerPaletteServices SavedLayerServices;
    std::unique_ptr<TLayerPaletteFrame> LayerFrame;
    std::unique_ptr<TSelectionPaletteFrame> Frame;
    std::vector<TCVSelectionTaskEventData> Tasks;
    QStringList Skipped;
    QStringList Asked;
    // The defaults let a command run through: no playback, a deletion is confirmed, and amounts
    // are 2. Tests change them before the command, since the hooks read them at call time.
    bool Playing = false;
    bool Answer = true;
    int32_t Amount = 2;
};

// The text of every message form that opens while show runs (each closed
// with Enter, its do-not-show-again box ticked when there is one).
template<class Show>
QStringList Messages(Show show)
{
    QStringList texts;
    // Only message forms add a text. Another kind of modal is still closed by the Return key
    // below, but leaves no entry in the list.
    const auto act = [&texts](QWidget* modal) {
        if (auto* form = qobject_cast<TCVMessageForm*>(modal)) {
            texts << form->MessageLabel()->text();
            // Ticking the box is what turns HideNoneSelectedWarning on in the coverage test, so
            // the option's new value there comes from this line.
            if (form->DoNotShowAgainBox() != nullptr)
                form->DoNotShowAgainBox()->setChecked(true);
        }
        SendKey(modal, Qt::Key_Return);
    };
    // The handler is passed twice so that a second message in a row is closed and listed too; a
    // test that expects a size of 1 then notices it.
    DriveModals({act, act}, [&] {
        show();
        return 0;
    });
    return texts;
}

} // namespace

// What the check does for each coverage, with and without playback and the
// option that hides the first warning.
TEST(SelectionPaletteFrame, CoverageDecidesTheWarning)
{
    // Coverage, Playing and Hidden are the input of a row; Kept, Message and StoresHidden are what
    // must hold after ValidateSelection.
    struct TCase {
        const char* What;
        uint8_t Coverage;
        bool Playing;
        bool Hidden;
        // Whether a selection still exists after the check. It is lost at coverage 0 only, with or
        // without a warning.
        bool Kept;
        const char* Message; // part of the warning; nullptr: none
        // The option's value after the check, not before. In the first row it goes from false to
        // true because Messages ticks the box; in the hidden rows it was true from the start.
        bool StoresHidden;
    };
    // The limit lies between 127, which still warns, and 128, which does not. Hiding the first
    // warning does not silence the 50% one, while playback silences both. Coverage 0 drops the
    // selection even when nothing is shown.
    const TCase cases[] = {
        {"nothing selected", 0, false, false, false, "keine Pixel gewählt", true},
        {"nothing selected, warning hidden", 0, false, true, false, nullptr, true},
        {"nothing selected while playing", 0, true, false, false, nullptr, false},
        {"below half", 100, false, false, true, "50%", false},
        {"below half, first warning hidden", 127, false, true, true, "50%", true},
        {"below half while playing", 100, true, false, true, nullptr, false},
        {"half selected", 128, false, false, true, nullptr, false},
    };
    for (const TCase& c : cases) {
        // New preferences for each row, because a ticked box writes into them and would hide the
        // warning in the rows that follow.
        TCVPreferencesManager preferences;
        PreferencesManager = &preferences;
        preferences.GetPreferences()->HideNoneSelectedWarning = c.Hidden;
        TSelectionFixture f;
        f.Playing = c.Playing;
        f.Select({4, 4, 20, 20}, c.Coverage);
        ASSERT_TRUE(HasSelection(&f.Context)) << c.What << ": a mask of zeros still counts as a selection";
        // The check runs directly on the mask made above, so no command, undo step or event takes
        // part in the result.
        const QStringList shown = Messages([&] { f.Frame->ValidateSelection(); });
        EXPECT_EQ(HasSelection(&f.Context), c.Kept) << c.What;
        if (c.Message == nullptr) {
            EXPECT_TRUE(shown.isEmpty()) << c.What << ": " << shown.join('|').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << c.What;
            EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.Message))) << c.What << ": " << shown[0].toStdString();
        }
        EXPECT_EQ(preferences.GetPreferences()->HideNoneSelectedWarning, c.StoresHidden) << c.What;
        // The lock count must be back at 0 on each path, including those that show a message or
        // drop the selection.
        EXPECT_EQ(f.Frame->Lock(), 0) << c.What;
        PreferencesManager = nullptr;
    }
}

TEST(SelectionPaletteFrame, InvertingAFullSelectionRemovesItAndWarns)
{
    TSelectionFixture f;
    // The rectangle covers the whole 64 x 48 document, so its inverse has no selected pixel left.
    f.Select({0, 0, 64, 48});
    const int32_t steps = f.Steps();
    const QStringList shown = Messages([&] { f.Frame->InvertSelection(); });
    EXPECT_FALSE(HasSelection(&f.Context));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("keine Pixel gewählt")));
    // Dropping the emptied selection belongs to the same step: one command adds one step,
    // captioned as the inversion and not as a deselection.
    EXPECT_EQ(f.Steps(), steps + 1);
    EXPECT_EQ(f.LastCaption(), QStringLiteral("Auswahl umkehren"));
    f.Undo();
    EXPECT_EQ(f.Bounds(), (TFGERect{0, 0, 64, 48})) << "recorded before the change";
}

TEST(SelectionPaletteFrame, FeatheringBelowHalfCoverageWarnsAndKeepsTheSelection)
{
    TSelectionFixture f;
    // A single pixel. Feathered by 6, its coverage spreads so thin that no pixel reaches half, yet
    // the mask does not become empty.
    f.Select({30, 20, 31, 21});
    f.Amount = 6;
    const QStringList shown = Messages([&] { f.Frame->FeatherSelection(); });
    ASSERT_TRUE(HasSelection(&f.Context));
    // The value that goes with the 50% warning: something is selected, but below half. The
    // selection therefore has to survive.
    EXPECT_EQ(GetSelectionCoverage(&f.Context), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("50%")));
    ASSERT_EQ(f.Tasks.size(), 1u);
    // The amount travels in the last field; the middle one is unused by this task and recorded as
    // 0.
    EXPECT_EQ(f.Tasks[0], (TCVSelectionTaskEventData{stFeatherSelection, 0, 6}));
}

// Each command: its undo caption, the event it records, the bits it marks
// and what is selected afterwards.
TEST(SelectionPaletteFrame, CommandsRecordTheirStepEventAndResult)
{
    // Selected sets up the state before the command; the fields from Caption on are compared
    // afterwards.
    struct TCase {
        const char* What;
        bool Selected; // a selection {8, 8, 24, 24} before
        void (TSelectionPaletteFrame::*Command)();
        const char* Caption;
        // The task number followed by its two arguments. Of the commands listed, only expand and
        // contract fill one in, the amount 2 that the fixture's dialog returns.
        TCVSelectionTaskEventData Event;
        // 0 where only the current selection changes, 3 where the list of saved selections gains
        // or loses an entry.
        uint8_t Flags;
        TFGERect After;
        int32_t SavedAfter; // the document holds one saved selection before
    };
    const TFGERect none{};
    // Right and bottom edges are exclusive, so {0, 0, 64, 48} is the full document. Inverting {8,
    // 8, 24, 24} leaves a hole inside, hence the full bounds. The amount 2 moves each edge by one
    // pixel: 8 to 7 and 24 to 25 when expanding, 8 to 9 and 24 to 23 when contracting. The new
    // command adds a saved entry but selects nothing.
    const TCase cases[] = {
        {"select all", false, &TSelectionPaletteFrame::SelectAll, "Alles auswählen", {2, 0, 0}, 0, {0, 0, 64, 48}, 1},
        {"deselect", true, &TSelectionPaletteFrame::Deselect, "Auswahl aufheben", {5, 0, 0}, 0, none, 1},
        {"invert", true, &TSelectionPaletteFrame::InvertSelection, "Auswahl umkehren", {6, 0, 0}, 0, {0, 0, 64, 48}, 1},
        {"grow", true, &TSelectionPaletteFrame::GrowSelection, "Auswahl vergrößern", {9, 0, 0}, 0, {0, 0, 64, 48}, 1},
        {"expand", true, &TSelectionPaletteFrame::ExpandSelection, "Auswahl erweitern", {11, 0, 2}, 0, {7, 7, 25, 25}, 1},
        {"contract", true, &TSelectionPaletteFrame::ContractSelection, "Auswahl verkleinern", {12, 0, 2}, 0,
         {9, 9, 23, 23}, 1},
        {"store", true, &TSelectionPaletteFrame::SaveSelectionBtnClick, "Auswahl speichern", {1, 0, 0}, 3,
         {8, 8, 24, 24}, 2},
        {"new", false, &TSelectionPaletteFrame::NewSelectionBtnClick, "Neue Auswahl", {8, 0, 0}, 3, none, 2},
        {"load", false, &TSelectionPaletteFrame::LoadSelectionBtnClick, "Auswahl laden", {7, 0, 0}, 0, {2, 3, 6, 9}, 1},
        {"delete", false, &TSelectionPaletteFrame::DeleteSelectionBtnClick, "Auswahl löschen", {4, 0, 0}, 3, none, 0},
    };
    for (const TCase& c : cases) {
        TSelectionFixture f;
        // One saved selection: {2, 3, 6, 9} fully selected.
        f.Select({2, 3, 6, 9});
        // Called directly instead of through the palette, so the setup records no event and sets
        // no flag; the checks below then see the command alone.
        SaveSelectionAs(&f.Window, QStringLiteral("S"));
        Deselect(&f.Context);
        if (c.Selected)
            f.Select({8, 8, 24, 24});
        // The selection was changed without the frame's help, so it is told before the command
        // runs.
        f.Frame->DocumentChanged(24);
        const int32_t steps = f.Steps();
        (f.Frame.get()->*c.Command)();
        EXPECT_EQ(f.Steps(), steps + 1) << c.What;
        EXPECT_EQ(f.LastCaption(), QString::fromUtf8(c.Caption)) << c.What;
        ASSERT_EQ(f.Tasks.size(), 1u) << c.What;
        EXPECT_EQ(f.Tasks[0], c.Event) << c.What;
        EXPECT_EQ(f.Window.Flags, c.Flags) << c.What;
        EXPECT_EQ(f.Bounds(), c.After) << c.What;
        EXPECT_EQ(f.Window.Holder.Count(), c.SavedAfter) << c.What;
        EXPECT_EQ(f.Frame->Lock(), 0) << c.What;
    }
}

TEST(SelectionPaletteFrame, GuardsLeaveTheDocumentAlone)
{
    TSelectionFixture f;
    // Without a selection nothing that needs one runs; without saved
    // selections nothing that needs one runs either.
    for (auto command : {&TSelectionPaletteFrame::Deselect, &TSelectionPaletteFrame::InvertSelection,
                         &TSelectionPaletteFrame::GrowSelection, &TSelectionPaletteFrame::FeatherSelection,
                         &TSelectionPaletteFrame::SaveSelectionBtnClick, &TSelectionPaletteFrame::LoadSelectionBtnClick,
                         &TSelectionPaletteFrame::DeleteSelectionBtnClick,
                         &TSelectionPaletteFrame::MenuSelectionPropertiesClick})
        (f.Frame.get()->*command)();
    // Still the one step a new window starts with: a command refused by its guard must not open an
    // undo step either.
    EXPECT_EQ(f.Steps(), 1);
    EXPECT_TRUE(f.Tasks.empty());
    // Select all with a selection does nothing.
    f.Select({1, 1, 5, 5});
    f.Frame->SelectAll();
    EXPECT_EQ(f.Bounds(), (TFGERect{1, 1, 5, 5}));
    // A replayed amount needs a selection as the command does.
    Deselect(&f.Context);
    // Amount 8 is within range; what stops this replay is the missing selection. The replay path
    // must apply the same guard as the command.
    f.Frame->ReplaySelectionTask({stFeatherSelection, 0, 8});
    EXPECT_EQ(f.Steps(), 1);
    EXPECT_TRUE(f.Tasks.empty());
    f.Select({1, 1, 5, 5});
    // A busy session refuses every command.
    SelectionPaletteServices.SessionBusy = [] { return true; };
    // With a selection present Deselect would normally run, so the busy hook is the only thing
    // that can hold it back here.
    f.Frame->Deselect();
    EXPECT_TRUE(HasSelection(&f.Context));
    EXPECT_TRUE(f.Tasks.empty());
}

TEST(SelectionPaletteFrame, LoadRecordsBeforeOrAfterByWhetherASelectionExisted)
{
    // Both runs load the same saved rectangle and differ only in whether another selection is
    // there to be replaced.
    for (const bool had : {false, true}) {
        TSelectionFixture f;
        f.Select({2, 2, 10, 10});
        SaveSelectionAs(&f.Window, QString());
        Deselect(&f.Context);
        if (had)
            f.Select({30, 30, 40, 40});
        f.Frame->LoadSelectionBtnClick();
        // Loading replaces: {30, 30, 40, 40} leaves no trace in the bounds, although it was
        // selected just before.
        EXPECT_EQ(f.Bounds(), (TFGERect{2, 2, 10, 10})) << had;
        f.Undo();
        // "after" (create) undoes to no selection, "before" (change) to the old one.
        EXPECT_EQ(f.Bounds(), had ? (TFGERect{30, 30, 40, 40}) : TFGERect{}) << had;
    }
}

TEST(SelectionPaletteFrame, DeleteAnsweredNoChangesNothing)
{
    TSelectionFixture f;
    f.Select({2, 2, 10, 10});
    SaveSelectionAs(&f.Window, QStringLiteral("Eins"));
    f.Answer = false;
    f.Frame->DeleteSelectionBtnClick();
    // The question is asked once and carries the name of the saved selection that would go.
    EXPECT_EQ(f.Asked, QStringList{QStringLiteral("Eins")});
    EXPECT_EQ(f.Window.Holder.Count(), 1);
    EXPECT_EQ(f.Steps(), 1);
    EXPECT_TRUE(f.Tasks.empty());
    // During playback the question answers itself with Yes.
    f.Playing = true;
    f.Frame->ReplaySelectionTask({stDeleteSelection, 0, 0});
    EXPECT_EQ(f.Window.Holder.Count(), 0);
    // Answer is still false, so the entry could only go because the hook was not called; the list
    // of questions keeps its one entry.
    EXPECT_EQ(f.Asked.size(), 1);
}

TEST(SelectionPaletteFrame, PropertiesTakeTheNameEvenAnEmptyOne)
{
    TSelectionFixture f;
    f.Select({2, 2, 10, 10});
    SaveSelectionAs(&f.Window, QStringLiteral("Eins"));
    std::vector<TCVSelectionPropertiesEventData> recorded;
    SelectionPaletteServices.RecordSelectionPropertiesEvent = [&](const TCVSelectionPropertiesEventData& e) {
        recorded.push_back(e);
    };
    // The dialog gets the current name to start from and confirms with an empty one. An empty name
    // must count as a new name and not as a cancelled dialog.
    SelectionPaletteServices.PropertiesDialog = [](QString& name) {
        EXPECT_EQ(name, QStringLiteral("Eins"));
        name.clear();
        return true;
    };
    f.Frame->MenuSelectionPropertiesClick();
    EXPECT_EQ(f.Window.Holder.GetItem(0)->Name, QString());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Name, QString());
    EXPECT_EQ(f.LastCaption(), QStringLiteral("Auswahleigenschaften"));
    // Renaming marks 1, unlike the 3 of commands that add or remove a saved selection.
    EXPECT_EQ(f.Window.Flags, 1);
    f.Undo();
    EXPECT_EQ(f.Window.Holder.GetItem(0)->Name, QStringLiteral("Eins"));
}

// Replayed tasks whose index or amount does not fit are skipped; the
// unused argument does not count.
TEST(SelectionPaletteFrame, ReplayChecksIndexesAndAmounts)
{
    // The document holds one saved selection, so 0 is the only valid index and 1, -1, 5 and -2
    // fail. Amounts must be at least 1 and at most the limit of their kind, so 0, -4 and limit + 1
    // fail.
    const TCVSelectionTaskEventData refused[] = {
        {stSetActiveSelection, 1, 0}, {stSetActiveSelection, -1, 0}, {stDeleteSelection, 5, 0},
        {stLoadSelection, -2, 0},     {stFeatherSelection, 0, 0},    {stFeatherSelection, 0, kFeatherRadiusMax + 1},
        {stExpandSelection, 0, -4},   {stExpandSelection, 0, kModifySelectionMax + 1},
        {stContractSelection, 0, 0},  {stSelectLayerContent, 3, 0},
    };
    for (const TCVSelectionTaskEventData& e : refused) {
        TSelectionFixture f;
        f.Select({2, 2, 10, 10});
        SaveSelectionAs(&f.Window, QString());
        f.Playing = true; // replays run while events play back: no warnings
        f.Frame->ReplaySelectionTask(e);
        // Each refusal is reported exactly once, and the checks below show that it leaves history,
        // saved selections, bounds and events as they were.
        EXPECT_EQ(f.Skipped.size(), 1) << int(e.Task) << " " << e.A1 << " " << e.A2;
        EXPECT_EQ(f.Steps(), 1) << int(e.Task);
        EXPECT_EQ(f.Window.Holder.Count(), 1) << int(e.Task);
        EXPECT_EQ(f.Bounds(), (TFGERect{2, 2, 10, 10})) << int(e.Task);
        EXPECT_TRUE(f.Tasks.empty()) << int(e.Task);
    }

    TSelectionFixture f;
    f.Playing = true;
    f.Select({20, 20, 22, 22});
    // Expanding uses only the last field, so the 77 must not cause a refusal. The event recorded
    // in turn holds 0 in its place, and the largest allowed amount is accepted.
    f.Frame->ReplaySelectionTask({stExpandSelection, 77, kModifySelectionMax});
    EXPECT_TRUE(f.Skipped.isEmpty());
    EXPECT_EQ(f.Tasks, (std::vector<TCVSelectionTaskEventData>{{stExpandSelection, 0, kModifySelectionMax}}));
    EXPECT_LT(f.Bounds().Left, 20) << "expanded by 50 pixels";
    // Tasks outside 1 .. 13 do nothing, and nothing replays without the layer palette.
    f.Frame->ReplaySelectionTask({0, 0, 0});
    f.Frame->ReplaySelectionTask({14, 0, 0});
    f.LayerFrame.reset();
    LayerPaletteFrame = nullptr;
    f.Frame->ReplaySelectionTask({stDeselect, 0, 0});
    EXPECT_TRUE(HasSelection(&f.Context));
    EXPECT_EQ(f.Tasks.size(), 1u);
    // Unknown task numbers and a missing layer palette are passed over silently; only arguments
    // that do not fit are reported as skipped.
    EXPECT_TRUE(f.Skipped.isEmpty());
}

TEST(SelectionPaletteFrame, OneClickRecordsTwoActivations)
{
    TSelectionFixture f;
    f.Select({2, 2, 10, 10});
    for (int i = 0; i < 3; ++i)
        SaveSelectionAs(&f.Window, QString());
    // The first entry is made active so that a click on the third really changes something and
    // both indexes can be told apart in the events.
    f.Window.Holder.SetActiveIndex(0);
    f.Frame->resize(220, 300);
    f.Frame->show();
    // The click below is aimed by item geometry, which needs a list that is laid out and on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.Frame.get()));
    f.Frame->DocumentChanged(24);
    TCVSelectorListView* list = f.Frame->SelectionSelector()->ListView();
    ASSERT_EQ(list->count(), 3);
    const QRect rect = list->visualItemRect(list->item(2));
    const QPoint local(100, rect.top() + 10);
    // The pointer itself moves to the same spot, so code that reads the global cursor position
    // agrees with the position in the mouse event.
    QCursor::setPos(list->viewport()->mapToGlobal(local));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, local);
    // The first event repeats the index that was active before the click and the second holds the
    // clicked one. Their order is part of the check.
    EXPECT_EQ(f.Tasks, (std::vector<TCVSelectionTaskEventData>{{stSetActiveSelection, 0, 0}, {stSetActiveSelection, 2, 0}}));
    EXPECT_EQ(f.Window.Holder.ActiveIndex(), 2);
    EXPECT_EQ(f.Steps(), 1) << "activation opens no undo step";
}

TEST(SelectionPaletteFrame, ButtonsFollowTheDocument)
{
    TSelectionFixture f;
    // The states come in the order new, save, load, delete.
    const auto states = [&] {
        return std::vector<bool>{f.Frame->NewSelectionBtn()->isEnabled(), f.Frame->SaveSelectionBtn()->isEnabled(),
                                 f.Frame->LoadSelectionBtn()->isEnabled(), f.Frame->DeleteSelectionBtn()->isEnabled()};
    };
    // An attached document is enough for new. Save also needs a selection, and load and delete
    // need a saved one, which the following steps supply in turn.
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
    f.Select({2, 2, 10, 10});
    f.Frame->DocumentChanged(4);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false}));
    f.Frame->SaveSelectionBtnClick();
    f.Frame->DocumentChanged(28);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(f.Frame->SelectionSelector()->GetCount(), 1);
    f.Frame->DetachDocument();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
    // Detaching has to empty the list as well, or it would go on showing entries of a document
    // that is gone.
    EXPECT_EQ(f.Frame->SelectionSelector()->GetCount(), 0);
}

TEST(SelectionPaletteFrame, PreviewShowsTheSavedMaskLightOnTheScaledDocument)
{
    // Twice as wide as high, so the scaled image leaves bands above and below it in the square
    // target.
    TSelectionFixture f(100, 50);
    // The right half of the document.
    f.Select({50, 0, 100, 50});
    SaveSelectionAs(&f.Window, QString());
    QImage target(34, 34, QImage::Format_ARGB32);
    // Blue is none of the expected colours, so a checked pixel that the preview fails to write
    // shows up.
    target.fill(Qt::blue);
    BuildSelectionPreview(&f.Window, target, 0);
    // Scale 0.34: image 34 x 17 at (0, 8); the mask from x = 17.
    EXPECT_EQ(target.pixel(0, 0), qRgb(0x80, 0x80, 0x80)) << "border";
    EXPECT_EQ(target.pixel(5, 3), qRgb(255, 255, 255)) << "white outside the image";
    EXPECT_EQ(target.pixel(0, 8), qRgb(0, 0, 0)) << "frame";
    // x = 8 lies left of the mask's start at 17 and x = 25 right of it; both are on row 16, inside
    // the image and away from its frame.
    EXPECT_EQ(target.pixel(8, 16), qRgb(0, 0, 0)) << "unselected";
    EXPECT_EQ(target.pixel(25, 16), qRgb(255, 255, 255)) << "selected";
    QImage untouched = target.copy();
    BuildSelectionPreview(&f.Window, untouched, 3);
    EXPECT_EQ(untouched, target) << "nothing for a missing item";
}

// A selection saved into another open document of the same size and loaded
// back from there.
TEST(SelectionPaletteFrame, SaveIntoAnotherDocumentAndLoadBack)
{
    TSelectionFixture f;
    TFakeDocumentWindow other(50, 64, 48);
    // The dialogs name a document by its id, so the two windows need different ones; 9 below
    // always means the second.
    other.Id = 9;
    f.Window.Id = 7;
    // The fixture does not look after this table, so the test keeps a copy and puts it back at its
    // end.
    const TSelectionDialogServices saved = SelectionDialogServices;
    SelectionDialogServices.ActiveDocument = [&]() -> TCVDocumentWindowAccess* { return &f.Window; };
    SelectionDialogServices.DocumentWindows = [&] {
        return std::vector<TCVDocumentWindowAccess*>{&f.Window, &other};
    };
    f.Select({4, 6, 20, 30});
    // Stands in for the user's choice. Index -1 asks for a new entry in the target document; an
    // index from 0 on picks an existing one.
    SelectionPaletteServices.SaveDialog = [](int32_t& target, int32_t& index, QString& name, int32_t& mode) {
        target = 9;
        index = -1;
        name = QStringLiteral("Von A");
        mode = 2; // ignored for a new entry
        return true;
    };
    f.Frame->SaveSelection();
    ASSERT_EQ(other.Holder.Count(), 1);
    EXPECT_EQ(other.Holder.GetItem(0)->Name, QStringLiteral("Von A"));
    EXPECT_EQ(other.Holder.GetItem(0)->Rect, (TFGERect{4, 6, 20, 30}));
    // The step belongs to the document that was changed: one from the start and one for the new
    // entry.
    EXPECT_EQ(other.Manager.StepCount(), 2);
    EXPECT_EQ(other.Flags, 3);
    EXPECT_EQ(f.Steps(), 1) << "the palette's own document keeps its history";
    EXPECT_TRUE(f.Tasks.empty()) << "no event";

    // Added into that saved selection: its rectangle grows to both.
    f.Select({30, 2, 40, 8});
    SelectionPaletteServices.SaveDialog = [](int32_t& target, int32_t& index, QString& name, int32_t& mode) {
        target = 9;
        index = 0;
        name.clear();
        mode = 1;
        return true;
    };
    f.Frame->SaveSelection();
    // The union of {4, 6, 20, 30} and {30, 2, 40, 8}: left 4 and bottom 30 come from the first,
    // top 2 and right 40 from the second.
    EXPECT_EQ(other.Holder.GetItem(0)->Rect, (TFGERect{4, 2, 40, 30}));
    EXPECT_EQ(other.Manager.StepCount(), 3);

    SelectionPaletteServices.LoadDialog = [](int32_t& source, int32_t& index, bool& invert, int32_t& mode) {
        source = 9;
        index = 0;
        invert = false;
        mode = 0;
        return true;
    };
    SaveSelectionAs(&f.Window, QString()); // the command needs a saved selection of its own
    Deselect(&f.Context);
    f.Frame->LoadSelection();
    EXPECT_EQ(f.Bounds(), (TFGERect{4, 2, 40, 30}));
    EXPECT_EQ(f.LastCaption(), QStringLiteral("Auswahl laden"));
    EXPECT_TRUE(f.Tasks.empty());
    SelectionDialogServices = saved;
}

// Loading from another document measures that document's saved selection,
// not the one of the same index in the active document.
TEST(SelectionPaletteFrame, LoadFromAnotherDocumentChecksItsOwnSize)
{
    TSelectionFixture f;
    TFakeDocumentWindow other(50, 64, 48);
    other.Id = 9;
    const TSelectionDialogServices saved = SelectionDialogServices;
    SelectionDialogServices.DocumentWindows = [&] {
        return std::vector<TCVDocumentWindowAccess*>{&f.Window, &other};
    };
    f.Select({0, 0, 2, 2});
    SaveSelectionAs(&f.Window, QString()); // 4 bytes
    Deselect(&f.Context);
    // 64 x 48 makes 3072 bytes, above the 1000 reported as available below, while the active
    // document's own entry with its 4 bytes would fit. Measuring the wrong one would let the load
    // through.
    AddEmptyStoredSelection(&other, QString()); // 64 x 48 bytes
    QStringList errors;
    ShowErrorMessageHook = [&](const QString& text) { errors << text; };
    AvailableMemoryHook = [] { return int64_t(1000); };
    SelectionPaletteServices.LoadDialog = [](int32_t& source, int32_t& index, bool& invert, int32_t& mode) {
        source = 9;
        index = 0;
        invert = true;
        mode = 0;
        return true;
    };
    f.Frame->LoadSelection();
    // The refusal comes before any change: one error, no selection and no undo step.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(HasSelection(&f.Context));
    EXPECT_EQ(f.Steps(), 1);
    // With the limit gone the same dialog answer succeeds, which shows that memory was the only
    // reason for the first refusal.
    AvailableMemoryHook = nullptr;
    f.Frame->LoadSelection();
    EXPECT_EQ(f.Bounds(), (TFGERect{0, 0, 64, 48})) << "the empty saved selection, inverted";
    ShowErrorMessageHook = nullptr;
    SelectionDialogServices = saved;
}
