/*
 * Checks the hand, zoom and rotate tools by feeding them pointer and key events and reading back
 * what the view, the fake host and the callback link report. View tests put a fake host and window
 * in place first, then send press, moves and release in that order, because the tools keep drag
 * state between the calls. Positions are in view pixels, and the scale is set before each gesture
 * so that the expected numbers can be worked out by hand. Tests that point a global at a local
 * object clear it before they end.
 */
#include "tools/HandTool.h"
#include "tools/RotateCanvasTool.h"
#include "tools/ZoomTool.h"

#include "ToolWindowFake.h"

#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/PreferencesManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Installs the fake host for the length of a test. The destructor takes the host out again,
// because the global would otherwise point at a destroyed member. Host also holds a plain pointer
// to Window, so the two must live together, as they do here.
struct ViewSetup
{
    FakeHost Host;
    ToolDocumentWindow Window;

    ViewSetup()
    {
        Host.Window = &Window;
        SetToolHost(&Host);
        Window.ViewW->SetScale(8);
    }
    ~ViewSetup() { SetToolHost(nullptr); }

    // Gives the place in the view where an image pixel appears. Comparing it before and after a
    // gesture measures the scroll without knowing the scroll offsets.
    QPoint Shown(int32_t x, int32_t y) { return Window.ViewW->ImageToControl(QPoint(x, y)); }
};

// Builds an event whose image position stays at (0, 0), so a test that uses it shows that the tool
// works from the view position. Tests that need image coordinates set them afterwards.
TCVToolInput ViewInput(int32_t x, int32_t y, uint8_t button = 0)
{
    TCVToolInput input = ImageInput(0, 0, button);
    input.ViewX = x;
    input.ViewY = y;
    return input;
}

}  // namespace

TEST(HandTool, DragScrollsTheViewWithThePointer)
{
    QTemporaryDir dir;
    TCVPreferencesManager preferences;
    // The global points at a local object here, so the last line of the test must clear it.
    PreferencesManager = &preferences;
    ViewSetup s;
    TCVHandTool tool;
    const QPoint before = s.Shown(50, 40);
    tool.MouseDown(&s.Window, ViewInput(100, 100));
    EXPECT_TRUE(s.Host.Busy && s.Host.Dragging);
    tool.MouseMove(&s.Window, ViewInput(95, 98));
    // The two moves are steps of (-5, -2) and (-5, -1). The expected (-10, -3) is their sum, so a
    // tool that counted the first step twice would fail.
    tool.MouseMove(&s.Window, ViewInput(90, 97));
    tool.MouseUp(&s.Window, ViewInput(90, 97));
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
    EXPECT_EQ(s.Shown(50, 40), before + QPoint(-10, -3));

    // The middle button drags only with "UseThirdMouseButton".
    for (bool third : {false, true}) {
        preferences.GetPreferences()->UseThirdMouseButton = third;
        const QPoint start = s.Shown(50, 40);
        tool.MouseDown(&s.Window, ViewInput(100, 100, 2));
        tool.MouseMove(&s.Window, ViewInput(104, 100, 2));
        tool.MouseUp(&s.Window, ViewInput(104, 100, 2));
        // With the option off, the same gesture must leave both the view and the host flags alone.
        // With it on, the view follows by the 4 pixels of the move.
        EXPECT_EQ(s.Shown(50, 40), third ? start + QPoint(4, 0) : start) << third;
        EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
        uint16_t middle = 4;
        EXPECT_EQ(tool.IsTemporaryKey(middle, 8), third);
    }
    uint16_t space = 32;
    EXPECT_TRUE(tool.IsTemporaryKey(space, 0));
    // The same key with a shift state of 1 is refused, so the match on the shift state is exact
    // here.
    EXPECT_FALSE(tool.IsTemporaryKey(space, 1));
    PreferencesManager = nullptr;
}

TEST(ZoomTool, BandScaleUsesTheLargerSides)
{
    // The longer view side is divided by the longer band side: 300 / 100 = 3, times the current
    // scale of 1.
    EXPECT_FLOAT_EQ(BandZoomScale(1, 300, 200, 100, 50), 3);
    // A band twice the view in both directions halves the scale.
    EXPECT_FLOAT_EQ(BandZoomScale(2, 300, 200, 600, 400), 1);
    // Both are taller than wide here, so the heights count: 300 / 60 = 5. The widths would have
    // given 200 / 30, about 6.7.
    EXPECT_FLOAT_EQ(BandZoomScale(1, 200, 300, 30, 60), 5);
    // An empty band must not divide by zero; the scale of 4 comes back unchanged.
    EXPECT_FLOAT_EQ(BandZoomScale(4, 300, 200, 0, 0), 4);
}

TEST(ZoomTool, ClickStepsAndBandZoomsIn)
{
    ViewSetup s;
    TCVZoomTool tool;
    ToolDocumentWindow& w = s.Window;
    w.ViewW->SetScale(1);
    std::vector<std::pair<float, bool>> steps;
    // The fake step doubles or halves the scale and notes each request, so the test can tell a
    // click, which asks for a step, from a band, which does not. It refers to the local list, so
    // it must not stay in the link after the test.
    ToolShellLink.GetZoomStep = [&](float scale, bool up) {
        steps.push_back({scale, up});
        return up ? scale * 2 : scale / 2;
    };
    // A drag of 10 view pixels is a click.
    tool.MouseDown(&w, ViewInput(50, 50));
    // The move is (6, 8), a distance of exactly 10, the longest that still counts as a click.
    tool.MouseMove(&w, ViewInput(56, 58));
    EXPECT_FALSE(tool.BandDrawn());
    tool.MouseUp(&w, ViewInput(56, 58));
    EXPECT_FLOAT_EQ(w.Zoom, 2);
    EXPECT_EQ(steps, (std::vector<std::pair<float, bool>> {{1.0f, true}}));
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);

    // 11 view pixels draw the band; the release zooms into it.
    w.ViewW->SetScale(1);
    // The press gets image coordinates equal to its view position, which fits the scale of 1.
    TCVToolInput press = ViewInput(10, 20);
    press.ImageX = 10;
    press.ImageY = 20;
    tool.MouseDown(&w, press);
    tool.MouseMove(&w, ViewInput(21, 20));
    EXPECT_TRUE(tool.BandDrawn());
    tool.MouseMove(&w, ViewInput(70, 50));
    EXPECT_EQ(tool.BandRect(), QRect(QPoint(10, 20), QPoint(70, 50)));
    // Coming back to within (5, 2) of the press takes the band away again, so the choice between
    // click and band follows the current distance and not the farthest one reached.
    tool.MouseMove(&w, ViewInput(15, 22));
    EXPECT_FALSE(tool.BandDrawn());
    tool.MouseMove(&w, ViewInput(70, 50));
    // Read before the release, so the expected scale rests on the view as it was during the drag.
    const TFGERect view = w.ViewW->GetViewportRect();
    tool.MouseUp(&w, ViewInput(70, 50));
    EXPECT_FALSE(tool.BandDrawn());
    // The band runs 60 pixels across and 30 down, so 60 is the divisor. It is the distance between
    // the corners; the QRect above counts both corner pixels and would report a width of 61.
    EXPECT_FLOAT_EQ(w.Zoom, float(std::max(view.Right - view.Left, view.Bottom - view.Top)) / 60.0f);
    EXPECT_EQ(steps.size(), 1u);

    // Zooming out draws no band and steps down.
    tool.SetZoomDirection(1);
    w.ViewW->SetScale(4);
    tool.MouseDown(&w, ViewInput(10, 10));
    // This drag is far longer than 10 pixels, yet in this direction the release still counts as a
    // click.
    tool.MouseMove(&w, ViewInput(80, 80));
    EXPECT_FALSE(tool.BandDrawn());
    tool.MouseUp(&w, ViewInput(80, 80));
    EXPECT_FLOAT_EQ(w.Zoom, 2);
    EXPECT_EQ(steps.back(), (std::pair<float, bool> {4.0f, false}));

    // Without a navigator the click keeps the scale.
    ToolShellLink.GetZoomStep = nullptr;
    tool.MouseDown(&w, ViewInput(10, 10));
    tool.MouseUp(&w, ViewInput(10, 10));
    EXPECT_FLOAT_EQ(w.Zoom, 2);
}

TEST(ZoomTool, TemporaryKeysSetTheDirectionAndSettingsRoundTrip)
{
    TCVZoomTool tool;
    uint16_t space = 32;
    // The query has a side effect: a match also sets the direction, which the cursor then follows.
    // Shift state 6 gives zooming out and 4 zooming in.
    EXPECT_TRUE(tool.IsTemporaryKey(space, 6));
    EXPECT_EQ(tool.ZoomDirection(), 1);
    EXPECT_EQ(tool.GetCursor(), crZoomOut);
    EXPECT_TRUE(tool.IsTemporaryKey(space, 4));
    EXPECT_EQ(tool.ZoomDirection(), 0);
    EXPECT_EQ(tool.GetCursor(), crZoomIn);
    EXPECT_FALSE(tool.IsTemporaryKey(space, 0));

    QTemporaryDir dir;
    TGenericXMLParserUTF8 xml(dir.filePath("session.xml"), false);
    tool.SetZoomDirection(1);
    tool.SetResizeWindow(true);
    tool.SaveSettings(xml);
    EXPECT_EQ(xml.ReadString("ZoomTool", "Direction", ""), "Out");
    TCVZoomTool other;
    other.LoadSettings(xml);
    EXPECT_EQ(other.ZoomDirection(), 1);
    EXPECT_TRUE(other.ResizeWindow());
    for (const char* text : {"oUt", "OUT"}) {
        xml.WriteString("ZoomTool", "Direction", text);
        // The direction is put back to 0 first, so the 1 read afterwards can come only from the
        // loaded text. Letter case does not matter.
        other.SetZoomDirection(0);
        other.LoadSettings(xml);
        EXPECT_EQ(other.ZoomDirection(), 1) << text;
    }
    // The whole word must match. The direction was 1 before this load, so the 0 shows that unknown
    // text sets zooming in and does not merely leave the old value.
    xml.WriteString("ZoomTool", "Direction", "Outside");
    other.LoadSettings(xml);
    EXPECT_EQ(other.ZoomDirection(), 0);
    other.ResetSettings();
    EXPECT_FALSE(other.ResizeWindow());
}

TEST(RotateCanvasTool, PointerAngleIsClockwiseAndKeepsTheLastOnTheAxes)
{
    TCVRotateCanvasTool tool;
    struct Case {
        int32_t Dx, Dy, Angle;
    };
    // View y grows downwards, so positive angles run clockwise. Angles are rounded to whole
    // degrees: (100, 1) is about 0.57 and gives 1, and (2, 1) is about 26.57 and gives 27.
    for (const Case& c : {Case{10, 10, 45}, Case{-10, 10, 135}, Case{-10, -10, 225}, Case{10, -10, 315},
                          Case{100, 1, 1}, Case{100, -1, 359}, Case{1, 100, 89}, Case{-1, 100, 91},
                          Case{2, 1, 27}})
        EXPECT_EQ(tool.PointerAngle(c.Dx, c.Dy), c.Angle) << c.Dx << "," << c.Dy;
    // With either offset at zero, the angle of the previous sample stands, here the 27 of the last
    // case.
    EXPECT_EQ(tool.PointerAngle(0, 10), tool.LastAngle());
    EXPECT_EQ(tool.PointerAngle(10, 0), tool.LastAngle());
}

TEST(RotateCanvasTool, FullCircleTurnsTheViewBy360)
{
    ViewSetup s;
    TCVRotateCanvasTool tool;
    ToolDocumentWindow& w = s.Window;
    w.ViewW->SetScale(1);
    std::vector<int32_t> shown;
    ToolShellLink.UpdateRotateCanvasAngle = [&](int32_t angle) { shown.push_back(angle); };
    // The offsets below count from this view position, so the pointer angles do not depend on
    // where the window places the image.
    const QPoint c = w.ViewW->ImageToControl(QPoint(50, 40));
    tool.MouseDown(&w, ViewInput(c.x() + 20, c.y() + 1));
    tool.MouseMove(&w, ViewInput(c.x() + 20, c.y() + 20));
    // 45 degrees less the 3 of the press.
    EXPECT_EQ(w.ViewW->Rotation(), 42);
    // On the vertical line through the centre: the sample keeps the angle.
    tool.MouseMove(&w, ViewInput(c.x(), c.y() + 20));
    EXPECT_EQ(w.ViewW->Rotation(), 42);
    // These samples lie at 135, 225, 315 and 3 degrees. Less the 3 of the press, the last one
    // completes the circle, so the rotation must read 0 and not 360.
    for (const QPoint& p : {QPoint(-20, 20), QPoint(-20, -20), QPoint(20, -20), QPoint(20, 1)})
        tool.MouseMove(&w, ViewInput(c.x() + p.x(), c.y() + p.y()));
    tool.MouseUp(&w, ViewInput(c.x() + 20, c.y() + 1));
    EXPECT_EQ(w.ViewW->Rotation(), 0);
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
    ASSERT_FALSE(shown.empty());
    // The first angle reported is that of the first move, so the press alone reports nothing.
    EXPECT_EQ(shown.front(), 42);
}

TEST(RotateCanvasTool, ToolWithoutRotatedViewTurnsTheViewBackThroughTheTool)
{
    ViewSetup s;
    // The class must be registered before CreateTools, which builds the tools from the registered
    // factories. The cast further down relies on this slot holding that class.
    RegisterToolClass(tiRotateCanvas, [] { return std::unique_ptr<TCVGenericTool>(new TCVRotateCanvasTool); });
    TCVToolManager manager;
    ToolManager = &manager;
    manager.CreateTools();
    std::vector<int32_t> shown;
    ToolShellLink.UpdateRotateCanvasAngle = [&](int32_t angle) { shown.push_back(angle); };
    auto* tool = static_cast<TCVRotateCanvasTool*>(manager.Tool(tiRotateCanvas));
    tool->SetViewAngle(30);
    EXPECT_EQ(s.Window.ViewW->Rotation(), 30);
    manager.SelectTool(tiCrop);
    manager.ResetViewRotationForActiveTool();
    EXPECT_EQ(s.Window.ViewW->Rotation(), 0);
    // The list shows that the turn back went through the rotate tool's own report, once for each
    // change.
    EXPECT_EQ(shown, (std::vector<int32_t> {30, 0}));
    // The same angle again changes nothing.
    tool->SetViewAngle(0);
    EXPECT_EQ(shown.size(), 2u);
    ToolManager = nullptr;
    RegisterToolClass(tiRotateCanvas, nullptr);
}

TEST(RotateCanvasTool, ShiftSpaceLendsTheViewRotationOnlyToToolsThatKeepARotatedView)
{
    ViewSetup s;
    RegisterToolClass(tiRotateCanvas, [] { return std::unique_ptr<TCVGenericTool>(new TCVRotateCanvasTool); });
    TCVToolManager manager;
    ToolManager = &manager;
    manager.CreateTools();
    ToolShellLink.UpdateRotateCanvasAngle = [](int32_t) {};
    const struct {
        int32_t tool;
        TCVShiftSet shift;
        int32_t lent;
    } cases[] = {
        {tiBrush, 1, tiRotateCanvas},  // the brush keeps a rotated view
        {tiCrop, 1, tiCrop},           // the crop tool turns the view back
        {tiBrush, 0, tiBrush},         // Space alone is not the rotation's key
        {tiBrush, 5, tiBrush},         // nor Shift+Ctrl+Space
    };
    for (const auto& c : cases) {
        // Each case starts from its own tool, so a tool lent in the case before cannot influence
        // it.
        manager.SelectTool(c.tool);
        uint16_t space = 32;
        manager.KeyDown(&s.Window, space, c.shift);
        EXPECT_EQ(manager.ActiveIndex(), c.lent) << c.tool << " " << int(c.shift);
        manager.KeyUp(&s.Window, space, c.shift);
        // The release must end on the chosen tool whether or not the press lent another one.
        EXPECT_EQ(manager.ActiveIndex(), c.tool);
    }
    // The manager is local and the registration is global, so both are undone here for the tests
    // that follow.
    ToolManager = nullptr;
    ToolShellLink.UpdateRotateCanvasAngle = nullptr;
    RegisterToolClass(tiRotateCanvas, nullptr);
}
