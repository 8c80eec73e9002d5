/*
 * Checks a scrolling grid of colour swatches: its geometry, the range of its gauge bar, hit
 * testing and the rendered picture. The selector holds no colours in these tests but asks for them
 * by index through a callback, which the fixture answers from a colour set library. Selection and
 * hover come back through two more callbacks that store their arguments in the fixture. A test
 * sets the swatch count first, since columns, content height and scroll range follow from it.
 */
#include "CVControls/CVColorSetSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "presets/ColorSetLib.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ColorSetSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Selector = std::make_unique<TCVColorSetSelector>();
        m_Selector->resize(200, 60);
        m_Set.LoadDefaultSet(false);
        m_Selector->OnSwatchDraw = [this](QObject*, int32_t index, uint8_t& r, uint8_t& g, uint8_t& b) {
            const TRGBTriple c = m_Set.GetColor(index);
            r = c.Red;
            g = c.Green;
            b = c.Blue;
        };
        m_Selector->OnSwatchSelect = [this](QObject*, int32_t index) { m_Selected = index; };
        m_Selector->OnSwatchMouseMove = [this](QObject*, bool hit, int32_t index) {
            m_Hit = hit;
            m_Under = index;
        };
        m_Selector->show();
        // The tests send mouse events to the widget, so the window has to be on screen before they
        // start.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Selector.get()));
    }

    // Declared before the selector and so destroyed after it, because the draw callback reads this
    // set.
    TCVColorSetLibrary m_Set;
    std::unique_ptr<TCVColorSetSelector> m_Selector;
    // -2 is no value the selector reports: it means that the callback has not run, as distinct
    // from -1 for no swatch.
    int32_t m_Selected = -2;
    bool m_Hit = true;
    int32_t m_Under = -2;
};

TEST_F(ColorSetSelectorTest, GridGeometryAndGaugeRange)
{
    m_Selector->SetSwatchCount(31);
    EXPECT_EQ(m_Selector->Columns(), 15);
    // A swatch cell is 12 wide and 11 high. 31 swatches in 15 columns make 3 rows, 3 * 11 + 1 = 34
    // pixels, which fit into the 58 visible ones, so there is nothing to scroll.
    EXPECT_EQ(m_Selector->ContentHeight(), 34);
    EXPECT_FALSE(m_Selector->GaugeBar()->isEnabled());
    EXPECT_EQ(m_Selector->GaugeBar()->geometry(), QRect(200 - 16 - 1, 1, 16, 58));

    m_Selector->SetSwatchCount(m_Set.GetCount()); // 122: 9 rows, 100 pixels
    EXPECT_EQ(m_Selector->ContentHeight(), 9 * 11 + 1);
    EXPECT_TRUE(m_Selector->GaugeBar()->isEnabled());
    // The range is the content height less the visible height, which is the widget's 60 without
    // one pixel at top and bottom: 100 - 58 = 42.
    EXPECT_EQ(m_Selector->GaugeBar()->Max(), 100 - 60 + 2);

    // Scrolling moves the grid; a new count returns it to the top.
    m_Selector->GaugeBar()->SetPosition(22);
    EXPECT_EQ(m_Selector->ScrollOffset(), 22);
    EXPECT_EQ(m_Selector->SwatchAt(0, 0), -1); // row 2's white line at 22
    EXPECT_EQ(m_Selector->SwatchAt(0, 1), 30);
    // 121 swatches still need 9 rows, so 22 would remain a valid position. The return to 0
    // therefore comes from setting the count, not from a smaller range.
    m_Selector->SetSwatchCount(m_Set.GetCount() - 1);
    EXPECT_EQ(m_Selector->ScrollOffset(), 0);
    EXPECT_EQ(m_Selector->GaugeBar()->Position(), 0);

    // Narrower than one swatch: one column, no division by zero.
    m_Selector->resize(25, 60);
    EXPECT_EQ(m_Selector->Columns(), 1);
    EXPECT_EQ(m_Selector->SwatchAt(0, 1), 0);
    m_Selector->SetSwatchCount(0);
    EXPECT_EQ(m_Selector->Columns(), 0);
    EXPECT_EQ(m_Selector->ContentHeight(), 0);
    EXPECT_EQ(m_Selector->SwatchAt(0, 1), -1);
}

TEST_F(ColorSetSelectorTest, PressesPickSwatchesButNotTheWhiteLines)
{
    m_Selector->SetSwatchCount(m_Set.GetCount());
    // Widget point = buffer point + (2, 1). Swatch 16 is row 1, column 1: colour at x 12..22, y 12..21
    // (row 2's white line at 22 covers the cell's last line).
    const struct {
        QPoint at;
        int32_t index;
    } cases[] = {{{2 + 12, 1 + 12}, 16}, {{2 + 22, 1 + 21}, 16}, {{2 + 23, 1 + 15}, -1}, {{2 + 15, 1 + 22}, -1},
                 {{2 + 15, 1 + 11}, -1}, {{2 + 0, 1 + 1}, 0},   {{2 + 180, 1 + 5}, -1}};
    for (const auto& c : cases) {
        // Reset for each case, so that a press that picks nothing cannot pass on the index of the
        // case before.
        m_Selected = -2;
        QTest::mousePress(m_Selector.get(), Qt::LeftButton, Qt::NoModifier, c.at);
        QTest::mouseRelease(m_Selector.get(), Qt::LeftButton, Qt::NoModifier, c.at);
        // A press on a white line or beside the grid does not call the select handler at all, so
        // -2 stays. The move handler does run there and reports -1.
        EXPECT_EQ(m_Selected, c.index == -1 ? -2 : c.index) << c.at.x() << "," << c.at.y();
        QTest::mouseMove(m_Selector.get(), c.at);
        EXPECT_EQ(m_Under, c.index) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(m_Hit, c.index != -1);
    }
}

TEST_F(ColorSetSelectorTest, RendersTheSetsColoursInTheVisibleBand)
{
    m_Selector->SetColor(TClassColor(0x404040));
    m_Selector->SetSwatchCount(m_Set.GetCount());
    auto expect = [this](int32_t index) {
        const TRGBTriple c = m_Set.GetColor(index);
        return qRgb(c.Red, c.Green, c.Blue);
    };
    QImage picture = m_Selector->Picture().copy();
    // Column 1 starts at x = 12 and row 1 at y = 11, so this is inside swatch 15 + 1 = 16.
    EXPECT_EQ(picture.pixel(12 + 5, 11 + 5), expect(16));
    EXPECT_EQ(picture.pixel(12 + 11, 11 + 5), qRgb(255, 255, 255)); // the white column
    EXPECT_EQ(picture.pixel(12 + 5, 11), qRgb(255, 255, 255));      // the white line on top
    EXPECT_EQ(picture.pixel(181 - 1, 5), qRgb(0x40, 0x40, 0x40));   // right of 15 columns
    m_Selector->GaugeBar()->SetPosition(33);
    picture = m_Selector->Picture().copy();
    EXPECT_EQ(picture.pixel(5, 1), expect(45)); // row 3 starts at 33
    // The picture holds only the visible band, so y counts from the scroll offset: 33 + 57 = 90
    // lies in row 8, which starts at 88, and 8 * 15 = 120.
    EXPECT_EQ(picture.pixel(5, 57), expect(120));
}

} // namespace
