#pragma once

// The tablet component: it starts the tablet service, owns the message window
// the service talks to and a packet buffer, opens one context and turns the
// service's messages into events. Without the service the component stays
// inert: every getter answers empty and no context is opened.

#include "platform/WinTab.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCustomTablet;

using TPacketEvent = std::function<void(TCustomTablet* sender, uint32_t packetNumber, HCTX context, const void* packet)>;
using TProximityEvent = std::function<void(TCustomTablet* sender, HCTX context, bool entering)>;
using TInfoChangedEvent = std::function<void(TCustomTablet* sender, uintptr_t manager, uint16_t category, uint16_t index)>;
using TContextEvent = std::function<void(TCustomTablet* sender, HCTX context, uint32_t status)>;

class TCustomTablet
{
public:
    TCustomTablet();
    virtual ~TCustomTablet();
    TCustomTablet(const TCustomTablet&) = delete;
    TCustomTablet& operator=(const TCustomTablet&) = delete;

    // Service started and answering.
    bool TabletPresent() const { return FTabletPresent; }
    uint8_t PacketSize() const { return FPacketSize; }
    // Stores the size and makes the buffer one byte larger.
    void SetPacketSize(uint8_t size);

    // The message window's procedure: the service's messages from the default
    // message base on become events.
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

    TPacketEvent OnPacket;
    TPacketEvent OnCursorChanged;
    TProximityEvent OnProximity;
    TInfoChangedEvent OnInfoChanged;
    TContextEvent OnContextOpen;
    TContextEvent OnContextClose;
    TContextEvent OnContextOverlap;
    TContextEvent OnContextUpdate;

protected:
    class TMessageWindow;
    std::unique_ptr<TMessageWindow> FWindow;

private:
    bool FTabletPresent = false;
    uint8_t FPacketSize = 0;
    std::vector<uint8_t> FPacketBuffer;
};

class TTablet : public TCustomTablet
{
public:
    TTablet() = default;
    // Closes the open context: the service must not send to a window that is gone.
    ~TTablet() override;

    HCTX ContextHandle() const { return FContext; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Opens the context on the component's window, enabled as the component
    // is; an open context is closed first.
    void OpenContext(const LOGCONTEXT& context);

    QString DeviceName() const;
    QString WintabID() const;
    AXIS Pressure() const;
    int32_t PacketRate() const;

private:
    QString TextInfo(uint32_t category, uint32_t index) const;

    HCTX FContext = 0;
    bool FEnabled = false;
};

// The program's tablet component; nil until the input devices are created.
extern TTablet* WinTabTablet;
