#pragma once

// The tablet as an input device: it opens the tablet component's context,
// follows the pen's buttons through the packets and hands presses, moves and
// releases with the pen's pressure to the input-controller manager. It stays
// inert (it never makes a sample) when tablet support is switched off or the
// component has no tablet service; it is still listed as device 1.

#include "tools/InputControllerManager.h"
#include "tools/Tablet.h"

#include <QString>

// Tablet kinds: the driver families that need care of their own.
enum : uint8_t {
    tkWacom = 0,
    tkUCLogic = 1,
    tkAiptek = 2,
    tkOther = 3,
};

class TCVWinTabDevice : public TCVGenericInputController
{
public:
    explicit TCVWinTabDevice(TTablet* tablet);
    // Gives the component its previous handlers back (the component outlives it).
    ~TCVWinTabDevice() override;

    uint8_t PenState() const { return FPenState; }
    int32_t DownCount() const { return FDownCount; }
    uint8_t TabletKind() const { return FTabletKind; }
    bool IsUCTabKind() const { return FTabletKind == tkUCLogic; }
    const LOGCONTEXT& Context() const { return FContext; }

    uint8_t DetectTabletKind() const;
    void HandlePacket(TCustomTablet* sender, uint32_t packetNumber, HCTX context, const void* packet);
    void HandleProximity(TCustomTablet* sender, HCTX context, bool entering);

private:
    TTablet* FTablet = nullptr;
    bool FHooked = false;
    LOGCONTEXT FContext;
    TPacketEvent FPreviousPacket;
    TProximityEvent FPreviousProximity;
    uint8_t FPenState = 0;
    int32_t FDownCount = 0;
    uint8_t FTabletKind = tkOther;
};

// The tablet kind from the device's name and the tablet interface's id.
uint8_t TabletKindFromNames(const QString& deviceName, const QString& wintabId);
