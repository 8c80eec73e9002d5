/*
 * Drives the lasso tool through direct handler calls and checks the selection mask, the undo
 * steps, the interface lock and the recorded events. Style 1 builds a polygon from clicks and
 * stays open between them, with the interface locked; style 0 draws freehand within one drag and
 * does not lock. The tests that record or replay install global managers and callbacks that refer
 * to locals, and clear them again before they return.
 */
#include "tools/LassoSelectionTool.h"

#include "SelectionToolsTestSupport.h"

#include "foundation/CVSecretStore.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventHolder.h"
#include "history/EventKeyboardEvent.h"
#include "history/EventManager.h"
#include "history/EventServices.h"
#include "history/ToolEventServices.h"
#include "tools/CursorLib.h"
#include "tools/InputControllerManager.h"

#include <gtest/gtest.h>

namespace {

struct LassoSetup : SelectionToolSetup
{
    TCVLassoSelectionTool Tool;
    std::vector<bool> Locks;

    LassoSetup()
    {
        ToolShellLink.SetUserInterfaceLocked = [this](bool locked) { Locks.push_back(locked); };
    }
    // Press, move in place and release; in polygon style one such click sets one corner, or closes
    // the outline near the first.
    void Click(int32_t x, int32_t y)
    {
        Tool.MouseDown(&Window, ImageInput(x, y));
        Tool.MouseMove(&Window, ImageInput(x, y));
        Tool.MouseUp(&Window, ImageInput(x, y));
    }
    // The first point is sent as the press and again as a move, the last as a move and again as
    // the release, so n points make n + 2 calls. The list must not be empty.
    void Freehand(const std::vector<QPoint>& points)
    {
        Tool.MouseDown(&Window, ImageInput(points.front().x(), points.front().y()));
        for (const QPoint& p : points)
            Tool.MouseMove(&Window, ImageInput(p.x(), p.y()));
        Tool.MouseUp(&Window, ImageInput(points.back().x(), points.back().y()));
    }
};

} // namespace

TEST(LassoSelectionTool, FeatheredOutlineIsScaledTowardItsTopLeftAndMovedIn)
{
    struct Case {
        TFGERect Rect;
        int32_t Feather;
        std::vector<QPoint> Points, Expected;
    };
    // One scale serves both axes: the point (110, 70) in the rectangle at (10, 20) becomes 100 x
    // 0.7 + 15 = 85 and 50 x 0.7 + 15 = 50. Rounding comes before the inset is added: 4 + 15 = 19,
    // whereas 18.5 rounded to even would give 18.
    for (const Case& c : {
             // 200 x 100 with feather 10: inset 15, scale (100 - 30) / 100 = 0.7.
             Case{{0, 0, 200, 100}, 10, {{0, 0}, {200, 0}, {200, 100}, {0, 100}},
                  {{15, 15}, {155, 15}, {155, 85}, {15, 85}}},
             Case{{10, 20, 210, 120}, 10, {{10, 20}, {110, 70}, {210, 120}}, {{15, 15}, {85, 50}, {155, 85}}},
             // Without a feather only the rectangle's corner moves to 0.
             Case{{10, 20, 50, 60}, 0, {{10, 20}, {50, 60}, {30, 21}}, {{0, 0}, {40, 40}, {20, 1}}},
             // 0.7 x 5 = 3.5 rounds to the even 4.
             Case{{0, 0, 200, 100}, 10, {{5, 5}}, {{19, 19}}},
             // Corners far off the canvas are held within reach.
             Case{{0, 0, 100, 80}, 0, {{INT32_MIN, 5}, {INT32_MAX, INT32_MAX}}, {{-(1 << 20), 5}, {1 << 20, 1 << 20}}},
         }) {
        EXPECT_EQ(LassoMaskPoints(c.Rect, c.Points, c.Feather), c.Expected) << c.Feather;
    }
    // Right and bottom are the largest coordinates themselves, with no 1 added. Two points enclose
    // no area and give the empty rectangle.
    EXPECT_EQ(LassoBounds({{5, 9}, {2, 30}, {40, 12}}), (TFGERect {2, 9, 40, 30}));
    EXPECT_EQ(LassoBounds({{5, 9}, {2, 30}}), (TFGERect {0, 0, 0, 0}));
}

TEST(LassoSelectionTool, PolygonClosesWithinTenViewPixelsOfTheFirstCorner)
{
    LassoSetup s;
    s.Tool.Options().Style = 1;
    s.Click(10, 10);
    EXPECT_TRUE(s.Tool.PolygonOpen());
    EXPECT_EQ(s.Locks, (std::vector<bool> {true}));
    // Starts as true so that a false afterwards proves the open polygon refused the close.
    bool canClose = true;
    s.Tool.CloseQuery(&s.Window, canClose);
    EXPECT_FALSE(canClose);
    s.Click(60, 10);
    // Near the first corner the pointer shows the closing cursor.
    s.Tool.MouseMove(&s.Window, ImageInput(0, 0));
    // The distance counts per axis: (0, 0) is 10 away from (10, 10) in x and in y and still near,
    // though the diagonal is over 14. At (0, 21) the 11 in y is too far.
    EXPECT_EQ(ControlCursor(s.Window.Viewer()), crLassoNearStart);
    s.Tool.MouseMove(&s.Window, ImageInput(0, 21));
    EXPECT_EQ(ControlCursor(s.Window.Viewer()), LassoCursor(1, 0));
    s.Click(60, 50);
    // 11 pixels away in y: one more corner.
    s.Click(20, 21);
    EXPECT_TRUE(s.Tool.PolygonOpen());
    EXPECT_FALSE(s.Selected());
    // 10 away in x and in y: closed, and the interface unlocked.
    s.Click(20, 20);
    EXPECT_FALSE(s.Tool.PolygonOpen());
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
    EXPECT_EQ(s.Locks, (std::vector<bool> {true, false}));
    // Four corners were set before, and the closing click accounts for the fifth point.
    ASSERT_EQ(s.Tool.ImagePoints().size(), 5u);
    EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 60, 50}));
    EXPECT_EQ(s.At(50, 15), 255);
    EXPECT_EQ(s.At(15, 45), 0); // outside the polygon's slanted side
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Lasso-Werkzeug"));
    EXPECT_EQ(s.LastStep()->Icon, hiLasso);
    canClose = true;
    s.Tool.CloseQuery(&s.Window, canClose);
    EXPECT_TRUE(canClose);
    ASSERT_TRUE(s.Window.UndoOnce());
    EXPECT_FALSE(s.Selected());
}

TEST(LassoSelectionTool, EscAndADocumentSwitchFinishWithTheCornersSoFar)
{
    TCVEventManager manager;
    TCVEventHolder holder;
    manager.ActiveHolderHook = [&] { return &holder; };
    EventManager = &manager;
    EventServices.ActiveToolIndex = [] { return int32_t(tiLasso); };
    for (const bool byEsc : {true, false}) {
        // Cleared for each pass, so the last record checked below comes from this pass.
        holder.Clear();
        LassoSetup s;
        s.Tool.Options().Style = 1;
        s.Click(10, 10);
        s.Click(70, 10);
        s.Click(70, 60);
        uint16_t esc = 27;
        // Esc with a modifier or on key-down does not finish.
        s.Tool.KeyDown(&s.Window, esc, 0);
        s.Tool.KeyUp(&s.Window, esc, 1);
        EXPECT_TRUE(s.Tool.PolygonOpen());
        if (byEsc) {
            s.Tool.KeyUp(&s.Window, esc, 0);
        } else {
            FakeWindow other;
            // The window being left is the first argument; a switch away from another document
            // must leave the polygon open.
            s.Tool.DocumentChanged(&other, &s.Window); // not the polygon's window
            EXPECT_TRUE(s.Tool.PolygonOpen());
            s.Tool.DocumentChanged(&s.Window, &other);
        }
        EXPECT_FALSE(s.Tool.PolygonOpen()) << byEsc;
        EXPECT_EQ(s.Locks, (std::vector<bool> {true, false}));
        EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 70, 60})) << byEsc;
        EXPECT_EQ(s.At(65, 15), 255);
        EXPECT_EQ(s.At(15, 55), 0);
        // The finishing Esc release is recorded (tool 10, up, key 27).
        ASSERT_GE(holder.Count(), 1);
        // The bytes are tool, direction, key in two bytes with the low one first, and modifiers.
        // The document switch is expected to leave the same record although no plain Esc was
        // released in that pass, so playback can finish the polygon through the key handler.
        EXPECT_EQ(holder.GetRecord(holder.Count() - 1).Data.toHex(), QByteArray("0a021b0000")) << byEsc;
    }
    // The hooks capture locals by reference, so they are removed before the holder and the manager
    // go out of scope.
    EventServices = {};
    EventManager = nullptr;
}

TEST(LassoSelectionTool, FreehandCommitsEverySampleAndAFlatOutlineDeselects)
{
    TCVInputControllerManager input;
    InputControllerManager = &input;
    LassoSetup s;
    input.SetActiveForm(&s.Window);
    int commits = 0;
    input.CommitPointerEvent = [&](TCVDocumentWindow*) { ++commits; };
    s.Freehand({{10, 10}, {50, 10}, {50, 40}, {10, 40}});
    EXPECT_EQ(commits, 6); // press, four samples, release
    EXPECT_EQ(s.Bounds(), (TFGERect {10, 10, 50, 40}));
    EXPECT_EQ(s.Locks, std::vector<bool> {});

    // There and back along one line: one pixel high, so a click.
    const int32_t steps = s.Steps();
    // The outline runs from y 60 to y 61, so its bounds are 61 - 60 = 1 high and it removes the
    // existing selection, with one warning and one undo step.
    s.CountingWarnings([&] { s.Freehand({{60, 60}, {70, 60}, {80, 61}, {70, 60}, {60, 60}}); });
    EXPECT_FALSE(s.Selected());
    EXPECT_EQ(s.Warnings, 1);
    ASSERT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStep()->Caption, QStringLiteral("Auswahl aufheben"));
    input.CommitPointerEvent = nullptr;
    // The manager is declared before s and outlives it, so it must let go of the window first.
    input.ClearActiveForm();
    InputControllerManager = nullptr;
}

TEST(LassoSelectionTool, MovingTheSelectionIsNoPolygonAndKeysMoveIt)
{
    LassoSetup s;
    s.Tool.Options().Style = 1;
    s.Select({10, 10, 30, 30});
    s.Tool.MouseDown(&s.Window, ImageInput(15, 15));
    // A press inside the selection starts a move even in polygon style, so no outline opens and
    // nothing is locked.
    EXPECT_FALSE(s.Tool.PolygonOpen());
    EXPECT_EQ(s.Locks, std::vector<bool> {});
    // Esc during the move drag finishes no lasso.
    uint16_t esc = 27;
    s.Tool.KeyUp(&s.Window, esc, 0);
    s.Tool.MouseMove(&s.Window, ImageInput(25, 15));
    s.Tool.MouseUp(&s.Window, ImageInput(25, 15));
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 10, 40, 30}));
    uint16_t up = 38;
    // Each key-down moves the selection by one pixel, so two take the top from 10 to 8; the
    // release adds no movement.
    s.Tool.KeyDown(&s.Window, up, 0);
    s.Tool.KeyDown(&s.Window, up, 0);
    s.Tool.KeyUp(&s.Window, up, 0);
    EXPECT_EQ(s.Bounds(), (TFGERect {20, 8, 40, 28}));
}

TEST(LassoSelectionTool, CursorsSettingsAndReplay)
{
    // The numbers do not simply rise with the mode: modes 2 and 3 are in reverse order in both
    // rows.
    const TCursor freehand[4] = {9968, 9969, 9971, 9970};
    const TCursor polygon[4] = {9963, 9965, 9967, 9966};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(LassoCursor(0, mode), freehand[mode]);
        EXPECT_EQ(LassoCursor(1, mode), polygon[mode]);
    }

    TCVLassoSelectionTool tool;
    tool.Options().Style = 1;
    tool.Options().Mode = 3;
    tool.Options().Feather = 9;
    tool.Options().AntiAlias = 1;
    TGenericXMLParserUTF8 file(QStringLiteral("unused.xml"), false);
    tool.SaveSettings(file);
    EXPECT_EQ(file.ReadString("LassoSelectionTool", "Style", ""), QStringLiteral("Polygon"));
    EXPECT_EQ(file.ReadString("LassoSelectionTool", "Mode", ""), QStringLiteral("Cut"));
    TCVLassoSelectionTool loaded;
    loaded.LoadSettings(file);
    EXPECT_EQ(loaded.Options().Style, 1);
    EXPECT_EQ(loaded.Options().Mode, 3);
    EXPECT_EQ(loaded.Options().Feather, 9);
    EXPECT_EQ(loaded.Options().AntiAlias, 1);
    loaded.ResetSettings();
    EXPECT_EQ(loaded.Options().Style, 0);
    EXPECT_EQ(loaded.Options().Mode, 0);

    TCVEventManager manager;
    TCVEventHolder holder;
    manager.ActiveHolderHook = [&] { return &holder; };
    EventManager = &manager;
    tool.RecordStrokeStart();
    ASSERT_EQ(holder.Count(), 1);
    // One byte each for style 1, mode 3, feather 9 and antialiasing 1.
    EXPECT_EQ(holder.GetRecord(0).Data.toHex(), QByteArray("01030901"));
    ToolEventServices.ReplayLassoSelectionToolOptions = [&](const TCVLassoSelectionToolEvent& options) {
        loaded.PlaybackOptions().CaptureToolOptions(options);
    };
    TCVLassoSelectionToolEvent event;
    const TCVEventRecordView record = holder.GetRecord(0);
    event.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    event.Execute();
    FakeHost host;
    host.Playback = true;
    SetToolHost(&host);
    // During playback the stroke start switches the active options to the replayed ones and
    // records nothing. The user's own options keep the style 0 left by the reset.
    loaded.RecordStrokeStart();
    EXPECT_EQ(loaded.ActiveOptions().Style, 1);
    EXPECT_EQ(loaded.ActiveOptions().Feather, 9);
    EXPECT_EQ(loaded.Options().Style, 0);
    EXPECT_EQ(holder.Count(), 1);
    SetToolHost(nullptr);
    ToolEventServices = {};
    EventManager = nullptr;
}
