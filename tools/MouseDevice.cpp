#include "tools/MouseDevice.h"

#include "foundation/MessageManager.h"
#include "platform/WinTab.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

constexpr uint32_t MouseMessages[] = {WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                                      WM_LBUTTONUP, WM_RBUTTONUP,   WM_MBUTTONUP};

constexpr TCVMessageMethod Handler = &MessageMethod<TCVMouseDevice, &TCVMouseDevice::HandleMessage>;

// A mouse event Qt made from a pen event that went to the tablet device (the
// button event and a move Qt may put before it): it carries the pen event's
// time and screen position.
bool MadeFromPen(const TCVMessage& message)
{
    const TWinTabPenEvent pen = WinTabLastPenEvent();
    return pen.Valid && pen.Time == message.Time && pen.Global == message.Pt;
}

} // namespace

QWidget* ReceivingWidget(QWindow* window, const QPoint& point)
{
    if (window == nullptr)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
            QWidget* child = top->childAt(point);
            return child ? child : top;
        }
    return nullptr;
}

TCVMouseDevice::TCVMouseDevice()
{
    EnsureMessageManager();
    for (uint32_t message : MouseMessages)
        MessageManager->Subscribe(this, message, Handler);
}

TCVMouseDevice::~TCVMouseDevice()
{
    if (MessageManager != nullptr)
        for (uint32_t message : MouseMessages)
            MessageManager->Unsubscribe(this, message, Handler);
}

void TCVMouseDevice::HandleMessage(const TCVMessage& message)
{
    TCVInputSample sample;
    switch (message.Message) {
    case WM_MOUSEMOVE: sample.Action = saMove; sample.Button = 0; break;
    case WM_LBUTTONDOWN: sample.Action = saPress; sample.Button = 0; break;
    case WM_LBUTTONUP: sample.Action = saRelease; sample.Button = 0; break;
    case WM_RBUTTONDOWN: sample.Action = saPress; sample.Button = 1; break;
    case WM_RBUTTONUP: sample.Action = saRelease; sample.Button = 1; break;
    case WM_MBUTTONDOWN: sample.Action = saPress; sample.Button = 2; break;
    case WM_MBUTTONUP: sample.Action = saRelease; sample.Button = 2; break;
    default: return;
    }
    // The pen's own input reached the manager from the tablet device already.
    if (MadeFromPen(message))
        return;
    sample.DeviceIndex = FDeviceIndex;
    // The position the event carries is where the pointer was when it
    // happened; the receiving widget decides whether it is over the view.
    sample.ScreenX = message.Pt.x();
    sample.ScreenY = message.Pt.y();
    sample.Target = ReceivingWidget(message.Window, MessagePointOf(message.LParam));
    sample.RawPressure = FPressureMax;
    if (InputControllerManager != nullptr)
        InputControllerManager->FromMouse(sample);
}
