/*
 * Checks a panel with two overlapping colour swatches by clicking on it, calling its setters and
 * reading pixels back from its rendered picture. Every test starts from a fresh 60 x 60 panel with
 * a grey ground, whose callbacks bump counters in the fixture, so an event shows up as a count and
 * a colour as a pixel. Colours passed in carry red in the low byte, while the picture's pixels
 * carry it in the high byte, so the same colour is written in reverse order on the two sides of a
 * comparison.
 */
#include "CVControls/CVColorSelector.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ColorSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Panel = std::make_unique<TCVColorSelectorPanel>();
        m_Panel->resize(60, 60);
        m_Panel->SetColor(TClassColor(0x808080));
        // The callbacks capture the fixture and only count, so a test can tell an event that fired
        // twice from one that fired once.
        m_Panel->OnActiveColorChange = [this](QObject*) { ++m_ActiveChanges; };
        m_Panel->OnFrontColorDblClick = [this](QObject*) { ++m_FrontDouble; };
        m_Panel->OnBackColorDblClick = [this](QObject*) { ++m_BackDouble; };
    }

    void Click(QPoint p) { QTest::mouseClick(m_Panel.get(), Qt::LeftButton, Qt::NoModifier, p); }

    std::unique_ptr<TCVColorSelectorPanel> m_Panel;
    int m_ActiveChanges = 0;
    int m_FrontDouble = 0;
    int m_BackDouble = 0;
};

TEST_F(ColorSelectorTest, SwatchesAreTwoThirdsOfTheWidth)
{
    EXPECT_EQ(m_Panel->SwatchSize(), 40);
    // The front swatch sits in the lower right corner: 60 - 40 = 20, so it covers 20..59 both
    // ways, while the back one covers 0..39. They overlap in 20..39.
    EXPECT_EQ(m_Panel->FrontRect(), QRect(20, 20, 40, 40));
    TCVColorSelectorPanel fresh;
    EXPECT_EQ(fresh.size(), QSize(37, 37));
    // Two thirds of 37 is 24.67, and 25 is expected, so the size is not simply truncated.
    EXPECT_EQ(fresh.SwatchSize(), 25);
    EXPECT_EQ(fresh.FrontColor(), TClassColor(0xFFFFFF));
    EXPECT_EQ(fresh.BackColor(), TClassColor(0));
}

TEST_F(ColorSelectorTest, ClicksChooseTheActiveSwatchAndTheOverlapIsTheFront)
{
    // The steps build on each other: changes is the running total of events, not the count for one
    // step, so reordering or inserting a row alters the rows after it.
    const struct {
        QPoint at;
        int active, changes;
    } steps[] = {
        {{5, 5}, 1, 1},   // the back swatch alone
        {{30, 30}, 0, 2}, // where both overlap
        {{30, 30}, 0, 2}, // already active: no event
        {{55, 5}, 0, 2},  // the panel's corner outside both
        {{10, 35}, 1, 3}, // the back swatch below the front's top
    };
    for (const auto& s : steps) {
        Click(s.at);
        EXPECT_EQ(m_Panel->ActiveColor(), s.active) << s.at.x() << "," << s.at.y();
        EXPECT_EQ(m_ActiveChanges, s.changes) << s.at.x() << "," << s.at.y();
    }
    // One double click for each region: the overlap counts for the front, (2, 2) for the back, and
    // (58, 2) lies outside both and must count for neither.
    QTest::mouseDClick(m_Panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseDClick(m_Panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseDClick(m_Panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(58, 2));
    EXPECT_EQ(m_FrontDouble, 1);
    EXPECT_EQ(m_BackDouble, 1);

    // Refused: neither clicks nor setters change anything.
    m_Panel->OnAllowEdit = [](QObject*, bool& allow) { allow = false; };
    // The back swatch is active at this point, so a click or setter that got through would turn
    // the active index to 0, and the front colour would leave its initial white.
    Click({30, 30});
    m_Panel->SetActiveColor(0);
    m_Panel->SetFrontColor(TClassColor(0x123456));
    QTest::mouseDClick(m_Panel.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(m_Panel->ActiveColor(), 1);
    EXPECT_EQ(m_Panel->FrontColor(), TClassColor(0xFFFFFF));
    EXPECT_EQ(m_FrontDouble, 1);
}

TEST_F(ColorSelectorTest, FramesMarkTheActiveSwatch)
{
    m_Panel->SetBackColor(TClassColor(0x00FF00));
    m_Panel->SetBorderColor(TClassColor(0xFF0000)); // blue in the class packing
    // A deep copy keeps these pixels independent of later redraws.
    QImage image = m_Panel->Picture().copy();
    // This is the lower left corner of the front swatch. It lies below the back swatch, which ends
    // at y = 39, so only the front's frame can colour it.
    EXPECT_EQ(image.pixel(20, 59) & 0xFFFFFF, 0xFF0000u);  // front frame, active: red
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);    // back frame: the border colour
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x00FF00u);    // back fill
    EXPECT_EQ(image.pixel(30, 30) & 0xFFFFFF, 0xFFFFFFu);  // the front covers the overlap
    EXPECT_EQ(image.pixel(59, 0) & 0xFFFFFF, 0x808080u);   // the panel
    // With the back swatch active the two frame colours trade places: red goes to the back and the
    // border colour to the front.
    m_Panel->SetActiveColor(1);
    m_Panel->SetShowColorBorder(true);
    image = m_Panel->Picture().copy();
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(20, 59) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);    // the white inner frame
    // The right edge of the back swatch from outside in: frame at 39, white ring at 38, fill from
    // 37 on. Row 10 is above the front swatch, so nothing covers it.
    EXPECT_EQ(image.pixel(38, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(37, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.pixel(58, 58) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ColorSelectorTest, AlphaFadesTowardThePanelColour)
{
    m_Panel->SetFrontColor(TClassColor(0x0000FF)); // red
    EXPECT_EQ(m_Panel->Picture().pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
    m_Panel->SetAlpha(128);
    const QRgb p = m_Panel->Picture().pixel(40, 40);
    // The colour is weighted by alpha and the panel's grey (128) by 255 - alpha: (32640 + 16256) /
    // 256 = 191 for red, and 16256 / 256 = 63 for green, rounded down.
    EXPECT_EQ(qRed(p), (128 * 255 + 127 * 128) / 256);
    EXPECT_EQ(qGreen(p), 127 * 128 / 256);
    // The weights add up to 255 but the divisor is 256, so even grey blended with the same grey
    // loses one step, from 128 to 127.
    EXPECT_EQ(m_Panel->Picture().pixel(59, 0) & 0xFFFFFF, 0x7F7F7Fu); // (128 x 128 + 127 x 128) div 256
}

TEST_F(ColorSelectorTest, FrontNoiseOnlyBrightensTheInnerPixels)
{
    // The noise adds one amount to all three channels. Red shows it undistorted, since 100 + 91 =
    // 191 stays below 255, while blue is cut off at 255 once the amount passes 55.
    const int base[3] = {100, 60, 200}; // red never reaches 255, blue does
    m_Panel->SetFrontColor(TClassColor(base[0] | (base[1] << 8) | (base[2] << 16)));
    m_Panel->SetFrontNoise(true);
    const QImage image = m_Panel->Picture().copy();
    const QRect front = m_Panel->FrontRect();
    int brighter = 0;
    for (int y = front.top(); y <= front.bottom(); ++y)
        for (int x = front.left(); x <= front.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Two pixels on each side stay free of noise, which leaves 22..57, or 36 x 36 pixels.
            const bool inner = x >= front.left() + 2 && x <= front.right() - 2 && y >= front.top() + 2 &&
                               y <= front.bottom() - 2;
            if (!inner)
                continue;
            const int r = qRed(p) - base[0];
            ASSERT_GE(r, 0);
            ASSERT_LE(r, 91);
            EXPECT_EQ(qGreen(p), base[1] + r);
            EXPECT_EQ(qBlue(p), std::min(255, base[2] + r));
            brighter += r > 0;
        }
    // More than half of the 1296 inner pixels must be brighter. An exact count would not do,
    // because an added amount of 0 is also allowed.
    EXPECT_GT(brighter, 36 * 36 / 2);
    // The two outer rings: the frame and one plain ring.
    EXPECT_EQ(image.pixel(front.left() + 1, front.top() + 10) & 0xFFFFFF, qRgb(100, 60, 200) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(front.right() - 1, front.top() + 10) & 0xFFFFFF, qRgb(100, 60, 200) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(front.left() + 10, front.bottom() - 1) & 0xFFFFFF, qRgb(100, 60, 200) & 0xFFFFFF);
}

} // namespace
