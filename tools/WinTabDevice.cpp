/*
 * Turns tablet packets into press, move and release samples for the input-controller manager. The
 * constructor opens a context and chains the packet and proximity handlers; the destructor puts
 * the earlier ones back. HandlePacket compares the packet's buttons with FPenState to choose the
 * action, and HandleProximity feeds it a made-up packet when the pen leaves with a button down.
 * Both also switch the manager's tablet-active flag, so their order matters.
 */
#include "tools/WinTabDevice.h"

#include "foundation/PreferencesManager.h"
#include "tools/MouseDevice.h"

#include <cstring>

namespace {

const TCVPreferences& Preferences()
{
    static const TCVPreferences defaults;
    return PreferencesManager ? *PreferencesManager->GetPreferences() : defaults;
}

// ASCII letters only, as the driver names are plain ASCII.
QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

} // namespace

// The interface id is tested before the device name, so an id containing "uctab" gives tkUCLogic
// even when the device name contains "Wacom".
uint8_t TabletKindFromNames(const QString& deviceName, const QString& wintabId)
{
    const QString id = AsciiUpper(wintabId);
    if (id.contains(QLatin1String("AIPTEK")))
        return tkAiptek;
    if (id.contains(QLatin1String("UCTAB")))
        return tkUCLogic;
    if (AsciiUpper(deviceName).contains(QLatin1String("WACOM")))
        return tkWacom;
    return tkOther;
}

TCVWinTabDevice::TCVWinTabDevice(TTablet* tablet) : FTablet(tablet)
{
    // Returning here leaves FHooked false, so the destructor does not touch a tablet that may be
    // null.
    if (!Preferences().WinTabEnabled || FTablet == nullptr || !FTablet->TabletPresent())
        return;
    WTInfoA(WTI_DEFCONTEXT, 0, &FContext);
    FContext.lcOptions |= CXO_SYSTEM | CXO_MESSAGES | CXO_CSRMESSAGES;
    // These fields must match the layout of PACKET, as HandlePacket copies sizeof(PACKET) bytes
    // from each packet. The cursor has to stay the first field because the pen tracker reads it
    // from the start of the packet.
    FContext.lcPktData = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;
    FContext.lcBtnDnMask = 7;
    FContext.lcBtnUpMask = 7;
    FContext.lcMsgBase = WT_DEFBASE;
    FTablet->SetPacketSize(sizeof(PACKET));
    FTablet->SetEnabled(true);
    FTablet->OpenContext(FContext);
    const AXIS pressure = FTablet->Pressure();
    FPressureMin = pressure.axMin;
    FPressureMax = pressure.axMax;
    FPreviousPacket = FTablet->OnPacket;
    FTablet->OnPacket = [this](TCustomTablet* sender, uint32_t number, HCTX context, const void* packet) {
        HandlePacket(sender, number, context, packet);
    };
    FPreviousProximity = FTablet->OnProximity;
    FTablet->OnProximity = [this](TCustomTablet* sender, HCTX context, bool entering) {
        HandleProximity(sender, context, entering);
    };
    FHooked = true;
    FTabletKind = DetectTabletKind();
}

TCVWinTabDevice::~TCVWinTabDevice()
{
    if (FHooked) {
        FTablet->OnPacket = FPreviousPacket;
        FTablet->OnProximity = FPreviousProximity;
    }
}

// With detection off, a stored kind above 3 falls back to tkOther.
uint8_t TCVWinTabDevice::DetectTabletKind() const
{
    // The options already hold the kind the user chose (3 when none).
    if (!Preferences().WinTabAutoDetect)
        return Preferences().WinTabDriver <= tkOther ? Preferences().WinTabDriver : uint8_t(tkOther);
    return FTablet != nullptr ? TabletKindFromNames(FTablet->DeviceName(), FTablet->WintabID()) : uint8_t(tkOther);
}

void TCVWinTabDevice::HandlePacket(TCustomTablet* sender, uint32_t packetNumber, HCTX context, const void* packet)
{
    PACKET p;
    std::memcpy(&p, packet, sizeof(PACKET));
    TCVInputControllerManager* manager = InputControllerManager;
    if (manager != nullptr)
        manager->SetTabletActive(true);
    TCVInputSample sample;
    bool send = true;
    // FPenState holds only 0, 1 or 4. Buttons 0, 1, 4, 0 in turn send a move or release, a press
    // of button 0, a move with button 1 and a release of button 1. FDownCount rises only on
    // leaving state 0 and falls only on returning to it, so it stays 0 or 1.
    switch (p.pkButtons) {
    case 0:
        if (FPenState == 1 || FPenState == 4) {
            sample.Action = saRelease;
            sample.Button = FPenState == 1 ? 0 : 1;
            --FDownCount;
        } else {
            sample.Action = saMove;
            sample.Button = 0;
        }
        FPenState = 0;
        break;
    case 1:
    case 4: {
        const uint8_t button = p.pkButtons == 1 ? 0 : 1;
        if (FPenState != 0) {
            // From tip to barrel or back without lifting: a move with the new button.
            sample.Action = saMove;
        } else {
            sample.Action = saPress;
            ++FDownCount;
        }
        sample.Button = button;
        FPenState = uint8_t(p.pkButtons);
        break;
    }
    // Other button values, such as 5 for both together, send nothing and keep FPenState, so a
    // later 0 still releases the button held before.
    default: send = false; break;
    }
    if (send) {
        const TWinTabPointer pointer = WinTabPointer();
        sample.DeviceIndex = FDeviceIndex;
        sample.ScreenX = pointer.Global.x();
        sample.ScreenY = pointer.Global.y();
        sample.Target = ReceivingWidget(pointer.Window, pointer.Local);
        sample.RawPressure = int32_t(p.pkNormalPressure);
        if (manager != nullptr) {
            manager->FromTablet(sample);
            // The flag drops only after FromTablet returns, so the release itself is still handled
            // with the tablet active.
            if (sample.Action == saRelease)
                manager->SetTabletActive(false);
        }
    }
    if (FPreviousPacket)
        FPreviousPacket(sender, packetNumber, context, packet);
}

void TCVWinTabDevice::HandleProximity(TCustomTablet* sender, HCTX context, bool entering)
{
    if (!entering && FPenState != 0) {
        // Out of range with a button down: a move without pressure; the
        // release comes with the first packet after the pen returns.
        PACKET packet;
        // Repeating the held button takes the move branch, which leaves FPenState and FDownCount
        // unchanged. The chained packet handler receives this packet too, with number 0.
        packet.pkButtons = FPenState;
        HandlePacket(sender, 0, context, &packet);
    }
    TCVInputControllerManager* manager = InputControllerManager;
    if (manager != nullptr) {
        // This must follow the made-up packet, because HandlePacket sets the flag again. For
        // tkUCLogic, leaving with a button down keeps the tablet active; the flag drops on a
        // proximity event only while FDownCount is 0.
        if (!entering && FTabletKind != tkUCLogic)
            manager->SetTabletActive(false);
        if (FTabletKind == tkUCLogic && FDownCount == 0)
            manager->SetTabletActive(false);
    }
    if (FPreviousProximity)
        FPreviousProximity(sender, context, entering);
}
