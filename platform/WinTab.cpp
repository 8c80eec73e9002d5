/*
 * Turns Qt tablet events into numbered packets and messages for the windows that opened contexts.
 * An application-wide event filter builds one packet from a pen event, queues a copy in each
 * enabled context that wants it and calls the window with the serial number, which the window
 * hands to WTPacket to fetch the data. All state lives in one TService object, shared by the
 * filter and the entry points. WinTabLoad has to succeed before WTInfoA or WTOpenA give anything
 * but 0. Window handlers run synchronously and may open or close contexts, so loops go over copied
 * handles and look each context up again.
 */
#include "platform/WinTab.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <vector>

namespace {

// Packets a context keeps until its window fetches them; older ones go first.
constexpr size_t QueueSize = 32;

struct TQueuedPacket
{
    uint32_t Serial = 0;
    PACKET Packet;
};

// Window is a plain pointer that is never deleted here, so the window has to outlive its context.
struct TContext
{
    HCTX Handle = 0;
    TWinTabWindow* Window = nullptr;
    LOGCONTEXT Context;
    // Gates packets and cursor changes; open, close and proximity messages are sent without
    // looking at it.
    bool Enabled = false;
    std::deque<TQueuedPacket> Queue;
};

class TTabletFeeder : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct TService
{
    // The application owns the filter as its child. When the application goes, this pointer turns
    // null by itself and Running becomes false.
    QPointer<TTabletFeeder> Feeder;
    std::vector<TContext> Contexts;
    // Starts at 1 because WTOpenA returns 0 for failure.
    HCTX NextHandle = 1;
    uint32_t NextSerial = 1;
    QPointer<QWindow> PointerWindow;
    TWinTabPointer Pointer;
    TWinTabPenEvent LastPen;
    // The pen end last reported as a cursor change.
    bool CursorKnown = false;
    uint32_t Cursor = 0;
    int64_t CursorId = -1;
    // The physical id last seen for each cursor index; -1 when never seen.
    std::vector<int64_t> PhysicalIds;
    QString LastDeviceName;
    // Event times in milliseconds, oldest first, covering the last second; their number is the
    // packet rate WTInfoA reports.
    std::deque<uint64_t> PacketTimes;
};

TService& Service()
{
    static TService service;
    return service;
}

bool Running()
{
    return !Service().Feeder.isNull();
}

// The result points into the Contexts vector, so opening or closing any context can leave it
// dangling. Don't use it after a Send.
TContext* FindContext(HCTX handle)
{
    for (TContext& c : Service().Contexts)
        if (c.Handle == handle)
            return &c;
    return nullptr;
}

// Sends a message to the context's window. The window may open or close
// contexts meanwhile, so callers look contexts up again afterwards.
void Send(HCTX handle, uint32_t offset, uintptr_t wParam, intptr_t lParam)
{
    if (TContext* c = FindContext(handle))
        c->Window->WindowProc(c->Context.lcMsgBase + offset, wParam, lParam);
}

// A snapshot to loop over: a handler that opens or closes a context changes the vector, but not
// this list.
std::vector<HCTX> Handles()
{
    std::vector<HCTX> handles;
    for (const TContext& c : Service().Contexts)
        handles.push_back(c.Handle);
    return handles;
}

// Queues the packet on the context and returns its serial number.
uint32_t Enqueue(TContext& context, const PACKET& packet)
{
    // One counter serves all contexts, so the same pen event has a different serial in each, and
    // the serials within one queue rise but may have gaps.
    const uint32_t serial = Service().NextSerial++;
    context.Queue.push_back({serial, packet});
    while (context.Queue.size() > QueueSize)
        context.Queue.pop_front();
    return serial;
}

int32_t TenthsOfDegrees(double radians)
{
    return int32_t(std::lrint(radians * 1800.0 / std::numbers::pi));
}

// The remainder of a negative number is negative in C++, hence the added turn: -900 gives -900,
// then 2700, and 3600 gives 0.
int32_t Wrap3600(int32_t tenths)
{
    return ((tenths % 3600) + 3600) % 3600;
}

ORIENTATION OrientationOf(const QTabletEvent& event)
{
    // The pen's top leans by the two tilts: x to the right, y towards the user.
    const double dx = std::tan(event.xTilt() * std::numbers::pi / 180.0);
    const double dy = std::tan(event.yTilt() * std::numbers::pi / 180.0);
    ORIENTATION o;
    // Screen y grows downwards, so -dy makes "up" the zero direction. A tilt of 30 degrees to the
    // right gives dx = 0.577 and dy = 0: azimuth 900, altitude 600. An upright pen has no
    // direction and gets azimuth 0.
    o.orAzimuth = dx == 0.0 && dy == 0.0 ? 0 : Wrap3600(TenthsOfDegrees(std::atan2(dx, -dy)));
    o.orAltitude = TenthsOfDegrees(std::atan2(1.0, std::hypot(dx, dy)));
    o.orTwist = Wrap3600(int32_t(std::lrint(event.rotation() * 10.0)));
    return o;
}

uint32_t ButtonBits(Qt::MouseButtons buttons)
{
    uint32_t bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= WTB_TIP;
    if (buttons & Qt::MiddleButton)
        bits |= WTB_LOWER;
    if (buttons & Qt::RightButton)
        bits |= WTB_BARREL;
    return bits;
}

// Times of 0, 500 and 1000 leave two entries, as 0 + 1000 <= 1000 drops the first.
void NotePacketTime(uint64_t time)
{
    std::deque<uint64_t>& times = Service().PacketTimes;
    times.push_back(time);
    while (!times.empty() && times.front() + 1000 <= time)
        times.pop_front();
}

// Reports a new pen end as a cursor change before its first packet.
void NotePenEnd(const QPointingDevice* device, PACKET packet)
{
    if (device == nullptr)
        return;
    TService& s = Service();
    const uint32_t cursor = WinTabCursorIndex(int(device->pointerType()));
    const int64_t id = device->uniqueId().numericId();
    // The table grows on demand; indexes not seen yet hold -1, which WTInfoA answers with size 0.
    if (s.PhysicalIds.size() <= cursor)
        s.PhysicalIds.resize(cursor + 1, -1);
    s.PhysicalIds[cursor] = id;
    if (!device->name().isEmpty())
        s.LastDeviceName = device->name();
    // Both index and id are compared, so a second pen of the same kind also counts as a change.
    if (s.CursorKnown && s.Cursor == cursor && s.CursorId == id)
        return;
    // Stored before the messages go out: a handler that opens a context clears CursorKnown through
    // WTOpenA, and setting it after the loop would undo that.
    s.CursorKnown = true;
    s.Cursor = cursor;
    s.CursorId = id;
    // HandleProximity passes a packet without a cursor, so it is filled in here.
    packet.pkCursor = cursor;
    for (HCTX handle : Handles()) {
        TContext* c = FindContext(handle);
        // The change takes a queue place and a serial of its own, which the window can fetch like
        // any other packet.
        if (c != nullptr && c->Enabled && (c->Context.lcOptions & CXO_CSRMESSAGES))
            Send(handle, WT_CSRCHANGE - WT_DEFBASE, Enqueue(*c, packet), intptr_t(handle));
    }
}

void HandleTabletInput(QObject* watched, const QTabletEvent& event)
{
    TService& s = Service();
    // The position is kept even when no context takes the packet, as WinTabPointer reports it
    // independently of contexts.
    s.PointerWindow = qobject_cast<QWindow*>(watched);
    s.Pointer.Local = event.position().toPoint();
    s.Pointer.Global = event.globalPosition().toPoint();

    PACKET packet;
    packet.pkCursor = WinTabCursorIndex(int(event.pointerType()));
    packet.pkButtons = ButtonBits(event.buttons());
    packet.pkX = s.Pointer.Global.x();
    packet.pkY = s.Pointer.Global.y();
    // Qt's 0..1 pressure is scaled to the fixed axis: 0.5 becomes 1024. The clamp keeps the value
    // within what DVC_NPRESSURE announces.
    packet.pkNormalPressure = uint32_t(std::lrint(std::clamp(double(event.pressure()), 0.0, 1.0) * WinTabPressureMax));
    packet.pkOrientation = OrientationOf(event);
    NotePenEnd(event.pointingDevice(), packet);

    // A press or a release of a button that no context asks for makes no packet.
    uint32_t changed = 0;
    // Stays 0 for a move, which therefore passes the mask test below whatever the masks hold.
    if (event.type() == QEvent::TabletPress || event.type() == QEvent::TabletRelease)
        changed = ButtonBits(event.button());
    bool delivered = false;
    for (HCTX handle : Handles()) {
        TContext* c = FindContext(handle);
        if (c == nullptr || !c->Enabled || !(c->Context.lcOptions & CXO_MESSAGES))
            continue;
        // With a down mask of WTB_TIP alone, pressing the right button gives changed = 4, and 4 &
        // 1 = 0 skips this context.
        const uint32_t mask = event.type() == QEvent::TabletPress ? c->Context.lcBtnDnMask : c->Context.lcBtnUpMask;
        if (changed != 0 && !(changed & mask))
            continue;
        const uint32_t serial = Enqueue(*c, packet);
        // Done for the first receiving context only, so an event sent to two contexts counts once
        // in the packet rate.
        if (!delivered) {
            // Recorded before the window hears of it, so that the mouse
            // events Qt makes from this pen event are known as the pen's.
            s.LastPen = {true, uint32_t(event.timestamp()), s.Pointer.Global};
            NotePacketTime(event.timestamp());
            delivered = true;
        }
        // Offset 0 is WT_PACKET. The packet is queued by now, so the handler can fetch it at once;
        // c may dangle afterwards.
        Send(handle, 0, serial, intptr_t(handle));
    }
}

void HandleProximity(const QTabletEvent& event)
{
    const bool entering = event.type() == QEvent::TabletEnterProximity;
    for (HCTX handle : Handles())
        // Low word: the context's proximity, high word: the hardware's.
        Send(handle, WT_PROXIMITY - WT_DEFBASE, handle, entering ? 0x00010001 : 0);
    // Reports a changed pen end before the pen touches. The packet takes the last known position,
    // with no buttons and no pressure.
    if (entering) {
        PACKET packet;
        packet.pkX = Service().Pointer.Global.x();
        packet.pkY = Service().Pointer.Global.y();
        NotePenEnd(event.pointingDevice(), packet);
    }
}

bool TTabletFeeder::eventFilter(QObject* watched, QEvent* event)
{
    // Tablet input reaches the window first and is passed on to its widgets;
    // proximity goes to the application. Either is taken once, never accepted.
    if (watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        if (qobject_cast<QWindow*>(watched) != nullptr)
            HandleTabletInput(watched, *static_cast<QTabletEvent*>(event));
        break;
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        HandleProximity(*static_cast<QTabletEvent*>(event));
        break;
    default: break;
    }
    return false;
}

// Copies a text item, zero-terminated.
uint32_t TextItem(const QString& text, void* output)
{
    const QByteArray bytes = text.toLatin1();
    // The extra byte is the terminating zero, which QByteArray keeps behind its data. Callers can
    // pass null first to learn the size.
    const uint32_t size = uint32_t(bytes.size()) + 1;
    if (output != nullptr)
        std::memcpy(output, bytes.constData(), size);
    return size;
}

// The type of the argument fixes the size of the item, so callers convert explicitly where the
// item's width matters.
template<class T>
uint32_t Item(const T& value, void* output)
{
    if (output != nullptr)
        std::memcpy(output, &value, sizeof(T));
    return sizeof(T);
}

// Prefers a device Qt lists now; otherwise falls back to the name noted from the last pen event
// that had one.
QString DeviceName()
{
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::Stylus || device->type() == QInputDevice::DeviceType::Airbrush
            || device->type() == QInputDevice::DeviceType::Puck)
            return device->name();
    return Service().LastDeviceName;
}

} // namespace

bool WinTabLoad()
{
    if (Running())
        return true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return false;
    TService& s = Service();
    // The service object outlives an application, so contexts from an earlier run are dropped. The
    // handle counter goes on, and old handles are not given out again.
    s.Contexts.clear();
    s.CursorKnown = false;
    s.Feeder = new TTabletFeeder(app);
    app->installEventFilter(s.Feeder);
    return true;
}

uint32_t WTInfoA(uint32_t category, uint32_t index, void* output)
{
    if (!Running())
        return 0;
    switch (category) {
    // Nothing is written to output here; the nonzero size itself is the answer.
    case 0: return sizeof(LOGCONTEXT);
    case WTI_INTERFACE:
        if (index == IFC_WINTABID)
            return TextItem(QStringLiteral("Qt tablet events (%1)").arg(QGuiApplication::platformName()), output);
        return 0;
    case WTI_STATUS:
        if (index == STA_PKTRATE)
            return Item(uint32_t(Service().PacketTimes.size()), output);
        return 0;
    case WTI_DEFCONTEXT: {
        if (index != 0)
            return 0;
        // lcOptions stays 0, so a caller has to add CXO_MESSAGES before opening, or no packets
        // arrive. The zeroed name array keeps its last byte as terminator.
        LOGCONTEXT context;
        std::strncpy(context.lcName, "Corvenna Studio", sizeof(context.lcName) - 1);
        context.lcPktData = WinTabSupportedPacketData;
        context.lcMoveMask = WinTabSupportedPacketData;
        context.lcBtnDnMask = WTB_TIP | WTB_LOWER | WTB_BARREL;
        context.lcBtnUpMask = WTB_TIP | WTB_LOWER | WTB_BARREL;
        return Item(context, output);
    }
    case WTI_DEVICES:
        if (index == DVC_NAME)
            return TextItem(DeviceName(), output);
        if (index == DVC_NPRESSURE)
            return Item(AXIS {0, WinTabPressureMax, 0, 0}, output);
        return 0;
    default:
        // The category carries the cursor index: 201 asks for index 1, the pen tip.
        if (category >= WTI_CURSORS && category < WTI_CURSORS + 100 && index == CSR_PHYSID) {
            const size_t cursor = category - WTI_CURSORS;
            const std::vector<int64_t>& ids = Service().PhysicalIds;
            if (cursor >= ids.size() || ids[cursor] == -1)
                return 0;
            return Item(int32_t(ids[cursor]), output);
        }
        return 0;
    }
}

HCTX WTOpenA(TWinTabWindow* window, const LOGCONTEXT* context, bool enable)
{
    if (!Running() || window == nullptr || context == nullptr)
        return 0;
    TService& s = Service();
    TContext c;
    c.Handle = s.NextHandle++;
    c.Window = window;
    c.Context = *context;
    // Fields that cannot be filled are removed, so WTPacket writes just the supported ones among
    // those requested.
    c.Context.lcPktData &= WinTabSupportedPacketData;
    c.Enabled = enable;
    // A new context hears of the pen end in use with its first packet.
    s.CursorKnown = false;
    // Added before the message, since Send finds the window through the handle. The window hears
    // WT_CTXOPEN, with the handle in wParam, before the caller gets the return value.
    s.Contexts.push_back(c);
    Send(c.Handle, WT_CTXOPEN - WT_DEFBASE, c.Handle, 0);
    return c.Handle;
}

bool WTClose(HCTX context)
{
    TContext* c = FindContext(context);
    if (c == nullptr)
        return false;
    // Sent while the context still exists, so its queue can still be read. The erase then searches
    // by handle, because c may no longer be valid.
    Send(context, WT_CTXCLOSE - WT_DEFBASE, context, 0);
    std::vector<TContext>& contexts = Service().Contexts;
    contexts.erase(std::remove_if(contexts.begin(), contexts.end(), [&](const TContext& x) { return x.Handle == context; }),
                   contexts.end());
    return true;
}

bool WTEnable(HCTX context, bool enable)
{
    TContext* c = FindContext(context);
    if (c == nullptr)
        return false;
    c->Enabled = enable;
    // Serials already sent to the window can no longer be fetched; WTPacket returns false for
    // them.
    if (!enable)
        c->Queue.clear();
    return true;
}

// Has to agree with the fields WTPacket writes: position and pressure make 12 bytes, all supported
// fields 32.
uint32_t WinTabPacketSize(uint32_t packetData)
{
    uint32_t size = 0;
    for (uint32_t field : {PK_CURSOR, PK_BUTTONS, PK_X, PK_Y, PK_NORMAL_PRESSURE})
        if (packetData & field)
            size += 4;
    if (packetData & PK_ORIENTATION)
        size += sizeof(ORIENTATION);
    return size;
}

// The buffer must hold WinTabPacketSize of the context's lcPktData. A null packet copies nothing
// but still removes the packets.
bool WTPacket(HCTX context, uint32_t serial, void* packet)
{
    TContext* c = FindContext(context);
    if (c == nullptr)
        return false;
    const auto found = std::find_if(c->Queue.begin(), c->Queue.end(), [&](const TQueuedPacket& q) { return q.Serial == serial; });
    if (found == c->Queue.end())
        return false;
    if (packet != nullptr) {
        const PACKET& p = found->Packet;
        const uint32_t fields = c->Context.lcPktData;
        auto* out = static_cast<uint8_t*>(packet);
        const auto put = [&](uint32_t field, const void* value, size_t size) {
            if (fields & field) {
                std::memcpy(out, value, size);
                out += size;
            }
        };
        put(PK_CURSOR, &p.pkCursor, 4);
        put(PK_BUTTONS, &p.pkButtons, 4);
        put(PK_X, &p.pkX, 4);
        put(PK_Y, &p.pkY, 4);
        put(PK_NORMAL_PRESSURE, &p.pkNormalPressure, 4);
        put(PK_ORIENTATION, &p.pkOrientation, sizeof(ORIENTATION));
    }
    // With serials 5, 6 and 8 queued, fetching 6 leaves 8. This comes last because p refers into
    // the queue.
    c->Queue.erase(c->Queue.begin(), found + 1);
    return true;
}

TWinTabPointer WinTabPointer()
{
    TWinTabPointer pointer = Service().Pointer;
    // Null once the window has been destroyed, as the service holds it through a QPointer.
    pointer.Window = Service().PointerWindow.data();
    return pointer;
}

TWinTabPenEvent WinTabLastPenEvent()
{
    return Service().LastPen;
}

uint32_t WinTabCursorIndex(int pointerType)
{
    switch (QPointingDevice::PointerType(pointerType)) {
    case QPointingDevice::PointerType::Eraser: return WinTabCursorEraser;
    case QPointingDevice::PointerType::Cursor: return WinTabCursorPuck;
    // Any other type, an unknown one included, counts as the pen tip.
    default: return WinTabCursorPen;
    }
}
