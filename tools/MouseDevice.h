#pragma once

// The mouse as an input device: it watches the mouse messages of every window
// of the program through the message dispatcher and hands each move, press and
// release to the input-controller manager, always at its full pressure.

#include "tools/InputControllerManager.h"

struct TCVMessage;
class QWidget;
class QWindow;

class TCVMouseDevice : public TCVGenericInputController
{
public:
    // Subscribes to the seven mouse messages.
    TCVMouseDevice();
    ~TCVMouseDevice() override;

    // Maps a mouse message to a sample (double clicks and other messages are
    // ignored) and passes it to the manager.
    void HandleMessage(const TCVMessage& message);
};

// The widget of the program's window that receives input at a point of that
// window (window pixels); nil when the window holds no widget.
QWidget* ReceivingWidget(QWindow* window, const QPoint& point);
