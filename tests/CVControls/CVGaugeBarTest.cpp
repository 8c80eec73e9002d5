/*
 * Checks the gauge bar's layout arithmetic, range rules, mouse handling and painting. The fixture
 * places a borderless bar of 100 x 16 in a window and counts OnChange and OnUserChange separately,
 * so a test can tell changes made by the user from those made by code. Most expected numbers come
 * from that size: arrows of 16, a track of 68 and a handle of 16 with 52 pixels of travel.
 * Auto-repeat is driven by calling TimerTick directly instead of waiting for the timer. Paint
 * tests render the bar into an image filled with magenta and look for the expected colours.
 */
#include "CVControls/CVGaugeBar.h"

#include "CVControls/CVControlsLib.h"
#include "support/KeepPicture.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

class GaugeBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(300, 200);
        m_Bar = new TCVGaugeBar(m_Window.get());
        m_Bar->setGeometry(10, 10, 100, 16);
        m_Bar->SetBorderStyle(bsNone);
        m_Bar->OnChange = [this](TArrowBar*) { ++m_Changes; };
        m_Bar->OnUserChange = [this](TArrowBar*) { ++m_UserChanges; };
        m_Window->show();
    }

    // Deleting the window deletes the bar with it, so m_Bar must not be used after this.
    void TearDown() override { m_Window.reset(); }

    void PressAt(int x, int y)
    {
        // The real cursor is moved along with the event, because TimerTick gets no point and
        // paging is expected to stop at the cursor.
        QCursor::setPos(m_Bar->mapToGlobal(QPoint(x, y)));
        QTest::mousePress(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }

    std::unique_ptr<QWidget> m_Window;
    TCVGaugeBar* m_Bar = nullptr;
    int m_Changes = 0;
    int m_UserChanges = 0;
};

TEST_F(GaugeBarTest, MeasuresFollowSizeLookAndBorder)
{
    struct Case
    {
        TScrollBarKind kind;
        int width, height;
        TBorderStyle border;
        TRBStyle look;
        // The track is the inner length less both arrows: 40 - 2 * 16 = 8. A single border takes a
        // pixel from each side, so 16 x 40 becomes 14 x 38 and the track is 38 - 2 * 14 = 10. The
        // handle is as long as the bar is thick, but at most the track less one and not below
        // zero: 16 in a track of 68, 7 in a track of 8, 0 in a track of 0.
        int arrow, track, handle;
    } cases[] = {
        {sbVertical, 16, 40, bsNone, rbsDefault, 16, 8, 7},
        {sbVertical, 16, 40, bsNone, rbsMac, 15, 10, 9},
        {sbVertical, 16, 40, bsSingle, rbsDefault, 14, 10, 9},
        {sbHorizontal, 100, 16, bsNone, rbsDefault, 16, 68, 16},
        // Shorter than twice the thickness: arrows of half the length.
        {sbHorizontal, 20, 16, bsNone, rbsDefault, 10, 0, 0},
        {sbHorizontal, 20, 16, bsNone, rbsMac, 9, 2, 1},
        // An arrow of one pixel is no arrow.
        {sbHorizontal, 3, 16, bsNone, rbsDefault, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " border " << int(c.border) << " look "
                                        << int(c.look));
        m_Bar->SetKind(c.kind);
        m_Bar->SetBorderStyle(c.border);
        m_Bar->SetStyle(c.look);
        m_Bar->resize(c.width, c.height);
        EXPECT_EQ(m_Bar->GetButtonSize(), c.arrow);
        EXPECT_EQ(m_Bar->TrackLength(), c.track);
        EXPECT_EQ(m_Bar->HandleLength(), c.handle);
    }
    m_Bar->SetKind(sbHorizontal);
    m_Bar->resize(100, 16);
    m_Bar->SetStyle(rbsDefault);
    m_Bar->SetBorderStyle(bsNone);
    m_Bar->SetButtonSize(40);
    EXPECT_EQ(m_Bar->GetButtonSize(), 40);
    // An explicit size is held to half the length, so that two arrows still fit: 60 becomes 100 /
    // 2 = 50.
    m_Bar->SetButtonSize(60);
    EXPECT_EQ(m_Bar->GetButtonSize(), 50);
    m_Bar->SetShowArrows(false);
    EXPECT_EQ(m_Bar->GetButtonSize(), 0);
}

TEST_F(GaugeBarTest, HandleStartRoundsHalvesToEven)
{
    // 100 x 16: arrows of 16, a track of 68 and a handle of 16, so 52 pixels
    // of travel; over 0..8 each step is 6.5 pixels.
    m_Bar->SetMax(8);
    const struct
    {
        int position, left;
    } cases[] = {{0, 16}, {1, 22}, {2, 29}, {3, 36}, {5, 48}, {8, 68}};
    // Position 1 is 16 + 6.5 = 22.5 and goes down to 22, position 3 is 35.5 and goes up to 36,
    // position 5 is 48.5 and goes down to 48. Plain rounding up of halves would give 23 and 49.
    for (const auto& c : cases) {
        m_Bar->SetPosition(c.position);
        EXPECT_EQ(m_Bar->GetHandleRect(), QRect(c.left, 0, 16, 16)) << c.position;
    }
    m_Bar->SetKind(sbVertical);
    m_Bar->resize(16, 100);
    m_Bar->SetPosition(3);
    EXPECT_EQ(m_Bar->GetHandleRect(), QRect(0, 36, 16, 16));
}

TEST_F(GaugeBarTest, HitTestFindsTheParts)
{
    m_Bar->SetPosition(50); // handle from 42 to 58
    const struct
    {
        // The points come in pairs on both sides of each border: arrow 0 to 15, track 16 to 41,
        // handle 42 to 57, track 58 to 83, arrow 84 to 99. The last two lie just below and just
        // left of the bar and belong to no part.
        int x, y, part;
    } cases[] = {{0, 5, 1},  {15, 5, 1}, {16, 5, 2},  {41, 5, 2},  {42, 5, 3}, {57, 5, 3},
                 {58, 5, 4}, {83, 5, 4}, {84, 5, 5},  {99, 5, 5},  {50, 16, 0}, {-1, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Bar->HitTest(c.x, c.y), c.part) << c.x << "," << c.y;
    // Disabled: no handle, the track split at its centre (16 + 68 / 2).
    m_Bar->setEnabled(false);
    EXPECT_EQ(m_Bar->GetZoneRect(TCVArrowBar::bpFirstTrack), QRect(16, 0, 34, 16));
    EXPECT_EQ(m_Bar->GetZoneRect(TCVArrowBar::bpSecondTrack), QRect(50, 0, 34, 16));
    EXPECT_TRUE(m_Bar->GetZoneRect(TCVArrowBar::bpHandle).isEmpty());
}

TEST_F(GaugeBarTest, RangeSettersKeepMinBelowMaxAndPullThePositionIn)
{
    m_Bar->SetPosition(50);
    m_Changes = 0;
    m_Bar->SetMin(100);
    // The minimum stops one below the maximum of 100, and the position of 50 is pulled up to 99.
    // That counts as one change, not as a user change.
    EXPECT_EQ(m_Bar->Min(), 99);
    EXPECT_EQ(m_Bar->Position(), 99);
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(m_UserChanges, 0);
    m_Bar->SetMax(10);
    // The maximum in turn stops one above the minimum of 99.
    EXPECT_EQ(m_Bar->Max(), 100);
    // The minimum goes down first; with it still at 99 the maximum could not come down to 40.
    m_Bar->SetMin(0);
    m_Bar->SetMax(40);
    EXPECT_EQ(m_Bar->Position(), 40);

    // Loading takes a pair as it comes.
    m_Bar->SetLoading(true);
    // Outside loading, -5 would be lifted to 1, one above the minimum of 0 that is still set here.
    m_Bar->SetMax(-5);
    m_Bar->SetMin(-10);
    m_Bar->SetLoading(false);
    EXPECT_EQ(m_Bar->Max(), -5);
    EXPECT_EQ(m_Bar->Min(), -10);

    m_Bar->SetSmallChange(0);
    m_Bar->SetLargeChange(-4);
    m_Bar->SetHandleSize(-3);
    // Both steps are held to at least 1, whereas a handle size of 0 is allowed.
    EXPECT_EQ(m_Bar->SmallChange(), 1);
    EXPECT_EQ(m_Bar->LargeChange(), 1);
    EXPECT_EQ(m_Bar->HandleSize(), 0);
}

TEST_F(GaugeBarTest, ArrowStepsAtOnceThenRepeatsAndStopsAtTheEnd)
{
    m_Bar->SetPosition(50);
    m_Changes = 0;
    PressAt(95, 5);
    EXPECT_EQ(m_Bar->PressedPart(), 5);
    EXPECT_EQ(m_Bar->Position(), 51);
    EXPECT_EQ(m_Changes, 1);
    EXPECT_EQ(m_UserChanges, 1);
    // Phase 1 is the long wait before the repeat; the first tick steps once more and goes over to
    // phase 2 with its shorter interval.
    EXPECT_EQ(m_Bar->TimerPhase(), 1);
    EXPECT_EQ(m_Bar->Timer()->interval(), 600);
    EXPECT_TRUE(m_Bar->Timer()->isActive());
    m_Bar->TimerTick();
    EXPECT_EQ(m_Bar->TimerPhase(), 2);
    EXPECT_EQ(m_Bar->Timer()->interval(), 100);
    EXPECT_EQ(m_Bar->Position(), 52);
    QTest::mouseRelease(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(95, 5));
    EXPECT_EQ(m_Bar->PressedPart(), 0);
    // Releasing the button ends the repeat but leaves the timer in phase 3, the phase also seen
    // while the mouse merely hovers.
    EXPECT_EQ(m_Bar->TimerPhase(), 3);

    // At the end of the range the press changes nothing and the repeat ends
    // at the next tick.
    m_Bar->SetPosition(100);
    m_Changes = m_UserChanges = 0;
    PressAt(95, 5);
    EXPECT_EQ(m_Bar->Position(), 100);
    EXPECT_EQ(m_Bar->Timer()->interval(), 150);
    m_Bar->TimerTick();
    EXPECT_EQ(m_Bar->TimerPhase(), 3);
    EXPECT_EQ(m_Bar->Timer()->interval(), 150);
    EXPECT_EQ(m_Bar->Position(), 100);
    EXPECT_EQ(m_Changes, 0);
    EXPECT_EQ(m_UserChanges, 0);
    QTest::mouseRelease(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(95, 5));
}

TEST_F(GaugeBarTest, PagingStopsWhenTheHandleReachesTheCursor)
{
    m_Bar->SetLargeChange(10);
    PressAt(70, 5);
    EXPECT_EQ(m_Bar->PressedPart(), 4);
    EXPECT_EQ(m_Bar->Position(), 10);
    // Seven ticks are enough to get from 10 to 80; the other thirteen show that the bar stays
    // there.
    for (int tick = 0; tick < 20; ++tick)
        m_Bar->TimerTick();
    // At 70 the handle runs 52..68; at 80 it runs 58..74 and covers x = 70.
    EXPECT_EQ(m_Bar->Position(), 80);
    // One change comes from the press and seven from the ticks.
    EXPECT_EQ(m_UserChanges, 8);
    QTest::mouseRelease(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(70, 5));

    // Back toward a cursor on the first track part.
    PressAt(20, 5);
    EXPECT_EQ(m_Bar->PressedPart(), 2);
    for (int tick = 0; tick < 20; ++tick)
        m_Bar->TimerTick();
    // At 10 the handle starts at 16 + 5.2, rounded to 21, still right of the cursor at 20, so one
    // more page to 0 is needed.
    EXPECT_EQ(m_Bar->Position(), 0);
    QTest::mouseRelease(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
}

TEST_F(GaugeBarTest, DraggingTheHandleFiresBothEventsAndTheWheelOnlyChange)
{
    PressAt(20, 5); // the handle at 16..32
    EXPECT_EQ(m_Bar->PressedPart(), 3);
    EXPECT_EQ(m_Bar->Position(), 0);
    EXPECT_EQ(m_Bar->TimerPhase(), 3);
    // 52 pixels of travel for 100 steps.
    const struct
    {
        // The distance is taken from the press at x = 20, not from the previous move: 33 is 13
        // pixels on and 13 * 100 / 52 = 25, while 25 is 5 pixels on and 9.6 rounds to 10. Points
        // beyond the bar stop at the ends of the range.
        int x, position;
    } moves[] = {{33, 25}, {46, 50}, {25, 10}, {21, 2}, {200, 100}, {-50, 0}};
    int expected = 0;
    for (const auto& m : moves) {
        QTest::mouseMove(m_Bar, QPoint(m.x, 5));
        EXPECT_EQ(m_Bar->Position(), m.position) << m.x;
        EXPECT_EQ(m_Changes, ++expected);
        EXPECT_EQ(m_UserChanges, expected);
    }
    QTest::mouseRelease(m_Bar, Qt::LeftButton, Qt::NoModifier, QPoint(-50, 5));

    m_Bar->SetSmallChange(3);
    m_Changes = m_UserChanges = 0;
    const struct
    {
        // A full notch is 120 and moves by the small change of 3, so 240 gives 6. Half a notch
        // back would be 1.5 and takes off 1, from 6 to 5.
        int delta, position;
    } wheels[] = {{240, 6}, {-60, 5}, {120, 8}};
    for (const auto& w : wheels) {
        const QPointF at(50, 8);
        QWheelEvent wheel(at, m_Bar->mapToGlobal(at), QPoint(), QPoint(0, w.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_Bar, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(m_Bar->Position(), w.position) << w.delta;
    }
    EXPECT_EQ(m_Changes, 3);
    EXPECT_EQ(m_UserChanges, 0);
}

TEST_F(GaugeBarTest, HotPartFollowsTheMouse)
{
    m_Bar->SetPosition(50);
    QTest::mouseMove(m_Bar, QPoint(45, 5));
    EXPECT_EQ(m_Bar->HotPart(), 3);
    EXPECT_EQ(m_Bar->TimerPhase(), 3);
    QTest::mouseMove(m_Bar, QPoint(90, 5));
    EXPECT_EQ(m_Bar->HotPart(), 5);
    m_Bar->StopTimer();
    // Stopping the timer also forgets the hot part, although the mouse has not moved.
    EXPECT_EQ(m_Bar->HotPart(), 0);
    EXPECT_FALSE(m_Bar->Timer()->isActive());
}

QImage Render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Magenta is a marker: a pixel that still has it afterwards was not painted.
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

TEST_F(GaugeBarTest, FlatLookPaintsFramesHandleAndArrows)
{
    m_Bar->SetStyle(rbsMac);
    m_Bar->SetBorderStyle(bsSingle);
    m_Bar->resize(120, 18);
    m_Bar->SetPosition(50);
    const QImage image = Render(m_Bar);
    KeepPicture(image, QStringLiteral("gauge-flat"), 6);
    // Client 118 x 16 from (1, 1): arrows of 15, track 88, handle 16 at 15 + 36.
    const QRect handle = m_Bar->GetHandleRect().translated(1, 1);
    EXPECT_EQ(handle, QRect(52, 1, 16, 16));
    EXPECT_EQ(QColor(image.pixel(handle.left(), 8)), ClassColorToQColor(clWindowFrame));
    EXPECT_EQ(QColor(image.pixel(handle.left() + 2, handle.top() + 2)), ClassColorToQColor(m_Bar->HandleColor()));
    // The sunken border and the arrow's outline.
    EXPECT_EQ(QColor(image.pixel(0, 0)), ClassColorToQColor(clBtnShadow));
    EXPECT_EQ(QColor(image.pixel(119, 17)), ClassColorToQColor(clBtnHighlight));
    EXPECT_EQ(QColor(image.pixel(1, 8)), ClassColorToQColor(clWindowFrame));
    // The left arrow's glyph sits in the button.
    bool glyph = false;
    // Only the presence of text colour between the button's edges is checked, not the exact shape
    // of the glyph.
    for (int x = 3; x < 14; ++x)
        glyph |= QColor(image.pixel(x, 9)) == ClassColorToQColor(clBtnText);
    EXPECT_TRUE(glyph);
    // No pixel left unpainted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;

    // Disabled: no handle; the track is button face where the handle stood.
    m_Bar->setEnabled(false);
    const QImage disabled = Render(m_Bar);
    // The rectangle from before disabling is used, because a disabled bar reports an empty one.
    EXPECT_EQ(QColor(disabled.pixel(handle.center())), ClassColorToQColor(clBtnFace));
}

TEST_F(GaugeBarTest, StyledAndPlainLooksPaintEveryPixel)
{
    m_Bar->resize(120, 18);
    m_Bar->SetPosition(30);
    for (const bool themed : {true, false}) {
        SetThemeServicesEnabled(themed);
        const QImage image = Render(m_Bar);
        KeepPicture(image, themed ? QStringLiteral("gauge-styled") : QStringLiteral("gauge-plain"), 6);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixel(x, y), QColor(Qt::magenta).rgb()) << themed << " " << x << "," << y;
    }
    // The fixture's TearDown does not touch the switch, so the test restores it for those that
    // follow.
    SetThemeServicesEnabled(true);
}

} // namespace
