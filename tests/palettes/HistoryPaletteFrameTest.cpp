/*
 * Exercises the undo history palette from its parts up to the whole frame: the rule for the three
 * button states, caption shortening, the list selector, the step icons, and undo and redo with
 * their history events. The selector owns no history data; it asks for its row count, row contents
 * and active row through callbacks, so the tests steer it by changing captured variables. The last
 * test swaps the global EventManager and DocumentPaletteHooks for its own and puts them back after
 * its frame is gone.
 */
#include "CVControls/CVUndoHistorySelector.h"
#include "foundation/HashLib.h"
#include "palettes/HistoryPaletteFrameUnit.h"

#include <QFontMetrics>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// The first flag needs a step before the current one, the second a step after it, and the third at
// least two steps. With 5 steps and current 4 there is nothing after it, which gives true, false,
// true; an empty history has current -1 and gives three times false.
TEST(HistoryPalette, ButtonsFollowTheStepCountAndTheCurrentStep)
{
    struct Case
    {
        int32_t count, current;
        THistoryButtonStates expected;
    };
    const Case cases[] = {
        {0, -1, {false, false, false}},
        {1, 0, {false, false, false}}, // a single step disables all three
        {2, 0, {false, true, true}},
        {2, 1, {true, false, true}},
        {5, 2, {true, true, true}},
        {5, 4, {true, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryButtonStates(c.count, c.current), c.expected) << c.count << " " << c.current;
}

QString Upper(const QString& text)
{
    return UpperCaseUnits(text);
}

TEST(UndoHistorySelector, LongCaptionsAreCutWhereTheirUpperCaseWidthReachesTheBudget)
{
    TCVUndoHistorySelector selector;
    const QString caption = QStringLiteral("Ebeneneigenschaften ändern und noch viel mehr dazu");
    // Without icons nothing is fitted.
    EXPECT_EQ(selector.ShortenCaption(caption, false), caption);

    TCVUndoHistoryIconList icons;
    icons.Width = 18;
    selector.SetIconList(&icons);
    // Measured with the list's own font, so the expected widths hold on any machine whatever font
    // is installed.
    const QFontMetrics metrics(selector.ListView()->font());
    for (const bool narrow : {false, true}) {
        // The icon width comes off the row's room: 159 - 18 = 141 pixels normally, 139 - 18 = 121
        // when narrow.
        const int32_t budget = (narrow ? 139 : 159) - 18;
        const QString shortened = selector.ShortenCaption(caption, narrow);
        ASSERT_TRUE(shortened.endsWith(QStringLiteral("..."))) << narrow;
        const QString prefix = shortened.chopped(3);
        EXPECT_TRUE(caption.startsWith(prefix));
        EXPECT_GE(prefix.size(), 2);
        // The kept prefix is the shortest one that reaches the budget: it may overshoot by part of
        // its last letter, while one letter less stays below.
        EXPECT_GE(metrics.horizontalAdvance(Upper(prefix)), budget);
        EXPECT_LT(metrics.horizontalAdvance(Upper(prefix.chopped(1))), budget);
    }
    // A short caption stays as it is; a budget of 0 or less leaves the dots.
    EXPECT_EQ(selector.ShortenCaption(QStringLiteral("Neu"), false), QStringLiteral("Neu"));
    // An icon as wide as the row leaves 159 - 159 = 0 pixels, so not even the first letters are
    // kept.
    icons.Width = 159;
    EXPECT_EQ(selector.ShortenCaption(caption, false), QStringLiteral("..."));
}

TEST(UndoHistorySelector, RebuildAsksForEveryEntryAndRefreshKeepsTheCount)
{
    TCVUndoHistorySelector selector;
    TCVUndoHistoryIconList icons;
    selector.SetIconList(&icons);
    int32_t count = 3;
    int32_t active = 1;
    int32_t buttonsUpdated = 0;
    // The callbacks capture count and active by reference; later assignments therefore change what
    // the next Rebuild or Refresh is told.
    selector.OnListViewMeasureItem = [&](QObject*, int32_t& n) { n = count; };
    selector.OnListViewBuildItem = [&](int32_t index, QString& caption, void*&, int32_t& icon, bool& isActive) {
        caption = QStringLiteral("Schritt %1").arg(index);
        icon = index;
        isActive = index == active;
    };
    selector.OnListViewUpdateActiveItem = [&](QObject*) { ++buttonsUpdated; };
    int32_t selected = 0;
    selector.OnListViewSelectItem = [&](QObject*, QListWidgetItem*, QListWidgetItem*, const QPoint&) { ++selected; };

    selector.Rebuild();
    ASSERT_EQ(selector.GetItemCount(), 3);
    EXPECT_TRUE(selector.ListView()->isEnabled());
    EXPECT_TRUE(selector.Item(1)->isSelected());
    EXPECT_EQ(TCVUndoHistorySelector::ItemIconIndex(selector.Item(2)), 2);
    EXPECT_EQ(buttonsUpdated, 1);
    // Filling the list selects nothing on the user's behalf.
    EXPECT_EQ(selected, 0);

    // The count callback would now answer 5, yet Refresh keeps the 3 existing rows and only moves
    // the selection to row 2. Only Rebuild may change the number of rows.
    count = 5;
    active = 2;
    selector.Refresh();
    EXPECT_EQ(selector.GetItemCount(), 3);
    EXPECT_TRUE(selector.Item(2)->isSelected());
    EXPECT_FALSE(selector.Item(1)->isSelected());
    EXPECT_EQ(buttonsUpdated, 2);

    // An empty history disables the list, and clearing the already empty list must not enable it
    // again.
    count = 0;
    selector.Rebuild();
    EXPECT_EQ(selector.GetItemCount(), 0);
    EXPECT_FALSE(selector.ListView()->isEnabled());
    selector.Clear();
    EXPECT_FALSE(selector.ListView()->isEnabled());
}

TEST(HistoryPalette, StepIconsHaveGreyTwins)
{
    const TCVUndoHistoryIconList& icons = THistoryPaletteFrame::StepIcons();
    ASSERT_EQ(icons.Count(), 28);
    // The list is two halves in the same order: icon 0 pairs with 14, icon 13 with 27.
    const int32_t half = icons.Count() / 2;
    for (int32_t i = 0; i < half; ++i) {
        const QImage coloured = icons.Images[i].toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage twin = icons.Images[i + half].toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(coloured.size(), twin.size()) << i;
        // The same glyph, pixel for pixel, only without colour.
        int drawn = 0, tinted = 0, otherShape = 0, colouredInTwin = 0;
        for (int y = 0; y < twin.height(); ++y)
            for (int x = 0; x < twin.width(); ++x) {
                const QRgb c = coloured.pixel(x, y);
                const QRgb g = twin.pixel(x, y);
                // Alpha is compared before transparent pixels are skipped; otherwise a pixel
                // missing from the twin would go unnoticed.
                otherShape += qAlpha(g) != qAlpha(c) ? 1 : 0;
                if (qAlpha(g) == 0)
                    continue;
                ++drawn;
                colouredInTwin += qRed(g) != qGreen(g) || qGreen(g) != qBlue(g) ? 1 : 0;
                // One pixel whose red and blue differ is enough to show that the step's own icon
                // has colour.
                tinted += qRed(c) != qBlue(c) ? 1 : 0;
            }
        EXPECT_EQ(otherShape, 0) << i;
        EXPECT_EQ(colouredInTwin, 0) << i << ": pixels of the grey twin in colour";
        EXPECT_GT(drawn, 0) << i;
        EXPECT_GT(tinted, 0) << i << ": the step's own icon is in colour";
    }
}

} // namespace

#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/FakeDocumentWindow.h"
#include "palettes/DocumentPaletteHooks.h"

namespace {

// The palette's undo and redo buttons record a history event only when they
// moved through the history; one that had nothing to undo or redo records
// nothing.
TEST(HistoryPalette, UndoAndRedoRecordAnEventOnlyWhenTheyMoved)
{
    TFakeDocumentWindow window;
    TCVEventManager events;
    TCVEventHolder holder;
    events.ActiveHolderHook = [&holder] { return &holder; };
    TCVEventManager* savedEvents = EventManager;
    EventManager = &events;
    const TDocumentPaletteHooks savedHooks = DocumentPaletteHooks;
    // Cleared first, so that no hook left from elsewhere takes part; only the active document is
    // supplied.
    DocumentPaletteHooks = {};
    DocumentPaletteHooks.ActiveDocument = [&window]() -> TCVDocumentWindowAccess* { return &window; };
    {
        // The inner scope destroys the frame while the window, the event manager and the hooks it
        // works with are still in place.
        THistoryPaletteFrame frame;
        frame.AttachActiveDocument();
        frame.MoveHistoryUpBtnClick();    // nothing to undo
        frame.MoveHistoryDownBtnClick();  // nothing to redo
        EXPECT_EQ(holder.Count(), 0);
        // Puts a single step into the history, which allows exactly one undo and then one redo.
        history_test::SetPaperCommand(window, TCVPaperColor{});
        frame.MoveHistoryUpBtnClick();
        EXPECT_EQ(holder.Count(), 1);
        frame.MoveHistoryUpBtnClick();    // back at the start
        EXPECT_EQ(holder.Count(), 1);
        // Of these two redo clicks only the first moves, taking the event count from 1 to 2.
        frame.MoveHistoryDownBtnClick();
        frame.MoveHistoryDownBtnClick();  // at the end
        EXPECT_EQ(holder.Count(), 2);
    }
    DocumentPaletteHooks = savedHooks;
    EventManager = savedEvents;
}

} // namespace
