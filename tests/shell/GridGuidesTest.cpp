/*
 * Exercises the guides, the grid and the perspective grid of a document window, which share one
 * overlay and its flag word. The tests reach that overlay through free functions taking the
 * window, through menu items fired by Trigger, and through steps of the undo history. Adding a
 * guide creates the overlay from the preferences and the perspective preset, so both have to be
 * set up beforehand. Stubs in ShellSeams stand in for the presets, the active tool, the add-guide
 * dialog and the wait cursor.
 */
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"
#include "foundation/ui/MessageDialogs.h"

#include "engine/viewer/FGE_GridOverlay.h"
#include "foundation/CVSecretStore.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "history/UndoRedoGuideData.h"
#include "history/UndoRedoManager.h"
#include "tools/ToolManager.h"

#include <QAction>

namespace {

using Grid = TFGEGridOverlay;

class GridGuidesTest : public ShellFixture
{
protected:
    // Null until something has created the overlay, which the first test relies on; the later
    // tests dereference the result after an aid has been switched on.
    TFGEGridOverlay* Overlay(TPaintForm* window) { return FindGridOverlay(window->Viewer()); }
    void Trigger(const char* item)
    {
        QAction* action = m_Form->FindMenuItem(QString::fromLatin1(item));
        // ASSERT_NE leaves just this helper: after a missing item the calling test goes on, with
        // the failure recorded.
        ASSERT_NE(action, nullptr) << item;
        // QAction::trigger() does nothing on a disabled action. Enabling it here means the tests
        // cover the command itself and not the rule that enables its item.
        action->setEnabled(true);
        action->trigger();
    }
};

TEST_F(GridGuidesTest, AddingAGuideCreatesTheOverlayWithTheGuidesAloneShown)
{
    TPaintForm* window = NewDocument();
    ASSERT_EQ(Overlay(window), nullptr);
    // Getters and setters that only find create nothing.
    EXPECT_EQ(GetVanishingPoint1(window), QPoint(0, 0));
    SetVanishingPoint1(window, QPoint(5, 5));
    // With visible false the two line kinds passed as true do not count, and no overlay is made to
    // hold them.
    SetPerspectiveGridVisible(window, false, true, true);
    EXPECT_EQ(GetPerspectiveGridHorizontalColor(window), 0u);
    EXPECT_EQ(Overlay(window), nullptr);

    TCVPreferencesManager options;
    PreferencesManager = &options;
    options.GetPreferences()->GridSize = 9;
    options.GetPreferences()->GridColor = 0x0000FF;   // red, red in bits 0-7
    options.GetPreferences()->GuidesColor = 0x00FF00; // green
    TFGEPerspectiveGridValues values;
    values.Point1 = {7, 8};
    values.Spacing = 4;
    values.VerticalColor = 0x112233;
    // The preset is read while AddGuide creates the overlay, so the seam has to be in place before
    // that call.
    ShellSeams.Presets.PerspectiveGridValues = [&] { return values; };
    AddGuide(window, 12, kGuideHorizontal);
    TFGEGridOverlay* grid = Overlay(window);
    ASSERT_NE(grid, nullptr);
    // The grid and perspective values are loaded at creation too, but their flags stay clear, so
    // nothing but the guides appears.
    EXPECT_EQ(grid->Flags(), Grid::gfGuides);
    EXPECT_TRUE(AreGuidesVisible(window));
    EXPECT_FALSE(IsGridVisible(window));
    EXPECT_FALSE(IsPerspectiveGridVisible(window));
    EXPECT_EQ(grid->GridSpacing(), 9);
    EXPECT_EQ(grid->Color(0), 0xFF0000u); // packed blue low: red in bits 16-23
    // Green is the middle byte in both orders and stays 0x00FF00; this line shows that index 1 is
    // the guides' colour, while the red above shows the swap.
    EXPECT_EQ(grid->Color(1), 0x00FF00u);
    EXPECT_EQ(GetVanishingPoint1(window), QPoint(7, 8));
    // The preset's spacing of 4 is not taken over as it stands: the density reads 10.
    EXPECT_EQ(GetPerspectiveGridDensity(window), 10);
    // The preset colour comes through unchanged, unlike the two preference colours, whose red and
    // blue bytes change places.
    EXPECT_EQ(GetPerspectiveGridVerticalColor(window), 0x112233u);
    // The window's guide interface and the routines see the same guides.
    EXPECT_EQ(window->GetGuideCount(), 1);
    EXPECT_EQ(GetGuidePosition(window, 0), 12);
    EXPECT_EQ(GetGuideKind(window, 0), kGuideHorizontal);
    // The manager is a local of this test, so the global pointer is dropped before it goes out of
    // scope.
    PreferencesManager = nullptr;

    // Indexes outside the list.
    EXPECT_EQ(GetGuidePosition(window, 1), 0);
    // Writes one past the end and at -1 are dropped: the count stays 1 and guide 0 keeps its kind.
    SetGuidePosition(window, 1, 5);
    SetGuideKind(window, -1, kGuideVertical);
    EXPECT_EQ(GetGuideCount(window), 1);
    EXPECT_EQ(GetGuideKind(window, 0), kGuideHorizontal);
    // The horizontal guide lies at 12. With a tolerance of 1, position 13 is 1 away and finds
    // guide 0, while 14 is 2 away and gives -1.
    EXPECT_EQ(FindGuideAt(window, 0, 13, 1), 0);
    EXPECT_EQ(FindGuideAt(window, 0, 14, 1), -1);

    // Clearing also takes the guides flag off, but the overlay stays in the viewer, as the count
    // of 2 below shows.
    ClearGuides(window);
    EXPECT_EQ(GetGuideCount(window), 0);
    EXPECT_FALSE(AreGuidesVisible(window));
    EXPECT_EQ(GetDocumentViewer(window)->Overlays()->Count(), 2) << "one grid overlay beside the selection's";
}

TEST_F(GridGuidesTest, PerspectiveFlagsDensityAndStoring)
{
    TPaintForm* window = NewDocument();
    int stored = 0;
    TFGEPerspectiveGridValues written;
    // Counts the calls and keeps the last values, so that a skipped store can be told from one
    // that wrote defaults.
    ShellSeams.Presets.StorePerspectiveGridValues = [&](const TFGEPerspectiveGridValues& values) {
        ++stored;
        written = values;
    };
    SetGridVisible(window, true);
    // The grid is already on, so the store is skipped because of the perspective flags and not for
    // want of an overlay.
    StorePerspectiveGridSettings(window);
    EXPECT_EQ(stored, 0) << "nothing while the perspective flags are clear";

    SetPerspectiveGridVisible(window, true, false, false);
    EXPECT_EQ(Overlay(window)->Flags(), Grid::gfGrid | Grid::gfPerspective);
    SetPerspectiveGridVisible(window, true, true, false);
    // Seeded with the opposite of the expected answers, so a getter that wrote nothing would fail.
    bool vertical = false, horizontal = true;
    GetPerspectiveGridLineKinds(window, vertical, horizontal);
    EXPECT_TRUE(vertical);
    EXPECT_FALSE(horizontal);
    EXPECT_EQ(Overlay(window)->Flags(), Grid::gfGrid | Grid::gfPerspective | Grid::gfPerspectiveVertical);
    // The line kinds are replaced, not added: the vertical flag goes as the horizontal one comes,
    // and the other two flags stay.
    SetPerspectiveGridLineKinds(window, false, true);
    EXPECT_EQ(Overlay(window)->Flags(), Grid::gfGrid | Grid::gfPerspective | Grid::gfPerspectiveHorizontal);
    // A density of 5 does not get through; 10 is read back here and is also what the store writes
    // as Spacing.
    SetPerspectiveGridDensity(window, 5);
    EXPECT_EQ(GetPerspectiveGridDensity(window), 10);
    SetPerspectiveGridHorizontalColor(window, 0xABCDEF);
    SetVanishingPoint2(window, QPoint(40, 30));
    EXPECT_EQ(window->Viewer()->UpdateCount(), 0) << "the setters close their bracket";

    StorePerspectiveGridSettings(window);
    ASSERT_EQ(stored, 1);
    EXPECT_TRUE(written.ShowHorizontal);
    EXPECT_FALSE(written.ShowVertical);
    EXPECT_EQ(written.HorizontalColor, 0xABCDEFu);
    EXPECT_EQ(written.Point2, QPoint(40, 30));
    EXPECT_EQ(written.Spacing, 10);

    // Hiding clears the perspective flag and both line kinds together.
    SetPerspectiveGridVisible(window, false, true, true);
    EXPECT_EQ(Overlay(window)->Flags(), Grid::gfGrid);
    // Editing has a flag of its own, which can be set while the perspective grid is hidden.
    SetPerspectiveGridEditing(window, true);
    EXPECT_EQ(Overlay(window)->Flags(), Grid::gfGrid | Grid::gfPerspectiveEditing);
}

TEST_F(GridGuidesTest, ViewCommandsSwitchTheAidsOfTheActiveWindow)
{
    TPaintForm* window = NewDocument();
    // Cleared first, so that the modified state checked below has to come from the grid command.
    ClearDocumentModified(window);
    Trigger("MenuShowHideGrid");
    EXPECT_TRUE(IsGridVisible(window));
    EXPECT_NE(IsDocumentModified(window), 0);
    Trigger("MenuShowHideGrid");
    EXPECT_FALSE(IsGridVisible(window));
    Trigger("MenuShowHideGuides");
    EXPECT_TRUE(AreGuidesVisible(window));
    Trigger("MenuLockGuides");
    EXPECT_TRUE(AreGuidesLocked(window));
    Trigger("MenuLockGuides");
    EXPECT_FALSE(AreGuidesLocked(window));

    // The perspective grid takes its line kinds from the current values, each
    // family to its own flag; with the perspective-grid tool active it is
    // shown for editing.
    TFGEPerspectiveGridValues values;
    values.ShowHorizontal = true;
    values.ShowVertical = false;
    ShellSeams.Presets.PerspectiveGridValues = [&] { return values; };
    ShellSeams.Tools.ActiveToolIndex = [] { return int32_t(tiPerspectiveGrid); };
    Trigger("MenuShowHidePerspectiveGrid");
    // The guides were switched on earlier in this test and are masked out. The two line kinds
    // differ on purpose: if they were swapped, gfPerspectiveVertical would appear and the
    // comparison would fail.
    EXPECT_EQ(Overlay(window)->Flags() & ~Grid::gfGuides,
              Grid::gfPerspective | Grid::gfPerspectiveHorizontal | Grid::gfPerspectiveEditing);
    Trigger("MenuShowHidePerspectiveGrid");
    EXPECT_FALSE(IsPerspectiveGridVisible(window));
    EXPECT_EQ(m_Form->CommandNesting(), 0);
}

TEST_F(GridGuidesTest, GuideCommandsAreUndoneThroughTheHistory)
{
    TPaintForm* window = NewDocument();
    TCVUndoRedoManager* history = window->UndoManager();
    ASSERT_NE(history, nullptr);
    // The new document may have steps of its own, so the counts are relative: the guides become
    // steps base and base + 1, and the clear becomes base + 2.
    const int32_t base = history->StepCount();
    // Without the add-guide dialog the command does nothing.
    Trigger("MenuNewGuide");
    EXPECT_EQ(GetGuideCount(window), 0);
    EXPECT_EQ(history->StepCount(), base);

    int32_t position = 20;
    // The stub holds position by reference, so one stub supplies 20 for the first guide and 30 for
    // the second.
    ShellSeams.Dialogs.AddGuideDialog = [&](TMainForm*, int32_t& at, uint8_t& kind) {
        at = position;
        kind = kGuideVertical;
        return true;
    };
    Trigger("MenuNewGuide");
    position = 30;
    Trigger("MenuNewGuide");
    ASSERT_EQ(GetGuideCount(window), 2);
    EXPECT_TRUE(AreGuidesVisible(window));
    EXPECT_EQ(history->StepCount(), base + 2);
    // Each step was recorded before its guide was added.
    ASSERT_NE(history->GetStep(base + 1)->Item, nullptr);
    // A step holds the list from before its command, so the second guide's step contains the guide
    // at 20 alone.
    EXPECT_EQ(history->GetStep(base + 1)->Item->Facet<TCVUndoRedoGuideData>()->Guides(),
              (TCVUndoGuideList {{kGuideVertical, 20}}));

    TCVChangedArea area;
    ASSERT_TRUE(history->GoToStep(base, area)); // back past the second guide
    ASSERT_EQ(GetGuideCount(window), 1);
    EXPECT_EQ(GetGuidePosition(window, 0), 20);
    // The guide at 30 was not in the step when it was recorded, so going back has to have kept the
    // later list for this redo.
    ASSERT_TRUE(history->GoToStep(base + 1, area));
    ASSERT_EQ(GetGuideCount(window), 2);
    EXPECT_EQ(GetGuidePosition(window, 1), 30);

    Trigger("MenuClearGuides");
    EXPECT_EQ(GetGuideCount(window), 0);
    EXPECT_FALSE(AreGuidesVisible(window));
    ASSERT_EQ(history->StepCount(), base + 3);
    EXPECT_EQ(history->GetStep(base + 2)->Caption, QStringLiteral("Hilfslinien löschen"));
    // Step base + 1 is the one just before the clear, so this undoes a single command. It has to
    // bring back the order of the guides and their visible flag as well.
    ASSERT_TRUE(history->GoToStep(base + 1, area));
    ASSERT_EQ(GetGuideCount(window), 2);
    EXPECT_EQ(GetGuidePosition(window, 0), 20);
    EXPECT_EQ(GetGuidePosition(window, 1), 30);
    EXPECT_TRUE(AreGuidesVisible(window));
}

// Purging the history asks first; a purge empties the history and leaves the
// wait cursor as it found it, as do the view commands.
TEST_F(GridGuidesTest, PurgeHistoryAsksThenEmptiesTheHistoryAndEndsTheWaitCursor)
{
    int waiting = 0;
    // Up on begin and down on end: 0 after a command means that the calls were balanced.
    ShellSeams.Tools.BeginWaitCursor = [&] { ++waiting; };
    ShellSeams.Tools.EndWaitCursor = [&] { --waiting; };
    TPaintForm* window = NewDocument();
    TCVUndoRedoManager* history = window->UndoManager();
    ASSERT_NE(history, nullptr);
    AddGuide(window, 12, kGuideHorizontal);
    // Clearing through the menu records a step, so there is something to purge.
    Trigger("MenuClearGuides");
    const int32_t steps = history->StepCount();
    ASSERT_GT(steps, 1);
    // No comes before Yes because the purge after Yes empties the history. The wait cursor and the
    // command bracket have to be balanced after either answer.
    for (int answer : {int(mrNo), int(mrYes)}) {
        // The command blocks in the question's modal loop, so the first callable closes the box
        // while the second is still running.
        DriveModal([answer](QWidget* modal) { static_cast<QDialog*>(modal)->done(answer); },
                   [&] {
                       Trigger("MenuPurgeHistory");
                       return 0;
                   });
        EXPECT_EQ(waiting, 0) << answer;
        EXPECT_EQ(m_Form->CommandNesting(), 0);
    }
    EXPECT_LT(history->StepCount(), steps);
    Trigger("MenuShowHideGrid");
    EXPECT_EQ(waiting, 0);
}

} // namespace
