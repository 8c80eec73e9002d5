/*
 * Checks a combo box for font names: selecting by name, drawing an item, asking the host before
 * the list drops down, measuring items and limiting typed text. Most tests fill the box with fixed
 * names, while one uses the installed fonts. Drawing is tested by calling the item painter
 * directly on an image, so no window or open list is needed for it. The host's part is played by
 * callbacks that record what they are given.
 */
#include "CVControls/CVFontComboBox.h"

#include "CVControls/CVControlsLib.h"
#include "foundation/AppEnvironment.h"
#include "support/KeepPicture.h"

#include <QAbstractItemView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FontComboBox, SelectedMatchesIgnoringCaseAndKeepsTheSelectionOnNoMatch)
{
    TCVFontComboBox combo;
    // The second and fourth names differ only in case, so a match that ignores case has two
    // candidates and the first must win.
    combo.addItems({QStringLiteral("Default"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"),
                    QStringLiteral("dejavu sans")});
    struct Step
    {
        QString name;
        // The steps run on one box and depend on their order: a name without a match keeps the
        // index of the step before, so Nope stays at 1, while Unknown stays at -1 after the empty
        // name cleared it. A mere prefix such as Liberation is no match.
        int index;
    } steps[] = {
        {QStringLiteral("dejavu SANS"), 1}, // the first equal item
        {QStringLiteral("Nope"), 1},
        {QStringLiteral("LIBERATION SERIF"), 2},
        {QStringLiteral("Liberation"), 2},
        {QString(), -1},
        {QStringLiteral("Unknown"), -1},
        {QStringLiteral("default"), 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name.toStdString());
        combo.SetSelected(s.name);
        EXPECT_EQ(combo.currentIndex(), s.index);
        // The name that was asked for is returned as given, in its own case and even if no item
        // has it.
        EXPECT_EQ(combo.Selected(), s.name);
    }
}

TEST(FontComboBox, FilledFromTheInstalledFontsFindsEachByName)
{
    const QStringList fonts = BuildFontList();
    ASSERT_FALSE(fonts.isEmpty());
    TCVFontComboBox combo;
    combo.addItems(fonts);
    const QString last = fonts.last();
    combo.SetSelected(last.toLower());
    // Compares the text and not the index, because an earlier item may differ from the last one
    // only in case and would then be found first.
    EXPECT_EQ(combo.itemText(combo.currentIndex()).compare(last, Qt::CaseInsensitive), 0);
}

TEST(FontComboBox, DrawsItemsWithGlyphHighlightAndPreviewThenTheHostsHandler)
{
    TCVFontComboBox combo;
    combo.addItems({QStringLiteral("DejaVu Serif"), QStringLiteral("DejaVu Sans Mono")});
    QFont tiny = combo.font();
    // A very small control font makes the preview measurable: text in the default size must reach
    // further right than text at 5 points.
    tiny.setPointSize(5);
    combo.setFont(tiny);
    std::vector<std::pair<int, uint32_t>> handled;
    combo.OnDrawItem = [&](QObject* control, int32_t index, const QRect& rect, uint32_t state) {
        EXPECT_EQ(control, &combo);
        EXPECT_EQ(rect, QRect(0, 0, 200, 16));
        handled.emplace_back(index, state);
    };
    auto draw = [&](int index, uint32_t state) {
        QImage image(200, 16, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        combo.DrawItem(painter, index, QRect(0, 0, 200, 16), state);
        return image;
    };
    const QImage plain = draw(0, 0);
    const QImage selected = draw(0, odSelected);
    KeepPicture(plain, QStringLiteral("cvfontcombo-item"));
    // The top right pixel lies beyond the text and gives the plain background. The ink searches
    // below use it as their reference too.
    EXPECT_EQ(plain.pixel(199, 0), ClassColorToQColor(clWindow).rgb());
    EXPECT_EQ(selected.pixel(199, 0), ClassColorToQColor(clHighlight).rgb());
    // The glyph at x = 4, centred in the item's height.
    EXPECT_EQ(plain.pixel(6, 3), qRgb(0x40, 0x40, 0x40));
    // One pixel left of the glyph, which pins its left edge at 4.
    EXPECT_EQ(plain.pixel(3, 3), ClassColorToQColor(clWindow).rgb());

    // The text starts at glyph width + 8 and, with the preview, takes the
    // item's face at the default size, not the control's small font.
    auto inkRight = [](const QImage& image) {
        // Finds the rightmost column with any pixel unlike the background, or -1 if the item is
        // blank.
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(199, 0) && x > right)
                    right = x;
        return right;
    };
    const int previewRight = inkRight(plain);
    combo.SetShowPreview(false);
    const QImage small = draw(0, 0);
    EXPECT_LT(inkRight(small), previewRight);
    bool inkBeforeText = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 20; ++x)
            inkBeforeText |= small.pixel(x, y) != small.pixel(199, 0);
    EXPECT_FALSE(inkBeforeText);
    // One entry for each draw call so far: plain, selected, and plain again without the preview.
    // The handler must run once each time and get the state unchanged.
    const std::vector<std::pair<int, uint32_t>> expected {{0, 0u}, {0, uint32_t(odSelected)}, {0, 0u}};
    EXPECT_EQ(handled, expected);
}

TEST(FontComboBox, DropDownAsksTheHostFirst)
{
    TCVFontComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B")});
    combo.show();
    // Starts as true, so that only the handler, running before the list is shown, can turn it
    // false.
    bool visibleWhenAsked = true;
    int asked = 0;
    combo.OnDropDown = [&](QObject*) {
        ++asked;
        visibleWhenAsked = combo.view()->isVisible();
    };
    combo.showPopup();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(visibleWhenAsked);
    combo.hidePopup();
    combo.SetItemHeight(20);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 20);
}

} // namespace

// The host measures the items; the box keeps what may be typed to MaxLength.
TEST(FontComboBox, ItemsTakeTheMeasuredHeightAndTypingKeepsToMaxLength)
{
    TCVFontComboBox box;
    box.addItems({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    box.SetItemHeight(18);
    std::vector<int32_t> asked;
    box.OnMeasureItem = [&](QObject* control, int32_t index, int32_t& height) {
        EXPECT_EQ(control, &box);
        EXPECT_EQ(height, 18);
        asked.push_back(index);
        // The height comes in holding the box's item height, and the handler may replace it: rows
        // 0, 1 and 2 become 18, 22 and 26.
        height = 18 + 4 * index;
    };
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(box.view()->sizeHintForRow(i), 18 + 4 * i) << i;
    // The number of calls is left open, since a view may ask for the same row more than once.
    EXPECT_FALSE(asked.empty());
    box.OnMeasureItem = nullptr;
    // Row 2 measured 26 before, so a height remembered from the handler would show here.
    EXPECT_EQ(box.view()->sizeHintForRow(2), 18);

    box.setEditable(true);
    box.SetMaxLength(5);
    EXPECT_EQ(box.MaxLength(), 5);
    // An editable box takes over the current item's text. Alpha already has five characters and
    // would leave no room for typing.
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("Helvetica"));
    EXPECT_EQ(box.lineEdit()->text(), QStringLiteral("Helve"));
}
