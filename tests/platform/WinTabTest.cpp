/*
 * Drives the WinTab layer with synthetic Qt tablet events and checks what the owner of a context
 * receives. ServiceSetup opens a context on a RecordingWindow, and Send delivers an event whose
 * resulting messages land in that window's Log. A test then takes the serial from a message's
 * WParam and hands it to WTPacket to fetch the packet itself. The tests read the log straight
 * after sending, without running an event loop, so they rely on the messages arriving during the
 * call.
 */
#include "platform/WinTab.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Message
{
    uint32_t Id;
    uintptr_t WParam;
    intptr_t LParam;
};

// WindowProc appends in order of arrival, so indexes into Log check the sequence of messages. Of
// copies the messages of one id out of it and keeps their order.
struct RecordingWindow : TWinTabWindow
{
    std::vector<Message> Log;
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        Log.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<Message> Of(uint32_t id) const
    {
        std::vector<Message> found;
        for (const Message& m : Log)
            if (m.Id == id)
                found.push_back(m);
        return found;
    }
};

// A context of every field with messages and cursor messages, closed at the end.
struct ServiceSetup
{
    // The unique id 4711 stands for the physical pen. The proximity test builds an eraser with the
    // same unique id but system id 102, so that both ends belong to one pen.
    QPointingDevice Pen {QStringLiteral("Test pen"), 101, QInputDevice::DeviceType::Stylus,
                         QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                         1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(4711)};
    QWindow Window;
    RecordingWindow Target;
    HCTX Context = 0;

    explicit ServiceSetup(uint32_t packetData = WinTabSupportedPacketData, uint32_t buttonDownMask = 7)
    {
        // The checks here are EXPECT because a gtest ASSERT returns from its function with a
        // value, which a constructor cannot do.
        EXPECT_TRUE(WinTabLoad());
        LOGCONTEXT context;
        EXPECT_EQ(WTInfoA(WTI_DEFCONTEXT, 0, &context), sizeof(LOGCONTEXT));
        context.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
        context.lcPktData = packetData;
        context.lcBtnDnMask = buttonDownMask;
        Context = WTOpenA(&Target, &context, true);
        EXPECT_NE(Context, 0u);
    }
    // The destructor body runs before the members are destroyed, so Target still exists while its
    // context is closed.
    ~ServiceSetup() { WTClose(Context); }

    // The local position (20, 30) and the global one (120, 130) differ on purpose, so that a test
    // can tell which of them a packet carries. Without a device the event comes from Pen.
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, double pressure,
              float xTilt = 0, float yTilt = 0, const QPointingDevice* device = nullptr)
    {
        QTabletEvent event(type, device ? device : &Pen, QPointF(20, 30), QPointF(120, 130), pressure, xTilt, yTilt,
                           0, 0, 0, Qt::NoModifier, button, buttons);
        QCoreApplication::sendEvent(&Window, &event);
    }
};

} // namespace

TEST(WinTab, PacketsQueueInOrderAndAreFetchedOnceBySerial)
{
    ServiceSetup s;
    // The opening message takes index 0. The pen change follows at index 1 and three packets after
    // it, hence the minimum of five messages below.
    ASSERT_EQ(s.Target.Log.front().Id, uint32_t(WT_CTXOPEN));
    s.Send(QEvent::TabletMove, Qt::NoButton, Qt::NoButton, 0.0);
    s.Send(QEvent::TabletPress, Qt::LeftButton, Qt::LeftButton, 0.5);
    s.Send(QEvent::TabletMove, Qt::NoButton, Qt::LeftButton, 0.25);
    // The new pen end is reported before its first packet.
    ASSERT_GE(s.Target.Log.size(), 5u);
    EXPECT_EQ(s.Target.Log[1].Id, uint32_t(WT_CSRCHANGE));
    const std::vector<Message> packets = s.Target.Of(WT_PACKET);
    ASSERT_EQ(packets.size(), 3u);
    // A cursor change has a serial of its own, lower than that of the first packet, and serials
    // rise from packet to packet.
    EXPECT_LT(s.Target.Log[1].WParam, packets[0].WParam);
    EXPECT_LT(packets[0].WParam, packets[1].WParam);
    EXPECT_LT(packets[1].WParam, packets[2].WParam);
    EXPECT_EQ(HCTX(packets[0].LParam), s.Context);

    PACKET packet;
    ASSERT_TRUE(WTPacket(s.Context, uint32_t(packets[1].WParam), &packet));
    EXPECT_EQ(packet.pkCursor, uint32_t(WinTabCursorPen));
    EXPECT_EQ(packet.pkButtons, uint32_t(WTB_TIP));
    EXPECT_EQ(packet.pkNormalPressure, 1024u); // 0.5 of the 2048 axis
    EXPECT_EQ(QPoint(packet.pkX, packet.pkY), QPoint(120, 130));
    // Fetching a packet drops it and every older one.
    EXPECT_FALSE(WTPacket(s.Context, uint32_t(packets[1].WParam), &packet));
    EXPECT_FALSE(WTPacket(s.Context, uint32_t(packets[0].WParam), &packet));
    ASSERT_TRUE(WTPacket(s.Context, uint32_t(packets[2].WParam), &packet));
    EXPECT_EQ(packet.pkNormalPressure, 512u);
    EXPECT_FALSE(WTPacket(s.Context, 999999u, &packet));

    // A disabled context gets nothing.
    WTEnable(s.Context, false);
    // Clearing after WTEnable also drops whatever disabling may have sent, so the log shows the
    // effect of the move alone.
    s.Target.Log.clear();
    s.Send(QEvent::TabletMove, Qt::NoButton, Qt::LeftButton, 0.25);
    EXPECT_TRUE(s.Target.Log.empty());
}

TEST(WinTab, PacketsHoldTheRequestedFieldsAndTheButtonMasksApply)
{
    // Buttons and pressure only, and no packets for barrel presses.
    ServiceSetup s(PK_BUTTONS | PK_NORMAL_PRESSURE | PK_ORIENTATION, WTB_TIP);
    // Five fields of 4 bytes: buttons, pressure, and the three integers of an orientation.
    EXPECT_EQ(WinTabPacketSize(PK_BUTTONS | PK_NORMAL_PRESSURE | PK_ORIENTATION), 20u);
    // The right button is the barrel button, which the mask WTB_TIP leaves out. The mask holds
    // back the packet for the press but does not hide the button: the moves below still report
    // WTB_BARREL.
    s.Send(QEvent::TabletPress, Qt::RightButton, Qt::RightButton, 1.0);
    EXPECT_TRUE(s.Target.Of(WT_PACKET).empty());

    struct Case { float xTilt; float yTilt; int32_t azimuth; int32_t altitude; };
    // Angles are in tenths of a degree. An upright pen has altitude 900 and azimuth 0. A tilt of
    // 45 leaves 90 - 45 = 45 degrees, so 450, and the azimuth turns clockwise: 900 for +x, 1800
    // for +y, 2700 for -x.
    const Case cases[] = {{0, 0, 0, 900}, {45, 0, 900, 450}, {0, 45, 1800, 450}, {-45, 0, 2700, 450}};
    for (const Case& c : cases) {
        s.Target.Log.clear();
        s.Send(QEvent::TabletMove, Qt::NoButton, Qt::RightButton | Qt::LeftButton, 0.75, c.xTilt, c.yTilt);
        const std::vector<Message> packets = s.Target.Of(WT_PACKET);
        ASSERT_EQ(packets.size(), 1u);
        uint8_t bytes[33];
        // The fill value marks untouched bytes. The packet takes bytes 0 to 19, so byte 20 must
        // still hold 0xAB afterwards.
        std::memset(bytes, 0xAB, sizeof(bytes));
        ASSERT_TRUE(WTPacket(s.Context, uint32_t(packets[0].WParam), bytes));
        uint32_t fields[5];
        std::memcpy(fields, bytes, sizeof(fields));
        EXPECT_EQ(fields[0], uint32_t(WTB_TIP | WTB_BARREL));
        // 0.75 of the 2048 axis.
        EXPECT_EQ(fields[1], 1536u);
        EXPECT_EQ(int32_t(fields[2]), c.azimuth) << c.xTilt << "," << c.yTilt;
        EXPECT_EQ(int32_t(fields[3]), c.altitude);
        EXPECT_EQ(bytes[20], 0xAB); // nothing written past the packet
    }
}

TEST(WinTab, ProximityAndPenEndsReachEveryContext)
{
    ServiceSetup s;
    QPointingDevice eraser(QStringLiteral("Test pen"), 102, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position, 1, 3, QString(),
                           QPointingDeviceUniqueId::fromNumericId(4711));
    // Qt delivers tablet proximity events to the application object and not to a window, so this
    // does not go through Send.
    const auto proximity = [&](QEvent::Type type, const QPointingDevice* device) {
        QTabletEvent event(type, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                           Qt::NoButton);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    };
    s.Target.Log.clear();
    proximity(QEvent::TabletEnterProximity, &s.Pen);
    proximity(QEvent::TabletLeaveProximity, &s.Pen);
    proximity(QEvent::TabletEnterProximity, &eraser);
    s.Send(QEvent::TabletMove, Qt::NoButton, Qt::NoButton, 0.0, 0, 0, &eraser);
    std::vector<uint32_t> ids;
    for (const Message& m : s.Target.Log)
        ids.push_back(m.Id);
    // Coming near gives a proximity message and a cursor change before any move; leaving gives
    // proximity alone. The eraser's move therefore adds just its packet, as the change of pen end
    // is already reported.
    EXPECT_EQ(ids, (std::vector<uint32_t> {WT_PROXIMITY, WT_CSRCHANGE, WT_PROXIMITY, WT_PROXIMITY, WT_CSRCHANGE,
                                            WT_PACKET}));
    // The low word of LParam is 1 on entering and 0 on leaving.
    EXPECT_EQ(s.Target.Log[0].LParam & 0xFFFF, 1);
    EXPECT_EQ(s.Target.Log[2].LParam & 0xFFFF, 0);
    PACKET packet;
    // Index 4 is the cursor change, not the packet message: its serial can be fetched as well and
    // already names the new pen end.
    ASSERT_TRUE(WTPacket(s.Context, uint32_t(s.Target.Log[4].WParam), &packet));
    EXPECT_EQ(packet.pkCursor, uint32_t(WinTabCursorEraser));
    int32_t physicalId = -1;
    EXPECT_EQ(WTInfoA(WTI_CURSORS + uint32_t(WinTabCursorEraser), CSR_PHYSID, &physicalId), 4u);
    EXPECT_EQ(physicalId, 4711);
    AXIS axis;
    ASSERT_EQ(WTInfoA(WTI_DEVICES, DVC_NPRESSURE, &axis), sizeof(AXIS));
    EXPECT_EQ(axis.axMax, WinTabPressureMax);
}
