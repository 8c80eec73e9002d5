#pragma once

// Tablet service: the entry points, records and messages of the tablet
// interface the program speaks, served from Qt's tablet events. A context
// opened on a message window receives its packets, cursor changes and
// proximity changes as messages from the message base on; the packets wait in
// the context's queue until the window fetches them by serial number.
//
// The service starts with the first call of WinTabLoad and needs a running
// QGuiApplication; it then observes every tablet event of the application
// without accepting it, so Qt still makes mouse events from pen input for the
// widgets that do not handle tablet events.

#include <QPoint>
#include <QString>

#include <cstdint>

class QWindow;

using HCTX = uint32_t;

// Messages, numbered from a context's message base.
enum : uint32_t {
    WT_DEFBASE = 0x7FF0,
    WT_PACKET = WT_DEFBASE + 0,
    WT_CTXOPEN = WT_DEFBASE + 1,
    WT_CTXCLOSE = WT_DEFBASE + 2,
    WT_CTXUPDATE = WT_DEFBASE + 3,
    WT_CTXOVERLAP = WT_DEFBASE + 4,
    WT_PROXIMITY = WT_DEFBASE + 5,
    WT_INFOCHANGE = WT_DEFBASE + 6,
    WT_CSRCHANGE = WT_DEFBASE + 7,
};

// Context options.
enum : uint32_t {
    CXO_SYSTEM = 0x0001,
    CXO_PEN = 0x0002,
    CXO_MESSAGES = 0x0004,
    CXO_CSRMESSAGES = 0x0008,
};

// Packet fields; a packet holds the requested ones in this order.
enum : uint32_t {
    PK_CONTEXT = 0x0001,
    PK_STATUS = 0x0002,
    PK_TIME = 0x0004,
    PK_CHANGED = 0x0008,
    PK_SERIAL_NUMBER = 0x0010,
    PK_CURSOR = 0x0020,
    PK_BUTTONS = 0x0040,
    PK_X = 0x0080,
    PK_Y = 0x0100,
    PK_Z = 0x0200,
    PK_NORMAL_PRESSURE = 0x0400,
    PK_TANGENT_PRESSURE = 0x0800,
    PK_ORIENTATION = 0x1000,
};
// The fields this service can fill.
inline constexpr uint32_t WinTabSupportedPacketData =
    PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

// Button bits of pkButtons: the tip, the lower and the upper barrel button.
enum : uint32_t {
    WTB_TIP = 0x0001,
    WTB_LOWER = 0x0002,
    WTB_BARREL = 0x0004,
};

// Information categories and items of WTInfoA.
enum : uint32_t {
    WTI_INTERFACE = 1,
    IFC_WINTABID = 1,
    WTI_STATUS = 2,
    STA_PKTRATE = 3,
    WTI_DEFCONTEXT = 3,
    WTI_DEVICES = 100,
    DVC_NAME = 1,
    DVC_NPRESSURE = 15,
    WTI_CURSORS = 200,
    CSR_PHYSID = 19,
};

// Cursor indexes of the pen ends: the puck, the tip and the eraser.
inline constexpr uint32_t WinTabCursorPuck = 0;
inline constexpr uint32_t WinTabCursorPen = 1;
inline constexpr uint32_t WinTabCursorEraser = 2;

// The highest raw pressure of the service's fixed pressure axis.
inline constexpr int32_t WinTabPressureMax = 2048;

struct AXIS
{
    int32_t axMin = 0;
    int32_t axMax = 0;
    uint32_t axUnits = 0;
    uint32_t axResolution = 0;
};

// A context: what it delivers and where.
struct LOGCONTEXT
{
    char lcName[40] = {};
    uint32_t lcOptions = 0;
    uint32_t lcStatus = 0;
    uint32_t lcMsgBase = WT_DEFBASE;
    uint32_t lcPktRate = 0;
    uint32_t lcPktData = 0;
    uint32_t lcMoveMask = 0;
    uint32_t lcBtnDnMask = 0;
    uint32_t lcBtnUpMask = 0;
};

struct ORIENTATION
{
    int32_t orAzimuth = 0;  // tenths of a degree, clockwise from up, 0..3599
    int32_t orAltitude = 0; // tenths of a degree above the surface, 900 upright
    int32_t orTwist = 0;    // tenths of a degree, 0..3599
};

// A packet holding every field the service fills, in packet order.
struct PACKET
{
    uint32_t pkCursor = 0;
    uint32_t pkButtons = 0;
    int32_t pkX = 0;
    int32_t pkY = 0;
    uint32_t pkNormalPressure = 0;
    ORIENTATION pkOrientation;
};
static_assert(sizeof(PACKET) == 32);

// The window a context sends its messages to.
class TWinTabWindow
{
public:
    virtual ~TWinTabWindow() = default;
    virtual intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Starts the service; false when it cannot run (no QGuiApplication).
bool WinTabLoad();

// Copies the item into output (when not nil) and returns its size in bytes;
// 0 for an unknown item. Category 0 answers whether the service runs. Text
// items are 8-bit and zero-terminated.
uint32_t WTInfoA(uint32_t category, uint32_t index, void* output);
// Opens a context sending to the window; 0 when the service does not run.
HCTX WTOpenA(TWinTabWindow* window, const LOGCONTEXT* context, bool enable);
bool WTClose(HCTX context);
bool WTEnable(HCTX context, bool enable);
// Copies the queued packet of that serial number into packet (its requested
// fields, packed) and drops it and every older packet; false when the queue
// does not hold it.
bool WTPacket(HCTX context, uint32_t serial, void* packet);
// The size of a packet of the context's requested fields.
uint32_t WinTabPacketSize(uint32_t packetData);

// Where the pen was at its last event (the position the samples take, as a
// mouse takes the cursor position).
struct TWinTabPointer
{
    QWindow* Window = nullptr;
    QPoint Local;  // in the window
    QPoint Global; // on the screen
};
TWinTabPointer WinTabPointer();

// The last pen event delivered to an enabled context: the mouse events that
// Qt makes from it carry its time and its screen position.
struct TWinTabPenEvent
{
    bool Valid = false;
    uint32_t Time = 0;
    QPoint Global;
};
TWinTabPenEvent WinTabLastPenEvent();

// The cursor index of a pen end of a pointer type (QPointingDevice::PointerType).
uint32_t WinTabCursorIndex(int pointerType);
