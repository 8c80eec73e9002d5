/*
 * Wraps a QTimer whose timeouts reach OnTimer only while the object is alive and a callback is
 * set.
 */
#include "paintcore/PaintCore_Timer.h"

#include <QTimer>

TCVPaintCoreTimer::TCVPaintCoreTimer(int32_t interval) : Timer(std::make_unique<QTimer>())
{
    Timer->setInterval(interval);
    QObject::connect(Timer.get(), &QTimer::timeout, [this] {
        if (Alive && OnTimer)
            OnTimer();
    });
    Alive = 1;
}

TCVPaintCoreTimer::~TCVPaintCoreTimer()
{
    Alive = 0;
    Timer->stop();
}

bool TCVPaintCoreTimer::Enabled() const { return Timer->isActive(); }
int32_t TCVPaintCoreTimer::Interval() const { return Timer->interval(); }

void TCVPaintCoreTimer::SetEnabled(bool value)
{
    // Starting a running QTimer would restart its interval, so enabling it again must not delay
    // the next tick.
    if (value == Timer->isActive())
        return;
    if (value)
        Timer->start();
    else
        Timer->stop();
}
