/*
 * Sends mouse events through Qt's window system, and tablet and playback samples straight into the
 * controller manager, then compares what the fake document window and the tools receive.
 * InputSetup makes its manager the global one, gives it devices and an active form, and shows the
 * window before a test acts. Several tests first hover over the view and then clear the logs, so
 * that the exact sequences they expect hold just their own events.
 */
#include "ToolsTestSupport.h"

#include "foundation/MessageManager.h"
#include "tools/InputControllerManager.h"
#include "tools/MouseDevice.h"

// Mouse events go through the window system, as real input does, so that the
// application-wide message dispatcher sees them.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A device with nothing but a pressure range; with 1023 as its maximum, expected pressures can be
// written as fractions of 1023.
class TestTablet : public TCVGenericInputController
{
public:
    explicit TestTablet(int32_t max) { FPressureMax = max; }
};

// The global manager with the mouse, on a shown document window.
struct InputSetup : ToolSetup
{
    // Declared before Input and so destroyed after it: the window outlives the manager that has it
    // as its active form.
    FakeWindow Window;
    TCVInputControllerManager Input;
    std::vector<TCVPointerEventSample> Captured;

    InputSetup()
    {
        InstallMessageEventFilter();
        InputControllerManager = &Input;
        Input.CreateDevices();
        Input.CapturePointerEvent = [this](const TCVPointerEventSample& sample) { Captured.push_back(sample); };
        Host.Window = &Window;
        Input.SetActiveForm(&Window);
        Window.Form.show();
        // Without tracking, Qt sends a widget move events only while a button is held, and the
        // hover moves would not arrive.
        Window.View->setMouseTracking(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window.Form));
        Log.clear();
    }
    // The body runs before the members are destroyed, so the global pointer does not outlive the
    // manager.
    ~InputSetup() { InputControllerManager = nullptr; }
};

} // namespace

TEST(InputControllerManager, CalibrationTables)
{
    struct Case { const char* name; uint16_t curve; uint8_t minPercent; int32_t device; int32_t raw; float pressure; };
    // The device column is the index given by the order of the AddDevice calls below. The mouse's
    // range ends at 100, so raw 50 gives 0.5 at the default curve. For the tablet, 20 percent of
    // 1023 is 204.6, expected at raw 0 as the whole step 205.
    const Case cases[] = {
        {"mouse at defaults", 100, 0, 0, 100, 1.0f},
        {"mouse raw 0", 100, 0, 0, 0, 0.0f},
        {"mouse half", 100, 0, 0, 50, 0.5f},
        {"mouse curve 150", 150, 0, 0, 100, 0.22f},
        {"mouse curve 50", 50, 0, 0, 100, 1.0f},
        {"tablet linear", 100, 0, 1, 512, 512.0f / 1023.0f},
        {"tablet zero with MinPercent 20", 100, 20, 1, 0, 205.0f / 1023.0f},
        {"tablet raw beyond the table", 100, 0, 1, 4000, 1.0f},
        {"tablet raw below 0", 100, 0, 1, -7, 0.0f},
    };
    for (const Case& c : cases) {
        TCVInputControllerManager manager;
        manager.AddDevice(std::make_unique<TCVMouseDevice>());
        manager.AddDevice(std::make_unique<TestTablet>(1023));
        ASSERT_EQ(manager.DeviceCount(), 2);
        manager.GetCalibration().CurveValue = c.curve;
        manager.GetCalibration().MinPercent = c.minPercent;
        manager.RebuildCalibration();
        // The table is indexed directly here, so the test keeps the index in range itself: -7
        // reads entry 0. The manager's own clamping is checked through FromTablet further down.
        const int32_t raw = std::clamp(c.raw, 0, CalibrationTableSize - 1);
        EXPECT_FLOAT_EQ(manager.CalibrationTable(c.device)[size_t(raw)], c.pressure) << c.name;
    }
}

TEST(InputControllerManager, MouseSamplesReachTheWindowInViewAndImageCoordinates)
{
    InputSetup s;
    struct Case { int32_t rotation; float scale; QPoint point; };
    const Case cases[] = {{0, 1.0f, {100, 80}}, {0, 2.0f, {37, 150}}, {90, 1.0f, {120, 60}}, {33, 0.5f, {160, 90}}};
    for (const Case& c : cases) {
        s.Window.View->SetScale(c.scale);
        s.Window.View->SetRotation(c.rotation);
        QTest::mouseMove(s.Window.View, c.point); // a hover move
        ASSERT_EQ(s.Window.Log.back(), "move");
        s.Window.Inputs.clear();
        s.Window.Log.clear();
        QTest::mousePress(s.Window.View, Qt::LeftButton, Qt::NoModifier, c.point);
        QTest::mouseMove(s.Window.View, c.point + QPoint(5, 3));
        QTest::mouseRelease(s.Window.View, Qt::LeftButton, Qt::NoModifier, c.point + QPoint(5, 3));
        ASSERT_EQ(s.Window.Log, (std::vector<std::string> {"down", "move", "up"})) << c.rotation;
        const TCVToolInput& in = s.Window.Inputs[0];
        EXPECT_EQ(QPoint(in.ViewX, in.ViewY), c.point);
        // The expected point comes from the view's own conversion, so this shows agreement at each
        // rotation and scale; the fixed numbers after the loop pin down the conversion itself.
        EXPECT_EQ(QPoint(in.ImageX, in.ImageY), s.Window.View->ControlToImage(c.point));
        // The record is packed: its fields are compared as copies, never bound by reference.
        EXPECT_FLOAT_EQ(float(in.Pressure), 1.0f);
        EXPECT_EQ(int(in.Shift), 8);
        EXPECT_EQ(int(in.Button), 0);
        EXPECT_EQ(int32_t(s.Window.Inputs[1].ViewX), c.point.x() + 5);
    }
    // At 100 % the unrotated 200 x 100 document lies centred in the 300 x 200 view.
    s.Window.View->SetScale(1.0f);
    s.Window.View->SetRotation(0);
    // The margins are (300 - 200) / 2 = 50 and (200 - 100) / 2 = 50, so view point (100, 80)
    // becomes image point (50, 30).
    EXPECT_EQ(s.Window.View->ControlToImage({100, 80}), QPoint(50, 30));
}

TEST(InputControllerManager, PressesCountOnlyOverTheViewButDragsEndAnywhere)
{
    InputSetup s;
    // A palette lying over the document view.
    QWidget palette(&s.Window.Form);
    // Declared after s, the palette is destroyed before its parent form, which would otherwise
    // delete a stack object.
    palette.setGeometry(200, 150, 80, 60);
    palette.show();
    QTest::mouseMove(&palette, {10, 10});
    QTest::mousePress(&palette, Qt::LeftButton, Qt::NoModifier, {10, 10});
    QTest::mouseRelease(&palette, Qt::LeftButton, Qt::NoModifier, {10, 10});
    // The release passes (it may end a drag); the hover and the press do not.
    EXPECT_EQ(s.Window.Log, (std::vector<std::string> {"up"}));
    QTest::mouseMove(s.Window.View, {20, 20});
    s.Window.Log.clear();
    QTest::mousePress(s.Window.View, Qt::RightButton, Qt::NoModifier, {20, 20});
    QTest::mouseMove(&palette, {12, 12});
    QTest::mouseRelease(&palette, Qt::RightButton, Qt::NoModifier, {12, 12});
    EXPECT_EQ(s.Window.Log, (std::vector<std::string> {"down", "move", "up"}));
    EXPECT_EQ(s.Window.Inputs.back().Button, 1);
    // The release over the palette must clear the held button too, or the manager would still
    // believe in a drag.
    EXPECT_FALSE(s.Input.ButtonDown());
}

TEST(InputControllerManager, StrokeNotificationsAndTheRecordedSample)
{
    InputSetup s;
    s.Manager->SelectTool(tiHand);
    QTest::mouseMove(s.Window.View, {50, 60});
    s.Log.clear();
    s.Captured.clear();
    // Both codes differ between tools and events here: button 2 is recorded as 1, and Shift bit 1
    // as modifier 4.
    QTest::mousePress(s.Window.View, Qt::MiddleButton, Qt::ShiftModifier, {50, 60});
    // On release the order is the same as on press: the tool's stroke ends before its up handler
    // runs.
    QTest::mouseRelease(s.Window.View, Qt::MiddleButton, Qt::ShiftModifier, {50, 60});
    // The stroke start reaches the tool before the window's press handler.
    EXPECT_EQ(s.Log, (std::vector<std::string> {"3:start", "3:down", "3:end", "3:up"}));
    ASSERT_EQ(s.Captured.size(), 2u);
    EXPECT_EQ(s.Captured[0].SampleKind, saPress);
    EXPECT_EQ(s.Captured[0].Button, 1);     // middle in the event's codes
    EXPECT_EQ(s.Captured[0].Modifiers, 4);  // Shift in the event's codes
    EXPECT_EQ(s.Captured[0].Tool, tiHand);
    EXPECT_EQ(QPoint(s.Captured[0].X, s.Captured[0].Y), s.Window.View->ControlToImage({50, 60}));
    EXPECT_EQ(s.Captured[1].SampleKind, saRelease);
}

TEST(InputControllerManager, TabletAndPlaybackSilenceTheMouse)
{
    InputSetup s;
    s.Input.SetTabletActive(true);
    QTest::mousePress(s.Window.View, Qt::LeftButton, Qt::NoModifier, {50, 60});
    QTest::mouseRelease(s.Window.View, Qt::LeftButton, Qt::NoModifier, {50, 60});
    EXPECT_TRUE(s.Window.Log.empty());
    s.Input.SetActiveForm(&s.Window); // a window activation clears the tablet
    EXPECT_FALSE(s.Input.TabletActive());

    s.Host.Playback = true;
    QTest::mouseMove(s.Window.View, {50, 60});
    s.Window.Log.clear();
    QTest::mousePress(s.Window.View, Qt::LeftButton, Qt::NoModifier, {50, 60});
    // Press and release leave no entry during playback; this move and the one after the release
    // are the two that are expected.
    QTest::mouseMove(s.Window.View, {55, 60});
    QTest::mouseRelease(s.Window.View, Qt::LeftButton, Qt::NoModifier, {55, 60});
    QTest::mouseMove(s.Window.View, {58, 61});
    // The refused press leaves no button down in the manager's view, so the
    // moves count as hover moves over the view.
    EXPECT_EQ(s.Window.Log, (std::vector<std::string> {"move", "move"}));
    EXPECT_EQ(int32_t(s.Window.Inputs.back().ViewX), 58);

    // Playback feeds its own samples, in image coordinates.
    s.Window.Log.clear();
    s.Input.ReplayInput(saPress, {40, 20}, 8 | 4, 0, 0.5f);
    ASSERT_EQ(s.Window.Log, (std::vector<std::string> {"down"}));
    EXPECT_EQ(QPoint(s.Window.Inputs.back().ViewX, s.Window.Inputs.back().ViewY), s.Window.View->ImageToControl({40, 20}));
    EXPECT_EQ(int(s.Window.Inputs.back().Shift), 12);
    s.Host.Playback = false;
    // With playback off the call is ignored, so the log keeps its single entry.
    s.Input.ReplayInput(saRelease, {40, 20}, 8, 0, 0.5f);
    EXPECT_EQ(s.Window.Log.size(), 1u);
}

TEST(InputControllerManager, ATabletsRawPressureOutsideTheTableIsClampedToItsEnds)
{
    InputSetup s;
    s.Input.AddDevice(std::make_unique<TestTablet>(1023));
    // The tablet joins after CreateDevices, so the tables are rebuilt to include it, and its index
    // is the last one.
    s.Input.RebuildCalibration();
    const int32_t tablet = s.Input.DeviceCount() - 1;
    const QPoint screen = s.Window.View->mapToGlobal(QPoint(50, 60));
    const struct {
        uint8_t action;
        int32_t raw;
        float pressure;
    } samples[] = {{saPress, 4000, 1.0f}, {saMove, CalibrationTableSize, 1.0f}, {saMove, -7, 0.0f},
                   {saRelease, INT32_MIN, 0.0f}};
    for (const auto& sample : samples) {
        TCVInputSample in;
        in.DeviceIndex = tablet;
        in.Action = sample.action;
        in.ScreenX = screen.x();
        in.ScreenY = screen.y();
        in.RawPressure = sample.raw;
        in.Target = s.Window.View;
        const size_t before = s.Window.Inputs.size();
        s.Input.FromTablet(in);
        // Makes sure that this sample added exactly one input; otherwise back() could return an
        // older one and the pressure check would prove nothing.
        ASSERT_EQ(s.Window.Inputs.size(), before + 1) << sample.raw;
        EXPECT_FLOAT_EQ(s.Window.Inputs.back().Pressure, sample.pressure) << sample.raw;
    }
}

TEST(InputControllerManager, PointerCodesConvertBetweenToolAndEvent)
{
    struct Case { uint8_t toolButton; uint8_t eventButton; };
    for (const Case c : {Case {0, 0}, Case {1, 2}, Case {2, 1}}) {
        EXPECT_EQ(ToolButtonToEventButton(c.toolButton), c.eventButton);
        EXPECT_EQ(EventButtonToToolButton(c.eventButton), c.toolButton);
    }
    struct Mods { TCVShiftSet shift; uint8_t modifiers; };
    // Bits 1 and 4 trade places and bit 2 stays, so 5 and 7 map to themselves.
    for (const Mods m : {Mods {1, 4}, Mods {2, 2}, Mods {4, 1}, Mods {7, 7}, Mods {5, 5}, Mods {0, 0}}) {
        // Bit 8 has no counterpart among the event modifiers and is dropped, so the way back
        // yields m.shift without it.
        EXPECT_EQ(ShiftToEventModifiers(m.shift | 8), m.modifiers);
        EXPECT_EQ(EventModifiersToShift(m.modifiers), m.shift);
    }
}
