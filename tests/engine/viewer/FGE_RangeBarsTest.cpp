#include "engine/viewer/FGE_RangeBars.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A horizontal bar without frame, so client and widget coordinates agree.
struct Bar {
    QWidget parent;
    TCustomRangeBar& bar = *new TCustomRangeBar(&parent);
    Bar(int width, bool arrows, int range, int window)
    {
        parent.resize(1000, 1000);
        bar.SetBorderStyle(0);
        bar.SetShowArrows(arrows);
        bar.resize(width, 16);
        bar.SetParams(range, window);
    }
};

}  // namespace

TEST(RangeBar, HandleGeometry)
{
    struct Case {
        int width;
        bool arrows;
        int range, window;
        float position;
        int start, length;  // an empty handle has length 0
    } cases[] = {
        {200, false, 1000, 100, 0, 0, 20},
        {200, false, 1000, 100, 900, 180, 20},
        {232, true, 1000, 100, 450, 16 + 90, 20},       // two 16-pixel buttons
        {200, false, 100000, 100, 0, 0, 17},            // minimum handle
        {200, false, 100000, 100, 99900, 183, 17},      // moves over 200 - 17 pixels
        {200, false, 100000, 100, 49950, 92, 17},       // round(183 / 2) = 92 (half to even)
        {200, false, 100, 100, 0, 0, 200},              // window covers the range: whole track
        {17, false, 1000, 10, 0, 0, 0},                 // track of 17 pixels: no handle
        {49, true, 1000, 10, 0, 0, 0},                  // 49 - 2 * 16 = 17: no handle either
        {50, true, 1000, 10, 0, 16, 17},                // 50 - 32 = 18 > 17: a handle
    };
    for (const Case& c : cases) {
        Bar b(c.width, c.arrows, c.range, c.window);
        b.bar.SetPosition(c.position);
        const QRect h = b.bar.GetHandleRect();
        SCOPED_TRACE(testing::Message() << c.width << " " << c.range << "/" << c.window << " @" << c.position);
        EXPECT_EQ(h.isEmpty() ? 0 : h.width(), c.length);
        if (!h.isEmpty()) {
            EXPECT_EQ(h.left(), c.start);
        }
    }
}

TEST(RangeBar, ButtonSizeAndZones)
{
    QWidget parent;
    TArrowBar& a = *new TArrowBar(&parent);
    a.SetBorderStyle(0);
    a.resize(100, 16);
    EXPECT_EQ(a.GetButtonSize(), 16);
    a.SetButtonSize(20);
    EXPECT_EQ(a.GetButtonSize(), 20);
    a.resize(30, 16);
    EXPECT_EQ(a.GetButtonSize(), 15);  // cut to half the length
    a.SetStyle(rbsMac);
    EXPECT_EQ(a.GetButtonSize(), 14);
    a.resize(3, 16);
    EXPECT_EQ(a.GetButtonSize(), 0);  // 1 - 1 = 0
    a.SetShowArrows(false);
    a.resize(100, 16);
    EXPECT_EQ(a.GetButtonSize(), 0);
    a.SetStyle(rbsDefault);
    a.SetShowArrows(true);
    a.SetButtonSize(0);
    a.SetBorderStyle(1);
    EXPECT_EQ(a.ClientRect(), QRect(0, 0, 98, 14));
    EXPECT_EQ(a.GetButtonSize(), 14);

    Bar b(232, true, 1000, 100);
    b.bar.SetPosition(450);  // handle 106..126
    struct {
        int x, zone;
    } zones[] = {{0, 1}, {15, 1}, {16, 2}, {105, 2}, {106, 3}, {125, 3}, {126, 4}, {215, 4}, {216, 5}, {231, 5},
                 {232, 0}, {-1, 0}};
    for (auto z : zones)
        EXPECT_EQ(b.bar.HitTest(z.x, 5), z.zone) << z.x;
    Bar v(16, true, 1000, 100);
    v.bar.SetKind(1);
    v.bar.resize(16, 232);
    v.bar.SetParams(1000, 100);
    EXPECT_EQ(v.bar.HitTest(5, 20), 3);
    EXPECT_EQ(v.bar.HitTest(5, 110), 4);
    EXPECT_EQ(v.bar.GetHandleRect(), QRect(0, 16, 16, 20));
}

TEST(RangeBar, HoldingAButtonRepeatsUntilTheEnd)
{
    Bar b(232, true, 1000, 100);
    b.bar.SetPosition(20);
    int changes = 0, userChanges = 0;
    b.bar.OnChange = [&](TArrowBar*) { ++changes; };
    b.bar.OnUserChange = [&](TArrowBar*) { ++userChanges; };
    Mouse(&b.bar, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(b.bar.Position(), 12);  // at once
    EXPECT_EQ(b.bar.TimerMode(), TArrowBar::tmFirstDelay);
    EXPECT_EQ(b.bar.Timer()->interval(), 600);
    EXPECT_TRUE(b.bar.Timer()->isActive());
    b.bar.TimerHandler();  // after the first delay
    EXPECT_EQ(b.bar.Position(), 4);
    EXPECT_EQ(b.bar.Timer()->interval(), 100);
    b.bar.TimerHandler();
    EXPECT_EQ(b.bar.Position(), 0);
    b.bar.TimerHandler();  // no more movement: the hover watch takes over
    EXPECT_EQ(b.bar.TimerMode(), TArrowBar::tmHover);
    EXPECT_EQ(b.bar.Timer()->interval(), 150);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(userChanges, 3);
    Mouse(&b.bar, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(b.bar.DragZone(), 0);

    b.bar.SetPosition(500);  // set by a program: no user change
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(userChanges, 3);
}

TEST(RangeBar, PagingStopsWhenTheHandleReachesTheCursor)
{
    Bar b(200, false, 1000, 100);  // handle 20 pixels, offset = position / 5
    Mouse(&b.bar, QEvent::MouseButtonPress, {150, 5});
    EXPECT_EQ(b.bar.Position(), 100);
    for (int i = 0; i < 20; ++i)
        b.bar.TimerHandler();
    // Positions 700 (handle 140..160) covers the cursor: no further page.
    EXPECT_EQ(b.bar.Position(), 700);
    Mouse(&b.bar, QEvent::MouseButtonRelease, {150, 5}, Qt::NoButton);
}

TEST(RangeBar, DraggingTheHandle)
{
    // Large handle: the change is range * delta / track.
    Bar big(200, false, 1000, 100);
    Mouse(&big.bar, QEvent::MouseButtonPress, {10, 5});
    EXPECT_EQ(big.bar.DragZone(), TArrowBar::zHandle);
    EXPECT_EQ(big.bar.TimerMode(), TArrowBar::tmHover);
    Mouse(&big.bar, QEvent::MouseMove, {30, 5});
    EXPECT_FLOAT_EQ(big.bar.Position(), 100);
    Mouse(&big.bar, QEvent::MouseMove, {500, 5});
    EXPECT_FLOAT_EQ(big.bar.Position(), 900);  // clamped
    Mouse(&big.bar, QEvent::MouseButtonRelease, {500, 5}, Qt::NoButton);

    // Minimum handle: the handle's free travel is track - 17.
    Bar small(200, false, 100000, 100);
    Mouse(&small.bar, QEvent::MouseButtonPress, {5, 5});
    Mouse(&small.bar, QEvent::MouseMove, {5 + 61, 5});
    EXPECT_FLOAT_EQ(small.bar.Position(), 33300);  // round(61 * 99900 / 183)
    EXPECT_EQ(small.bar.GetHandleRect().left(), 61);
}

TEST(RangeBar, CentredBarKeepsTheCentreWhenTheRangeGrows)
{
    Bar b(200, false, 1000, 100);
    b.bar.SetCentered(true);
    b.bar.SetPosition(300);  // centre at 350 of 1000
    b.bar.SetParams(2000, 100);
    EXPECT_FLOAT_EQ(b.bar.Position(), 650);  // centre at 700 of 2000
    b.bar.SetParams(2000, 300);
    EXPECT_FLOAT_EQ(b.bar.Position(), 550);
    b.bar.SetParams(-5, -5);  // negative values are taken as 0; window 0 is the bar's width
    EXPECT_EQ(b.bar.Range(), 0);
    EXPECT_EQ(b.bar.EffectiveWindow(), 200);
    EXPECT_FLOAT_EQ(b.bar.Position(), 0);

    Bar plain(200, false, 1000, 0);  // window follows the bar's width
    plain.bar.SetCentered(true);
    plain.bar.SetPosition(400);      // centre 500
    plain.parent.show();             // a hidden widget gets its resize events only when shown
    plain.bar.resize(400, 16);
    EXPECT_EQ(plain.bar.EffectiveWindow(), 400);
    EXPECT_FLOAT_EQ(plain.bar.Position(), 300);
}

TEST(RangeBar, WheelMovesByTheIncrement)
{
    Bar b(200, false, 1000, 100);
    b.bar.SetPosition(100);
    int userChanges = 0;
    b.bar.OnUserChange = [&](TArrowBar*) { ++userChanges; };
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&b.bar, &down);
    EXPECT_FLOAT_EQ(b.bar.Position(), 92);
    EXPECT_TRUE(down.isAccepted());
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&b.bar, &up);
    EXPECT_FLOAT_EQ(b.bar.Position(), 108);
    EXPECT_EQ(userChanges, 0);
}

TEST(RangeBar, ColourHelpersAndBothStylesPaint)
{
    EXPECT_EQ(ShiftColor(0x102030, 24), 0x283848u);
    EXPECT_EQ(ShiftColor(0xF0F005, -10), 0xE6E600u);
    EXPECT_EQ(BlendColors(0xFFFFFF, 0x000000, 128), 0x7F7F7Fu);
    for (TRBStyle style : {rbsDefault, rbsMac}) {
        Bar b(200, true, 1000, 100);
        b.bar.SetStyle(style);
        QImage shot = b.bar.grab().toImage();
        EXPECT_EQ(shot.width(), 200);
        // The track is drawn in more than one colour (buttons, track, handle).
        QSet<QRgb> colours;
        for (int x = 0; x < 200; ++x)
            colours.insert(shot.pixel(x, 8));
        EXPECT_GT(colours.size(), 2) << int(style);
    }
}

TEST(RangeBar, NoHandleIsPaintedWhenTheBarIsNotDrawnEnabled)
{
    // Flat look with distinct colours: the handle fills with HandleColor, a
    // track that is not drawn enabled with ButtonColor.
    struct Case {
        int range, window;
        bool enabled;
        QRgb after;  // a pixel of the track after the enabled handle's place
    } cases[] = {
        {1000, 100, true, qRgb(0, 0, 255)},   // the bar's own colour
        {100, 100, true, qRgb(0, 255, 0)},    // the window covers the range
        {1000, 100, false, qRgb(0, 255, 0)},  // the control is disabled
    };
    for (const Case& c : cases) {
        Bar b(200, false, c.range, c.window);
        b.bar.SetStyle(rbsMac);
        b.bar.SetShowHandleGrip(false);
        b.bar.SetHandleColor(0x0000FF);  // red (red in the low byte)
        b.bar.SetButtonColor(0x00FF00);  // green
        b.bar.SetColor(0xFF0000);        // blue
        b.bar.SetHighLightColor(0xFF0000);
        b.bar.SetBackgnd(bgSolid);
        b.bar.SetPosition(50);  // an enabled handle at 10..30
        b.bar.setEnabled(c.enabled);
        SCOPED_TRACE(testing::Message() << c.range << "/" << c.window << " enabled " << c.enabled);
        EXPECT_EQ(b.bar.GetZoneRect(TArrowBar::zHandle).isEmpty(), !b.bar.DrawEnabled());
        const QImage shot = b.bar.grab().toImage();
        EXPECT_EQ(shot.pixel(20, 8), b.bar.DrawEnabled() ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
        EXPECT_EQ(shot.pixel(50, 8), c.after);
    }
}

TEST(RangeBar, HoverWatchEndsWhenTheCursorLeavesEvenWhileDragging)
{
    Bar b(200, false, 1000, 100);
    Mouse(&b.bar, QEvent::MouseMove, {10, 5}, Qt::NoButton);
    EXPECT_EQ(b.bar.HotZone(), TArrowBar::zHandle);
    Mouse(&b.bar, QEvent::MouseButtonPress, {10, 5});
    EXPECT_EQ(b.bar.TimerMode(), TArrowBar::tmHover);
    QCursor::setPos(b.bar.mapToGlobal(QPoint(10, 5)));
    b.bar.TimerHandler();  // still over the bar: the watch goes on
    EXPECT_TRUE(b.bar.Timer()->isActive());
    EXPECT_EQ(b.bar.HotZone(), TArrowBar::zHandle);
    QCursor::setPos(b.bar.mapToGlobal(QPoint(10, 300)));
    b.bar.TimerHandler();  // the handle is still held, the cursor is off the bar
    EXPECT_FALSE(b.bar.Timer()->isActive());
    EXPECT_EQ(b.bar.HotZone(), TArrowBar::zNone);
    EXPECT_EQ(b.bar.DragZone(), TArrowBar::zHandle);
    Mouse(&b.bar, QEvent::MouseButtonRelease, {10, 300}, Qt::NoButton);
}
