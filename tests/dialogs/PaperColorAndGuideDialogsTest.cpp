/*
 * Tests the paper colour dialog, the undo step for a paper colour change and the rounding in the
 * guide dialog. The dialog's colour tests replace global state, SetPaperColorFormServices and in
 * one case EventManager as well, and put it back at their end.
 */
#include "dialogs/AddGuideFormUnit.h"
#include "dialogs/SetPaperColorFormUnit.h"

#include "history/FakeDocumentWindow.h"

#include "CVControls/CVSpinEdit.h"
#include "history/EventManager.h"

#include <QComboBox>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

bool Same(const TRGBTriple& a, const TRGBTriple& b)
{
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

} // namespace

TEST(SetPaperColorDialog, PickedColourThenWhiteEntryGivesWhite)
{
    SetPaperColorFormServices.SelectColor = [](const QString&, TRGBTriple& c) {
        c = {10, 20, 30};
        return true;
    };
    TSetPaperColorForm form(TRGBTriple{0, 0, 200});
    EXPECT_TRUE(Same(form.ChosenColor(), {0, 0, 200})) << "starts on the current colour";
    form.NewColorBox()->setCurrentIndex(2);
    EXPECT_TRUE(Same(form.ChosenColor(), {0, 0, 0}));
    // Picking selects entry 4 and keeps the colour for it, so choosing white afterwards and coming
    // back still finds 10, 20, 30.
    form.NewColorPanelClick();
    EXPECT_EQ(form.NewColorBox()->currentIndex(), 4);
    EXPECT_TRUE(Same(form.ChosenColor(), {10, 20, 30}));
    form.NewColorBox()->setCurrentIndex(3);
    EXPECT_TRUE(Same(form.ChosenColor(), {255, 255, 255}));
    form.done(QDialog::Accepted);
    // The event must carry the entry selected at acceptance, not the colour picked before it.
    EXPECT_TRUE(Same(form.Event().Color, {255, 255, 255}));
    // Back on the custom entry: the picked colour.
    form.NewColorBox()->setCurrentIndex(4);
    EXPECT_TRUE(Same(form.ChosenColor(), {10, 20, 30}));
    SetPaperColorFormServices = {};
}

TEST(SetPaperColorDialog, PlaybackTakesTheRecordedColourUnseen)
{
    TCVEventManager manager;
    TCVEventManager* saved = EventManager;
    EventManager = &manager;
    TCVPaperColorEvent played;
    played.Color = {1, 2, 3};
    manager.LastEvent = &played;
    SetPaperColorFormServices.PlaybackActive = [] { return true; };
    TSetPaperColorForm form(TRGBTriple{255, 255, 255});
    EXPECT_EQ(form.ShowModal(), int(QDialog::Accepted));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Same(form.ChosenColor(), {1, 2, 3}));
    EXPECT_TRUE(Same(form.Event().Color, {1, 2, 3}));
    // played is destroyed before manager, as it was declared later, so the pointer to it is
    // cleared first.
    manager.LastEvent = nullptr;
    EventManager = saved;
    SetPaperColorFormServices = {};
}

TEST(SetPaperColorDialog, UndoRecordedBeforeTheChangeRestoresTheOldColour)
{
    TFakeDocumentWindow w;
    const TCVPaperColor old = w.Paper;
    const int32_t steps = w.Manager.StepCount();
    // The undo step is recorded while the old colour is still set. The new one is not known yet,
    // so redo can only bring it back if undo saves the current colour first.
    RecordPaperColorUndo(&w, QStringLiteral("Papierfarbe setzen"));
    w.Paper = TCVPaperColor{1, 2, 3};
    EXPECT_EQ(w.Manager.StepCount(), steps + 1);
    TCVChangedArea area;
    ASSERT_TRUE(w.Manager.Undo(area));
    EXPECT_EQ(w.Paper, old);
    ASSERT_TRUE(w.Manager.Redo(area));
    EXPECT_EQ(w.Paper, (TCVPaperColor{1, 2, 3}));
}

TEST(AddGuideDialog, PositionRoundsHalvesToEven)
{
    // Only exact halves go to the even neighbour: 120.5 gives 120 and 121.5 gives 122, while 120.6
    // rounds as usual to 121.
    const struct {
        bool Vertical;
        double Value;
        int32_t Position;
    } cases[] = {{true, 120.6, 121}, {false, 120.5, 120}, {false, 121.5, 122}, {true, -3.5, -4}};
    for (const auto& c : cases) {
        TAddGuideForm form;
        // A new form starts as horizontal, so only the vertical cases change the choice.
        if (c.Vertical)
            form.VerticalEntry()->setChecked(true);
        form.PosEdit()->SetValue(c.Value);
        EXPECT_EQ(form.GetPosition(), c.Position) << c.Value;
        EXPECT_EQ(form.IsHorizontal(), !c.Vertical);
    }
}
