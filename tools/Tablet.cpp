/*
 * Connects the program to the WinTab service. The constructor loads the service and creates a
 * message window only if it answers; OpenContext hands that window to the service, whose messages
 * then pass through WindowProc to HandleMessage and out as events. A context handle of 0 means
 * that none is open, and calls that need the service first check TabletPresent.
 */
#include "tools/Tablet.h"

#include <QByteArray>

#include <algorithm>

TTablet* WinTabTablet = nullptr;

class TCustomTablet::TMessageWindow : public TWinTabWindow
{
public:
    explicit TMessageWindow(TCustomTablet* owner) : FOwner(owner) {}
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        return FOwner->HandleMessage(message, wParam, lParam);
    }

private:
    TCustomTablet* FOwner;
};

TCustomTablet::TCustomTablet()
{
    SetPacketSize(0);
    // The order matters: the service functions are called only after the load has succeeded. An
    // answer of 0 means there is no usable service.
    FTabletPresent = WinTabLoad() && WTInfoA(0, 0, nullptr) != 0;
    if (FTabletPresent)
        FWindow = std::make_unique<TMessageWindow>(this);
}

// Defined here because the header only declares TMessageWindow, and the unique_ptr needs the
// complete type to delete it.
TCustomTablet::~TCustomTablet() = default;

void TCustomTablet::SetPacketSize(uint8_t size)
{
    FPacketSize = size;
    // The service fetches whole packets of what the context asked for, so the
    // buffer never holds less than the largest packet it can make.
    FPacketBuffer.assign(std::max<size_t>(size, sizeof(PACKET)) + 1, 0);
}

intptr_t TCustomTablet::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const HCTX context = HCTX(lParam);
    switch (message) {
    case WT_PACKET:
        // The packet is fetched only when there is a handler, and a failed fetch raises no event.
        // The handler gets a pointer into the shared buffer, which the next packet or cursor
        // message overwrites, so it must copy what it wants to keep.
        if (OnPacket && WTPacket(context, uint32_t(wParam), FPacketBuffer.data())) {
            // A failing handler must not stop the message window.
            try {
                OnPacket(this, uint32_t(wParam), context, FPacketBuffer.data());
            } catch (...) {
            }
        }
        return 0;
    case WT_CSRCHANGE:
        if (OnCursorChanged && WTPacket(context, uint32_t(wParam), FPacketBuffer.data()))
            OnCursorChanged(this, uint32_t(wParam), context, FPacketBuffer.data());
        return 0;
    case WT_CTXOPEN:
        if (OnContextOpen)
            OnContextOpen(this, HCTX(wParam), uint32_t(lParam));
        return 0;
    case WT_CTXCLOSE:
        if (OnContextClose)
            OnContextClose(this, HCTX(wParam), uint32_t(lParam));
        return 0;
    case WT_CTXUPDATE:
        if (OnContextUpdate)
            OnContextUpdate(this, HCTX(wParam), uint32_t(lParam));
        return 0;
    case WT_CTXOVERLAP:
        if (OnContextOverlap)
            OnContextOverlap(this, HCTX(wParam), uint32_t(lParam));
        return 0;
    case WT_PROXIMITY:
        if (OnProximity)
            OnProximity(this, HCTX(wParam), (lParam & 0xFFFF) != 0);
        return 0;
    case WT_INFOCHANGE:
        if (OnInfoChanged)
            OnInfoChanged(this, wParam, uint16_t(lParam & 0xFFFF), uint16_t((lParam >> 16) & 0xFFFF));
        return 0;
    default: return 0;
    }
}

TTablet::~TTablet()
{
    // This destructor runs before the base class releases FWindow, so the context is closed while
    // its window still exists.
    if (FContext != 0)
        WTClose(FContext);
}

void TTablet::SetEnabled(bool value)
{
    if (!TabletPresent())
        return;
    // Kept even when no context is open, since OpenContext passes it on to the next one. Without a
    // tablet the flag stays false.
    FEnabled = value;
    if (FContext != 0)
        WTEnable(FContext, value);
}

void TTablet::OpenContext(const LOGCONTEXT& context)
{
    if (!TabletPresent())
        return;
    // The component keeps one context: a new one replaces the open one.
    if (FContext != 0)
        WTClose(FContext);
    // FWindow is set here, because the constructor creates it whenever the tablet is present.
    FContext = WTOpenA(FWindow.get(), &context, FEnabled);
}

QString TTablet::TextInfo(uint32_t category, uint32_t index) const
{
    if (!TabletPresent())
        return {};
    // Asked twice: first for the size, then for the text.
    const uint32_t size = WTInfoA(category, index, nullptr);
    if (size == 0)
        return {};
    QByteArray text(qsizetype(size), '\0');
    WTInfoA(category, index, text.data());
    // Reading stops at the first zero byte, which drops the terminator counted in size. QByteArray
    // keeps a zero of its own after the data, so the scan ends even if the service fills the whole
    // buffer.
    return QString::fromLatin1(text.constData());
}

QString TTablet::DeviceName() const
{
    return TextInfo(WTI_DEVICES, DVC_NAME);
}

QString TTablet::WintabID() const
{
    return TextInfo(WTI_INTERFACE, IFC_WINTABID);
}

AXIS TTablet::Pressure() const
{
    AXIS axis;
    if (TabletPresent())
        WTInfoA(WTI_DEVICES, DVC_NPRESSURE, &axis);
    return axis;
}

int32_t TTablet::PacketRate() const
{
    // Preset so that the rate is 0 when there is no service to ask.
    uint32_t rate = 0;
    if (TabletPresent())
        WTInfoA(WTI_STATUS, STA_PKTRATE, &rate);
    return int32_t(rate);
}
