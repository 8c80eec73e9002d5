#include "paintcore/PaintCore_UpdateImageView.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

std::function<void(const TFGERect&)> ViewUpdateHook;

namespace {

std::unique_ptr<TCVPaintCoreCustomTimer> ViewTimeCounter;
TFGERect PendingRect;

bool IsEmpty(const TFGERect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TFGERect Merge(const TFGERect& a, const TFGERect& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

void Refresh(const TFGERect& r)
{
    if (ViewUpdateHook)
        ViewUpdateHook(r);
}

// Shows a held-back rectangle once its interval has passed, when no later
// dab does: a single-shot timer of the painting (main) thread's event loop.
std::unique_ptr<QTimer> FlushTimer;

void StopFlushTimer()
{
    if (FlushTimer)
        FlushTimer->stop();
}

void ArmFlushTimer(int32_t elapsed);

void FlushWhenDue()
{
    if (IsEmpty(PendingRect))
        return;
    const int32_t elapsed = ViewTimeCounter ? ViewTimeCounter->Elapsed() : kViewUpdateInterval;
    if (elapsed < kViewUpdateInterval) {
        ArmFlushTimer(elapsed);
        return;
    }
    if (ViewTimeCounter)
        ViewTimeCounter->Commit();
    const TFGERect r = PendingRect;
    PendingRect = {};
    Refresh(r);
}

void ArmFlushTimer(int32_t elapsed)
{
    // Armed already (every dab of a burst after the first comes here).
    if (FlushTimer && FlushTimer->isActive())
        return;
    // Only a thread with an event loop can run the timer; without one the
    // next dab or the up point shows what is pending.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return;
    if (!FlushTimer) {
        FlushTimer = std::make_unique<QTimer>();
        FlushTimer->setSingleShot(true);
        FlushTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(FlushTimer.get(), &QTimer::timeout, [] { FlushWhenDue(); });
    }
    // The counter counts tenths of a millisecond (the millisecond counter
    // makes this wait a tenth of the time; the timer then waits again).
    const int32_t remaining = std::max(1, kViewUpdateInterval - std::max(0, elapsed));
    FlushTimer->start(std::chrono::milliseconds((remaining + 9) / 10));
}

}  // namespace

void InitViewUpdate(std::unique_ptr<TCVPaintCoreCustomTimer> counter)
{
    ViewTimeCounter = std::move(counter);
    PendingRect = {};
}

void DoneViewUpdate()
{
    PendingRect = {};
    FlushTimer.reset();
    ViewTimeCounter.reset();
}

void ResetViewUpdate()
{
    if (ViewTimeCounter)
        ViewTimeCounter->Restart(0);
    PendingRect = {};
    StopFlushTimer();
}

void UpdateViewForDab(const TFGERect& dab)
{
    const int32_t elapsed = ViewTimeCounter ? ViewTimeCounter->Elapsed() : kViewUpdateInterval;
    if (elapsed >= kViewUpdateInterval) {
        if (ViewTimeCounter)
            ViewTimeCounter->Commit();
        const TFGERect r = Merge(PendingRect, dab);
        PendingRect = {};
        StopFlushTimer();
        if (!IsEmpty(r))
            Refresh(r);
    } else {
        PendingRect = Merge(PendingRect, dab);
        if (!IsEmpty(PendingRect))
            ArmFlushTimer(elapsed);
    }
}

void FlushDirtyRect()
{
    if (!IsEmpty(PendingRect))
        Refresh(PendingRect);
    PendingRect = {};
    StopFlushTimer();
}

TFGERect PendingViewRect() { return PendingRect; }
