#include "ToolsTestSupport.h"

#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCoreStrokeFixture.h"
#include "tools/BrushToolCursorManager.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A tip of w x h pixels, all 255 but the values given.
TCVBrushTip MakeTip(int32_t w, int32_t h, std::vector<std::pair<QPoint, uint8_t>> values = {})
{
    TCVBrushTip tip;
    tip.Width = w;
    tip.Height = h;
    tip.BytesPerPixel = 1;
    tip.Pixels.assign(size_t(w) * h, 255);
    for (const auto& [p, v] : values)
        tip.Pixels[size_t(p.y()) * w + p.x()] = v;
    tip.Ready = 1;
    return tip;
}

QRect Bounds(const std::vector<QPoint>& points)
{
    QRect r(points.front(), QSize(1, 1));
    for (const QPoint& p : points)
        r |= QRect(p, QSize(1, 1));
    return r;
}

struct OutlineSetup
{
    TCVBrushTip Tip = MakeTip(6, 4);
    bool Ready = true;
    ToolSetup Tools;
    FakeWindow Window;
    TCVBrushToolCursorManager Outline;
    OutlineSetup()
    {
        Tools.Host.Window = &Window;
        TCVBrushToolCursorManager::CurrentTip = [this] { return Ready ? &Tip : nullptr; };
        TCVBrushToolCursorManager::CurrentBrushSize = [] { return 6; };
        Window.Form.show();
    }
    ~OutlineSetup()
    {
        TCVBrushToolCursorManager::CurrentTip = nullptr;
        TCVBrushToolCursorManager::CurrentBrushSize = nullptr;
    }
};

} // namespace

TEST(BrushToolCursorManager, OutlineIsTheEdgeOfTheScaledTip)
{
    struct Case { float scale; size_t points; QPoint first; QPoint last; };
    // A 6 x 4 tip whose pixel (2, 1) is only 32: not covered, so its
    // neighbours become edge pixels too.
    OutlineSetup s;
    for (const Case c : {Case {1.0f, 16 + 3, {0, 0}, {5, 3}}, Case {2.0f, 36 + 8, {0, 0}, {11, 7}}}) {
        s.Window.View->SetScale(c.scale);
        s.Tip = MakeTip(6, 4, {{{2, 1}, 32}});
        s.Outline.Show(&s.Window, 100, 100);
        const std::vector<QPoint>& points = s.Outline.OutlinePoints();
        EXPECT_EQ(points.size(), c.points) << c.scale;
        EXPECT_EQ(points.front(), c.first);
        EXPECT_EQ(points.back(), c.last);
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](QPoint a, QPoint b) {
            return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
        }));
        // The uncovered pixel is not in the outline; its left neighbour is.
        const QPoint hole = c.scale == 1.0f ? QPoint(2, 1) : QPoint(4, 2);
        EXPECT_EQ(std::count(points.begin(), points.end(), hole), 0);
        EXPECT_EQ(std::count(points.begin(), points.end(), hole - QPoint(1, 0)), 1);
        s.Outline.Hide(&s.Window);
    }
}

TEST(BrushToolCursorManager, OutlineTurnsAgainstTheViewRotation)
{
    OutlineSetup s;
    s.Tip = MakeTip(6, 2);
    s.Outline.Show(&s.Window, 100, 100);
    EXPECT_EQ(Bounds(s.Outline.DrawnPixels()), QRect(97, 99, 6, 2));
    s.Outline.Hide(&s.Window);
    s.Window.View->SetRotation(90);
    s.Outline.Show(&s.Window, 100, 100);
    // The wide tip stands upright; its first edge pixel (0, 0) lands at
    // (x + 1, y - 3).
    EXPECT_EQ(Bounds(s.Outline.DrawnPixels()), QRect(100, 97, 2, 6));
    EXPECT_EQ(s.Outline.DrawnPixels().front(), QPoint(101, 97));
    // And the view shows it in black.
    const QImage shown = s.Window.View->grab().toImage();
    EXPECT_EQ(shown.pixel(101, 97) & 0xFFFFFF, 0u);
    s.Outline.Hide(&s.Window);
    EXPECT_FALSE(s.Outline.Shown());
}

TEST(BrushToolCursorManager, EllipseStyleStaysAxisAligned)
{
    QTemporaryDir dir;
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    preferences.GetPreferences()->BrushOutlineStyle = 0;
    OutlineSetup s;
    s.Window.View->SetRotation(90);
    s.Outline.Show(&s.Window, 100, 100);
    EXPECT_EQ(s.Outline.DrawnEllipse(), QRect(QPoint(97, 98), QPoint(103, 102)));
    EXPECT_TRUE(s.Outline.DrawnPixels().empty());
    PreferencesManager = nullptr;
}

TEST(BrushToolCursorManager, NothingIsDrawnUntilTheTipIsBuiltAndAZoomRebuildsIt)
{
    OutlineSetup s;
    s.Ready = false;
    s.Outline.Show(&s.Window, 50, 50);
    EXPECT_TRUE(s.Outline.DrawnPixels().empty());
    EXPECT_TRUE(s.Outline.Rebuild());
    s.Outline.Hide(&s.Window);
    s.Ready = true;
    s.Outline.Show(&s.Window, 51, 50);
    EXPECT_EQ(s.Outline.OutlinePoints().size(), 16u);
    s.Outline.Hide(&s.Window);
    s.Window.View->SetScale(0.5f);
    s.Outline.Show(&s.Window, 51, 50);
    EXPECT_EQ(s.Outline.Scale(), 0.5f);
    EXPECT_EQ(s.Outline.OutlinePoints().size(), 6u); // 3 x 2
    EXPECT_TRUE(s.Outline.MovedTo(1, 1));
    EXPECT_FALSE(s.Outline.MovedTo(1, 1));
}

// The outline of a bristle brush spans what a stroke of it paints: the
// soft mask alone would give an outline of half the brush's width.
TEST(BrushToolCursorManager, BristleBrushOutlineSpansItsStroke)
{
    PaintCoreStrokeRig rig;
    rig.SetUpRig();
    // Black on white, so that even the faintest bristle mark shows.
    rig.MakeLayer(260, 220, PackARGB(255, 255, 255, 255));
    rig.colors.Color = {0, 0, 0};
    rig.Brush(6);
    rig.settings.Size = 150;
    rig.settings.Resaturation = 0;
    rig.settings.Bleed = 0;
    rig.settings.BristleSize = 10;
    rig.settings.Spacing = 10;
    // A short horizontal stroke: its painted height is the brush's width.
    rig.Stroke({{100, 110}, {130, 110}, {160, 110}});
    const TFGERect painted = rig.PaintedBounds(rig.Pixels(), PackARGB(255, 255, 255, 255));
    ASSERT_LT(painted.Top, painted.Bottom);
    const int32_t strokeWidth = painted.Bottom - painted.Top;
    EXPECT_GE(strokeWidth, 130);

    OutlineSetup s;
    s.Window.View->SetScale(1.0f);
    const std::shared_ptr<const TCVBrushTip> tip = rig.core->SharedTip().Acquire();
    ASSERT_TRUE(tip != nullptr && tip->Ready);
    s.Tip = *tip;
    s.Outline.Show(&s.Window, 150, 150);
    ASSERT_FALSE(s.Outline.OutlinePoints().empty());
    const QRect outline = Bounds(s.Outline.OutlinePoints());
    EXPECT_NEAR(outline.height(), strokeWidth, 4);
    EXPECT_NEAR(outline.width(), strokeWidth, 4);
    s.Outline.Hide(&s.Window);
    rig.TearDownRig();
}
