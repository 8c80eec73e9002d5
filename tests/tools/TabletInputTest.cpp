#include "ToolsTestSupport.h"

#include "foundation/CVSecretStore.h"
#include "foundation/MessageManager.h"
#include "foundation/PreferencesManager.h"
#include "tools/InputControllerManager.h"
#include "tools/Tablet.h"
#include "tools/WinTabCursorManager.h"
#include "tools/WinTabDevice.h"

#include <QPointingDevice>
#include <QTabletEvent>
#include <QTemporaryDir>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

QPointingDevice* MakePen(QPointingDevice::PointerType type, qint64 id)
{
    return new QPointingDevice(QStringLiteral("Test stylus"), 200 + id, QInputDevice::DeviceType::Stylus, type,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
                               QPointingDeviceUniqueId::fromNumericId(id));
}

// The input manager with the mouse and the tablet on a shown document window,
// pen tracking on; pen events go to the window as Qt delivers them, each
// followed by the mouse event Qt makes from a pen event nobody took.
// Points the program's options at a test's own for a scope and back at
// nothing after it, also when an assertion ends the test early.
struct ScopedPreferences
{
    explicit ScopedPreferences(TCVPreferencesManager& preferences) { PreferencesManager = &preferences; }
    ~ScopedPreferences() { PreferencesManager = nullptr; }
    ScopedPreferences(const ScopedPreferences&) = delete;
    ScopedPreferences& operator=(const ScopedPreferences&) = delete;
};

struct PenSetup : ToolSetup
{
    FakeWindow Window;
    TCVWinTabCursorManager Cursors;
    TCVInputControllerManager Input;
    std::unique_ptr<QPointingDevice> Pen {MakePen(QPointingDevice::PointerType::Pen, 4711)};
    std::unique_ptr<QPointingDevice> Eraser {MakePen(QPointingDevice::PointerType::Eraser, 4711)};
    std::unique_ptr<QPointingDevice> OtherPen {MakePen(QPointingDevice::PointerType::Pen, 99)};
    ulong Time = 100000000;

    PenSetup()
    {
        InstallMessageEventFilter();
        InputControllerManager = &Input;
        WinTabCursorManager = &Cursors;
        Input.CreateDevices();
        Host.Window = &Window;
        Input.SetActiveForm(&Window);
        Window.Form.show();
        Window.View->setMouseTracking(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window.Form));
        // Qt drops a mouse move to where the pointer already is: start each
        // setup from a corner of the view, so the first move a test sends is
        // delivered whatever an earlier test left.
        QWindow* window = Window.Form.windowHandle();
        qt_handleMouseEvent(window, Window.View->mapTo(&Window.Form, QPointF(1, 1)),
                            Window.View->mapToGlobal(QPointF(1, 1)), Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                            Qt::NoModifier, int(Time));
        Log.clear();
        Window.Log.clear();
        Window.Inputs.clear();
    }
    ~PenSetup()
    {
        WinTabCursorManager = nullptr;
        InputControllerManager = nullptr;
    }
    TCVWinTabDevice* Tablet() const { return dynamic_cast<TCVWinTabDevice*>(Input.Device(1)); }

    void Send(QEvent::Type type, QPoint viewPoint, Qt::MouseButton button, Qt::MouseButtons buttons, double pressure,
              const QPointingDevice* device = nullptr)
    {
        QWindow* window = Window.Form.windowHandle();
        const QPointF local = Window.View->mapTo(&Window.Form, viewPoint);
        const QPointF global = Window.View->mapToGlobal(QPointF(viewPoint));
        Time += 50;
        QTabletEvent event(type, device ? device : Pen.get(), local, global, pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                           button, buttons);
        event.setTimestamp(Time);
        event.setAccepted(false);
        QCoreApplication::sendEvent(window, &event);
        if (event.isAccepted())
            return;
        const QEvent::Type mouse = type == QEvent::TabletPress     ? QEvent::MouseButtonPress
                                   : type == QEvent::TabletRelease ? QEvent::MouseButtonRelease
                                                                   : QEvent::MouseMove;
        qt_handleMouseEvent(window, local, global, buttons, button, mouse, Qt::NoModifier, int(Time));
    }
    void Proximity(bool entering, const QPointingDevice* device = nullptr)
    {
        QTabletEvent event(entering ? QEvent::TabletEnterProximity : QEvent::TabletLeaveProximity,
                           device ? device : Pen.get(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                           Qt::NoButton, Qt::NoButton);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    }
    // The window's log since the last call, each sample with its button.
    std::string Take()
    {
        std::string text;
        for (size_t i = 0; i < Window.Log.size(); ++i)
            text += (text.empty() ? "" : " ") + Window.Log[i]
                    + (Window.Log[i].find(' ') == std::string::npos ? std::to_string(Window.Inputs[i].Button) : "");
        Window.Log.clear();
        Window.Inputs.clear();
        return text;
    }
};

} // namespace

TEST(TabletInput, APenStrokeReachesTheToolWithCalibratedPressureAndTheMouseStaysSilent)
{
    PenSetup s;
    ASSERT_EQ(s.Input.DeviceCount(), 2);
    ASSERT_NE(s.Tablet(), nullptr);
    EXPECT_EQ(s.Tablet()->DeviceIndex(), 1);
    EXPECT_EQ(s.Tablet()->PressureMax(), WinTabPressureMax);
    s.Input.GetCalibration().MinPercent = 20;
    s.Input.RebuildCalibration();

    s.Proximity(true);
    s.Send(QEvent::TabletMove, {50, 60}, Qt::NoButton, Qt::NoButton, 0.0);
    s.Send(QEvent::TabletPress, {50, 60}, Qt::LeftButton, Qt::LeftButton, 0.1);
    EXPECT_TRUE(s.Input.TabletActive());
    // A mouse of its own is ignored while the pen is down.
    QTest::mouseMove(s.Window.View, {90, 90});
    s.Send(QEvent::TabletMove, {55, 62}, Qt::NoButton, Qt::LeftButton, 0.7);
    s.Send(QEvent::TabletMove, {58, 64}, Qt::NoButton, Qt::LeftButton, 1.0);
    s.Send(QEvent::TabletRelease, {58, 64}, Qt::LeftButton, Qt::NoButton, 0.0);
    EXPECT_FALSE(s.Input.TabletActive());

    // One release for one lift: the mouse events Qt made from the pen never arrive.
    ASSERT_EQ(s.Window.Log, (std::vector<std::string> {"move", "down", "move", "move", "up"}));
    // 20 % of the 2048 axis is level 410; raw pressure is the rounded
    // product, 0.7 giving 1434.
    const float floor = 410.0f / 2048.0f;
    const float expected[] = {floor, floor, 1434.0f / 2048.0f, 1.0f, floor};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(s.Window.Inputs[i].Pressure, expected[i]) << i;
    EXPECT_EQ(QPoint(s.Window.Inputs[2].ViewX, s.Window.Inputs[2].ViewY), QPoint(55, 62));
    EXPECT_EQ(s.Log, (std::vector<std::string> {"0:move", "0:start", "0:down", "0:move", "0:move", "0:end", "0:up"}));

    // After the lift the mouse works again.
    s.Take();
    QTest::mouseClick(s.Window.View, Qt::LeftButton, Qt::NoModifier, {70, 70});
    ASSERT_EQ(s.Window.Inputs.size(), 3u);
    EXPECT_FLOAT_EQ(s.Window.Inputs[1].Pressure, 1.0f);
    EXPECT_EQ(s.Take(), "move0 down0 up0");
}

TEST(TabletInput, PenButtonsFollowTheStateMachine)
{
    PenSetup s;
    struct Step { QEvent::Type type; Qt::MouseButton button; Qt::MouseButtons buttons; const char* samples; uint8_t penState; int32_t downCount; };
    const Step steps[] = {
        {QEvent::TabletMove, Qt::NoButton, Qt::NoButton, "move0", 0, 0},
        {QEvent::TabletPress, Qt::LeftButton, Qt::LeftButton, "down0", 1, 1},
        // Tip and barrel together are no state of their own.
        {QEvent::TabletPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, "", 1, 1},
        // From the tip to the barrel without lifting: a move with the new button.
        {QEvent::TabletRelease, Qt::LeftButton, Qt::RightButton, "move1", 4, 1},
        {QEvent::TabletRelease, Qt::RightButton, Qt::NoButton, "up1", 0, 0},
        // The barrel pressed while hovering.
        {QEvent::TabletPress, Qt::RightButton, Qt::RightButton, "down1", 4, 1},
        {QEvent::TabletRelease, Qt::RightButton, Qt::NoButton, "up1", 0, 0},
        {QEvent::TabletPress, Qt::MiddleButton, Qt::MiddleButton, "", 0, 0},
        {QEvent::TabletRelease, Qt::MiddleButton, Qt::NoButton, "move0", 0, 0},
    };
    int i = 0;
    for (const Step& step : steps) {
        s.Send(step.type, {40 + i, 50}, step.button, step.buttons, 0.5);
        EXPECT_EQ(s.Take(), step.samples) << "step " << i;
        EXPECT_EQ(s.Tablet()->PenState(), step.penState) << "step " << i;
        EXPECT_EQ(s.Tablet()->DownCount(), step.downCount) << "step " << i;
        ++i;
    }
}

TEST(TabletInput, LeavingProximityWhilePressedMovesWithoutPressure)
{
    struct Case { bool autoDetect; uint8_t driver; uint8_t kind; bool mouseSilenced; };
    for (const Case c : {Case {true, 3, tkOther, false}, Case {false, tkUCLogic, tkUCLogic, true}}) {
        QTemporaryDir dir;
        TCVPreferencesManager preferences;
        preferences.GetPreferences()->WinTabAutoDetect = c.autoDetect;
        preferences.GetPreferences()->WinTabDriver = c.driver;
        const ScopedPreferences scope(preferences);
        {
            PenSetup s;
            ASSERT_EQ(s.Tablet()->TabletKind(), c.kind);
            s.Proximity(true);
            s.Send(QEvent::TabletPress, {50, 60}, Qt::LeftButton, Qt::LeftButton, 0.6);
            s.Send(QEvent::TabletMove, {60, 60}, Qt::NoButton, Qt::LeftButton, 0.6);
            s.Take();
            s.Proximity(false);
            ASSERT_EQ(s.Window.Inputs.size(), 1u);
            EXPECT_FLOAT_EQ(s.Window.Inputs[0].Pressure, 0.0f);
            EXPECT_EQ(QPoint(s.Window.Inputs[0].ViewX, s.Window.Inputs[0].ViewY), QPoint(60, 60));
            ASSERT_EQ(s.Take(), "move0");
            EXPECT_EQ(s.Tablet()->PenState(), 1);
            EXPECT_EQ(s.Tablet()->DownCount(), 1);
            EXPECT_EQ(s.Input.TabletActive(), c.mouseSilenced);
            // A drag of the mouse over the view passes only when the pen let go
            // of it. Qt drops a move to where the pointer already is (a test
            // before may have left it there): it starts from elsewhere.
            QTest::mouseMove(s.Window.View, {71, 71});
            s.Take();
            QTest::mouseMove(s.Window.View, {70, 70});
            EXPECT_EQ(s.Take(), c.mouseSilenced ? "" : "move0");
            // The release follows with the first packet after the pen returns.
            s.Proximity(true);
            s.Send(QEvent::TabletMove, {70, 70}, Qt::NoButton, Qt::NoButton, 0.0);
            EXPECT_EQ(s.Take(), "up0");
            EXPECT_EQ(s.Tablet()->DownCount(), 0);
        }
    }
}

TEST(TabletInput, SwitchedOffTheTabletIsAnInertDeviceAndThePenActsAsAMouse)
{
    QTemporaryDir dir;
    TCVPreferencesManager preferences;
    preferences.GetPreferences()->WinTabEnabled = false;
    const ScopedPreferences scope(preferences);
    {
        PenSetup s;
        EXPECT_EQ(s.Input.DeviceCount(), 2);
        ASSERT_NE(s.Tablet(), nullptr);
        EXPECT_EQ(s.Tablet()->DeviceIndex(), 1);
        ASSERT_NE(WinTabTablet, nullptr);
        EXPECT_EQ(WinTabTablet->ContextHandle(), 0u);
        s.Proximity(true);
        s.Send(QEvent::TabletMove, {50, 60}, Qt::NoButton, Qt::NoButton, 0.0);
        s.Send(QEvent::TabletPress, {50, 60}, Qt::LeftButton, Qt::LeftButton, 0.3);
        s.Send(QEvent::TabletRelease, {50, 60}, Qt::LeftButton, Qt::NoButton, 0.0);
        EXPECT_FALSE(s.Input.TabletActive());
        // Only the mouse events Qt makes from the pen arrive, at full pressure.
        ASSERT_EQ(s.Window.Inputs.size(), 3u);
        EXPECT_FLOAT_EQ(s.Window.Inputs[1].Pressure, 1.0f);
        EXPECT_EQ(s.Take(), "move0 down0 up0");
        EXPECT_EQ(s.Cursors.Count(), 0);
    }
}

TEST(TabletInput, EachPenEndIsTrackedAndAnnouncedBeforeItsFirstSample)
{
    PenSetup s;
    s.Cursors.OnCursorLeave = [&](TCVWinTabCursorItem& item) {
        s.Window.Log.push_back("leave " + std::to_string(item.CursorIndex) + "/" + std::to_string(item.PhysicalId));
        s.Window.Inputs.emplace_back();
        // The brush palette keeps the brush used with this end.
        item.BrushCategory = 10 + item.CursorIndex;
        item.BrushVariant = 3;
    };
    s.Cursors.OnCursorEnter = [&](TCVWinTabCursorItem& item) {
        s.Window.Log.push_back("enter " + std::to_string(item.CursorIndex) + "/" + std::to_string(item.PhysicalId)
                               + (TCVWinTabCursorManager::IsEraser(item) ? " eraser" : "") + " brush "
                               + std::to_string(item.BrushCategory));
        s.Window.Inputs.emplace_back();
    };
    s.Proximity(true);
    s.Send(QEvent::TabletMove, {50, 60}, Qt::NoButton, Qt::NoButton, 0.0);
    EXPECT_EQ(s.Take(), "enter 1/4711 brush -1 move0");
    s.Proximity(false);
    // Turned over: the eraser end of the same pen.
    s.Proximity(true, s.Eraser.get());
    s.Send(QEvent::TabletPress, {50, 60}, Qt::LeftButton, Qt::LeftButton, 0.5, s.Eraser.get());
    s.Send(QEvent::TabletRelease, {50, 60}, Qt::LeftButton, Qt::NoButton, 0.0, s.Eraser.get());
    EXPECT_EQ(s.Take(), "leave 1/4711 enter 2/4711 eraser brush -1 down0 up0");
    s.Proximity(false, s.Eraser.get());
    s.Proximity(true);
    EXPECT_EQ(s.Take(), "leave 2/4711 enter 1/4711 brush 11");
    // Another pen, seen first in a packet.
    s.Send(QEvent::TabletMove, {52, 60}, Qt::NoButton, Qt::NoButton, 0.0, s.OtherPen.get());
    EXPECT_EQ(s.Take(), "leave 1/4711 enter 1/99 brush -1 move0");
    EXPECT_EQ(s.Cursors.Count(), 3);
    EXPECT_EQ(s.Cursors.IndexOfItem(2, 4711), 1);
    EXPECT_EQ(s.Cursors.Item(1).BrushCategory, 12);
}

TEST(TabletInput, TabletKindFromTheNamesOrTheOptions)
{
    struct Case { const char* device; const char* id; uint8_t kind; };
    const Case cases[] = {
        {"Wacom Intuos Pro M Pen stylus", "Qt tablet events (xcb)", tkWacom},
        {"wacom", "", tkWacom},
        {"Tablet", "UC-Logic uctab 1.0", tkUCLogic},
        {"Wacom Clone", "Aiptek UCTAB", tkAiptek},
        {"Huion", "Qt tablet events (xcb)", tkOther},
        {"", "", tkOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabletKindFromNames(QString::fromLatin1(c.device), QString::fromLatin1(c.id)), c.kind) << c.device;

    // Chosen in the options, the kind is taken as it stands.
    QTemporaryDir dir;
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    TTablet tablet;
    HCTX previous = 0;
    for (uint8_t kind : {tkWacom, tkUCLogic, tkAiptek, tkOther}) {
        preferences.GetPreferences()->WinTabAutoDetect = false;
        preferences.GetPreferences()->WinTabDriver = kind;
        TCVWinTabDevice device(&tablet);
        EXPECT_EQ(device.TabletKind(), kind);
        EXPECT_EQ(device.IsUCTabKind(), kind == tkUCLogic);
        // The component keeps one context: the one opened before is closed.
        EXPECT_FALSE(previous != 0 && WTEnable(previous, true));
        previous = tablet.ContextHandle();
    }
    PreferencesManager = nullptr;
}

TEST(TabletInput, TheComponentRaisesNoEventForLostPacketsAndSurvivesFailingHandlers)
{
    PenSetup s;
    TTablet* tablet = WinTabTablet;
    ASSERT_NE(tablet, nullptr);
    ASSERT_TRUE(tablet->TabletPresent());
    ASSERT_NE(tablet->ContextHandle(), 0u);
    EXPECT_EQ(tablet->PacketSize(), sizeof(PACKET));
    EXPECT_EQ(tablet->Pressure().axMax, WinTabPressureMax);
    int packets = 0;
    const TPacketEvent device = tablet->OnPacket;
    tablet->OnPacket = [&](TCustomTablet*, uint32_t, HCTX, const void*) {
        ++packets;
        throw std::runtime_error("handler failed");
    };
    tablet->HandleMessage(WT_PACKET, 123456789, intptr_t(tablet->ContextHandle()));
    EXPECT_EQ(packets, 0);
    s.Send(QEvent::TabletMove, {50, 60}, Qt::NoButton, Qt::NoButton, 0.0);
    s.Send(QEvent::TabletMove, {51, 60}, Qt::NoButton, Qt::NoButton, 0.0);
    EXPECT_EQ(packets, 2);
    tablet->OnPacket = device;
}
