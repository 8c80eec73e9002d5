/*
 * Drives the angle dial and the light position disc through their setters, synthetic mouse and key
 * events, and rendering into an image. The tests build their own controls, so no state passes
 * between them. Mouse points are in control pixels with y downward, which makes angles grow
 * clockwise from the right. Callbacks count the announcements, which separates a value that was
 * stored again from one that was left alone.
 */
#include "CVControls/CVAngleEdit.h"
#include "CVControls/CVLightPosEdit.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ArcCase
{
    int32_t min;
    int32_t max;
    int32_t set;
    int32_t expected;
};

TEST(AngleEditTest, SetAngleClampsIntoTheArc)
{
    // A value outside the arc goes to the end that is nearer round the circle: for 0..90, 300 is
    // 60 degrees from 0 but 210 from 90, so 0 wins. Values above 360 are not wrapped first: 500
    // gives 360, although its equivalent 140 lies closer to 270.
    const ArcCase cases[] = {
        {0, 90, 100, 90}, {0, 90, 300, 0},   {0, 90, -5, 0},     {0, 90, 45, 45},
        {270, 360, 200, 270}, {270, 360, 100, 360}, {270, 360, 500, 360}, {0, 360, -30, 0},
    };
    for (const ArcCase& c : cases) {
        TCVAngleEdit edit;
        edit.SetMinAngle(c.min);
        edit.SetMaxAngle(c.max);
        edit.SetAngle(1); // away from the set value, so that it is not equal
        edit.SetAngle(c.set);
        EXPECT_EQ(edit.Angle(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }
}

TEST(AngleEditTest, EqualityIsTestedBeforeClamping)
{
    TCVAngleEdit edit;
    int changes = 0;
    edit.AngleChanged = [&](QObject* sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    };
    // The count of 1 also shows that a new control does not start at 360.
    edit.SetAngle(360);
    EXPECT_EQ(changes, 1);
    edit.SetAngle(360);
    EXPECT_EQ(changes, 1);
    edit.SetAngle(400); // differs from 360 before clamping: stored again and announced
    EXPECT_EQ(edit.Angle(), 360);
    EXPECT_EQ(changes, 2);
}

TEST(AngleEditTest, DraggingFollowsTheQuadrant)
{
    struct DragCase
    {
        QPoint offset;
        int32_t expected;
    };
    // Straight right reads as 360, not 0. Angles are rounded to whole degrees: (10, 1) is 5.71
    // degrees and gives 6, and its opposite (-10, -1) gives 186.
    const DragCase cases[] = {
        {{10, 0}, 360}, {{0, 10}, 90},  {{-10, 0}, 180}, {{0, -10}, 270}, {{10, 10}, 45},
        {{-10, 10}, 135}, {{-10, -10}, 225}, {{10, -10}, 315}, {{10, 1}, 6}, {{-10, -1}, 186},
    };
    for (const DragCase& c : cases) {
        TCVAngleEdit edit;
        // No case expects 200, so a drag that did nothing would fail in all of them.
        edit.SetAngle(200);
        // The centre below is half this width; another default size would shift every offset.
        ASSERT_EQ(edit.width(), 38);
        const QPoint centre(19, 19);
        // The press alone does not move the pointer.
        QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, centre + c.offset);
        EXPECT_EQ(edit.Angle(), 200);
        // A move event has no button of its own; the held left button is passed in the separate
        // buttons argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(centre + c.offset), QPointF(centre + c.offset), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &move);
        EXPECT_EQ(edit.Angle(), c.expected) << c.offset.x() << "," << c.offset.y();
        QTest::mouseRelease(&edit, Qt::LeftButton, Qt::NoModifier, centre + c.offset);
        EXPECT_FALSE(edit.Dragging());
    }
}

TEST(AngleEditTest, MovesWithoutAPressAndAtTheCentreChangeNothing)
{
    TCVAngleEdit edit;
    edit.SetSize(aeSmall);
    ASSERT_EQ(edit.size(), QSize(28, 28));
    edit.SetAngle(30);
    // This point lies straight right of the centre (14, 14), so following it would have given 360
    // instead of 30.
    QMouseEvent move(QEvent::MouseMove, QPointF(27, 14), QPointF(27, 14), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &move);
    EXPECT_EQ(edit.Angle(), 30);
    // Here the button is down, but a pointer exactly on the centre has no direction, so the old
    // angle must stay.
    QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(14, 14));
    QMouseEvent centre(QEvent::MouseMove, QPointF(14, 14), QPointF(14, 14), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &centre);
    EXPECT_EQ(edit.Angle(), 30);
}

TEST(AngleEditTest, KeysStepByTheIncrements)
{
    TCVAngleEdit edit;
    edit.SetAngle(100);
    // The arrow keys move by this 2 and the page keys by 10, so the four presses run 110, 108, 98
    // and back to 100.
    edit.SetIncrement(2);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    EXPECT_EQ(edit.Angle(), 110);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Angle(), 108);
    QTest::keyClick(&edit, Qt::Key_PageDown);
    EXPECT_EQ(edit.Angle(), 98);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Angle(), 100);
}

TEST(AngleEditTest, PaintsTheDialOnItsBackgroundWithThePointer)
{
    TCVAngleEdit edit;
    edit.SetBackgroundColor(TClassColor(0x00FF00)); // green in either packing
    edit.SetLineColor(TClassColor(0x0000FF));       // red, low byte
    edit.SetAngle(90);
    QImage image(edit.size(), QImage::Format_RGB32);
    edit.render(&image);
    // The dial's corners are transparent, so the background shows there.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0, 255, 0));
    // Centre mark 3 x 3 from (18, 18) and the pointer straight down to (19, 36).
    EXPECT_EQ(QColor(image.pixel(18, 18)), QColor(255, 0, 0));
    // The last pixel of the 3 x 3 mark, which spans 18 to 20 both ways.
    EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(19, 35)), QColor(255, 0, 0));
    // Right of the centre, where a pointer at 0 or 360 degrees would run.
    EXPECT_NE(QColor(image.pixel(28, 19)), QColor(255, 0, 0));
    // One pixel past the pointer's end, so a pointer drawn too long is caught.
    EXPECT_NE(QColor(image.pixel(19, 37)), QColor(255, 0, 0));
}

TEST(LightPosEditTest, PressOnTheDiscMovesTheLight)
{
    struct PressCase
    {
        QPoint at;
        float x;
        float y;
    };
    // A pixel p maps to 2 * p / 76 - 1 on both axes: 57 gives 0.5, 19 gives -0.5 and the middle,
    // 38, gives 0.
    const PressCase cases[] = {
        {{38, 38}, 0.0f, 0.0f}, {{57, 19}, 0.5f, -0.5f}, {{19, 57}, -0.5f, 0.5f}, {{3, 38}, 2.0f * 3 / 76 - 1, 0.0f}};
    for (const PressCase& c : cases) {
        TCVLightPosEdit edit;
        ASSERT_EQ(edit.size(), QSize(76, 76));
        int changes = 0;
        edit.OnPositionChange = [&](QObject*) { ++changes; };
        QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_FLOAT_EQ(edit.PositionX(), c.x);
        EXPECT_FLOAT_EQ(edit.PositionY(), c.y);
        // Unlike the dial, the press itself already moves the value, and it announces once even
        // where both coordinates change.
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(edit.Dragging());
        QTest::mouseRelease(&edit, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_FALSE(edit.Dragging());
    }
}

TEST(LightPosEditTest, OffTheDiscNothingMoves)
{
    TCVLightPosEdit edit;
    int changes = 0;
    edit.OnPositionChange = [&](QObject*) { ++changes; };
    // A corner, and a point just outside the disc's radius (cx * cy = 38 * 38).
    for (const QPoint p : {QPoint(2, 2), QPoint(38, 0), QPoint(73, 73)}) {
        // (38, 0) is 38 pixels above the centre, a squared distance of 1444 that equals the limit,
        // so the limit itself counts as outside.
        QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, p);
        EXPECT_FALSE(edit.Dragging());
        QTest::mouseRelease(&edit, Qt::LeftButton, Qt::NoModifier, p);
    }
    EXPECT_EQ(changes, 0);
    // 0.25 is the starting position on both axes, which the ignored presses must leave in place.
    EXPECT_FLOAT_EQ(edit.PositionX(), 0.25f);
    EXPECT_FLOAT_EQ(edit.PositionY(), 0.25f);

    // A drag leaving the disc stops following it, and follows again inside.
    QTest::mousePress(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(38, 38));
    // Leaving the disc does not end the drag: the position holds at 0 and the later move inside
    // needs no new press.
    QMouseEvent out(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_FLOAT_EQ(edit.PositionX(), 0.0f);
    QMouseEvent in(QEvent::MouseMove, QPointF(48, 38), QPointF(48, 38), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &in);
    EXPECT_FLOAT_EQ(edit.PositionX(), 2.0f * 48 / 76 - 1);
    // The press and the move back inside count; the move outside announces nothing.
    EXPECT_EQ(changes, 2);
}

TEST(LightPosEditTest, SettersAnnounceOnlyChanges)
{
    TCVLightPosEdit edit;
    int changes = 0;
    edit.OnPositionChange = [&](QObject*) { ++changes; };
    // Both calls repeat the starting position, so nothing is announced.
    edit.SetPositionX(0.25f);
    edit.SetPositionY(0.25f);
    EXPECT_EQ(changes, 0);
    edit.SetPositionX(-1.0f);
    edit.SetPositionY(0.5f);
    EXPECT_EQ(changes, 2);
    // The pixel mapping in reverse: x = -1 gives column 0, and y = 0.5 gives 1.5 * 76 / 2 = 57.
    EXPECT_EQ(edit.MarkerCentre(), QPoint(0, 57));
}

TEST(LightPosEditTest, MarkerOnTheLeftEdgeIsHalfClipped)
{
    TCVLightPosEdit edit;
    // The background has to differ from all drawn colours, since the checks below tell drawn
    // pixels from bare ones by it.
    edit.SetColor(TClassColor(0xFF00FF)); // magenta, not in the artwork
    edit.SetPositionX(-1.0f);
    edit.SetPositionY(0.0f);
    QImage image(edit.size(), QImage::Format_RGB32);
    edit.render(&image);
    // The corner lies outside the disc and away from the marker, so it shows the plain background.
    const QColor corner(image.pixel(0, 0));
    EXPECT_EQ(corner, QColor(255, 0, 255));
    // The marker's centre sits on the left edge: its right half is drawn there
    // (the marker's own yellow), where the bare background would show.
    const QColor centre(image.pixel(0, 38));
    EXPECT_GT(centre.red(), 200);
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.blue(), 100);
    EXPECT_NE(QColor(image.pixel(5, 38)), QColor(255, 0, 255));
    // The disc is shaded inside its mask.
    EXPECT_NE(QColor(image.pixel(38, 38)), QColor(255, 0, 255));
}

} // namespace
