#include "ToolsTestSupport.h"

#include "tools/BrushToolCursorManager.h"
#include "tools/StampToolCursorManager.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct CrossSetup
{
    TCVBrushTip Tip;
    ToolSetup Tools;
    FakeWindow Window;
    TCVStampToolCursorManager Cross;
    CrossSetup()
    {
        Tip.Width = 100;
        Tip.Height = 100;
        Tip.BytesPerPixel = 1;
        Tip.Pixels.assign(100 * 100, 255);
        Tip.Ready = 1;
        Tools.Host.Window = &Window;
        TCVBrushToolCursorManager::CurrentTip = [this] { return &Tip; };
        Window.Form.show();
    }
    ~CrossSetup() { TCVBrushToolCursorManager::CurrentTip = nullptr; }
    QImage Shown() { return Window.View->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

TEST(StampToolCursorManager, CrossInvertsElevenPixelsEachWayAndHidingRestoresTheView)
{
    CrossSetup s;
    const QImage before = s.Shown();
    s.Cross.Show(&s.Window, 50, 40);
    ASSERT_TRUE(s.Cross.Shown());
    EXPECT_EQ(s.Cross.Position(), QPoint(50, 40));
    const QPoint c = s.Cross.ViewPoint();
    EXPECT_EQ(c, s.Window.View->ImageToControl(QPoint(50, 40)));
    const QImage with = s.Shown();
    const auto inverted = [&](int x, int y) { return (with.pixel(x, y) & 0xFFFFFF) == (~before.pixel(x, y) & 0xFFFFFF); };
    const auto same = [&](int x, int y) { return with.pixel(x, y) == before.pixel(x, y); };
    for (int d = -5; d <= 5; ++d) {
        if (d == 0)
            continue;
        EXPECT_TRUE(inverted(c.x() + d, c.y())) << d;
        EXPECT_TRUE(inverted(c.x(), c.y() + d)) << d;
    }
    // The run ends before x + 6 and y + 6, and the centre is inverted twice.
    EXPECT_TRUE(same(c.x() + 6, c.y()));
    EXPECT_TRUE(same(c.x() - 6, c.y()));
    EXPECT_TRUE(same(c.x(), c.y() + 6));
    EXPECT_TRUE(same(c.x(), c.y()));
    s.Cross.Hide(&s.Window);
    EXPECT_FALSE(s.Cross.Shown());
    EXPECT_EQ(s.Shown(), before);

    // Showing twice at one place takes the cross away, as drawing twice with
    // an inverting pen does.
    s.Cross.Show(&s.Window, 50, 40);
    s.Cross.Show(&s.Window, 50, 40);
    EXPECT_FALSE(s.Cross.Shown());
    EXPECT_EQ(s.Shown(), before);
}

TEST(StampToolCursorManager, ProjectsThroughScaleOffsetAndTheViewRotation)
{
    CrossSetup s;
    s.Window.View->SetScale(2.0f);
    s.Window.View->SetRotation(90);
    s.Cross.Show(&s.Window, 20, 10);
    ASSERT_TRUE(s.Cross.Shown());
    // Where the turned view shows the image point, give or take the rounding
    // of the two mappings.
    const QPoint expected = s.Window.View->ImageToControl(QPoint(20, 10));
    EXPECT_LE(std::abs(s.Cross.ViewPoint().x() - expected.x()), 1);
    EXPECT_LE(std::abs(s.Cross.ViewPoint().y() - expected.y()), 1);
    s.Cross.Hide(&s.Window);
}

TEST(StampToolCursorManager, AvoidTipKeepsTheCrossOutOfTheBrushTip)
{
    // The pointer rests at image (0, 0); the 100 x 100 tip at scale 1 covers
    // (-50, -50) up to, not including, (50, 50). The cross's box reaches 30
    // to the sides and 34 up and down.
    struct Case { bool avoid; QPoint at; bool shown; };
    const Case cases[] = {
        {false, {30, 34}, true},   // without the rule the cross is always drawn
        {true, {30, 34}, false},   // top-left corner (0, 0) under the tip
        {true, {79, 83}, false},   // (49, 49): still under it
        {true, {80, 84}, true},    // (50, 50): the tip's far edge is outside
        {true, {80, 83}, true},    // (50, 49): the right edge alone is outside too
        {true, {-80, -84}, false}, // bottom-right corner (-50, -50) under the tip
        {true, {150, 150}, true},
    };
    for (const Case& c : cases) {
        CrossSetup s;
        s.Cross.SetAvoidTip(c.avoid);
        s.Cross.Show(&s.Window, c.at.x(), c.at.y());
        EXPECT_EQ(s.Cross.Shown(), c.shown) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(s.Cross.Position(), c.at);
    }
    CrossSetup s;
    EXPECT_EQ(TCVStampToolCursorManager::TipRect(nullptr, 10, 10), QRect(-40, -40, 100, 100));
    s.Window.View->SetScale(0.125f); // 12.5 rounds to the even 12
    EXPECT_EQ(TCVStampToolCursorManager::TipRect(s.Window.View, 10, 10), QRect(4, 4, 12, 12));
}

TEST(StampToolCursorManager, AnotherWindowTakesTheCrossAndNilChangesNothing)
{
    CrossSetup s;
    FakeWindow other;
    other.Form.show();
    s.Cross.Show(nullptr, 5, 5);
    EXPECT_EQ(s.Cross.Window(), nullptr);
    EXPECT_FALSE(s.Cross.Shown());
    s.Cross.Show(&s.Window, 50, 40);
    const QImage first = other.View->grab().toImage();
    s.Cross.Show(&other, 60, 30);
    EXPECT_EQ(s.Cross.Window(), &other);
    EXPECT_TRUE(s.Cross.Shown());
    // The first window's cross is gone; hiding in a window without the cross
    // does nothing.
    s.Cross.Hide(&s.Window);
    EXPECT_TRUE(s.Cross.Shown());
    s.Cross.Reset();
    EXPECT_EQ(s.Cross.Position(), QPoint(INT_MAX, INT_MAX));
    EXPECT_FALSE(s.Cross.Shown());
}
