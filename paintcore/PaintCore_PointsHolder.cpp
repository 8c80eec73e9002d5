#include "paintcore/PaintCore_PointsHolder.h"

#include "foundation/ThreadTopLevel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <chrono>
#include <cmath>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCore_FixedMath.h"

namespace {

// Receives the hand-over events on the thread that created the holder.
class THandOverTarget : public QObject {
public:
    explicit THandOverTarget(TCVPaintCorePointsHolder* holder) : Holder(holder) {}

protected:
    void customEvent(QEvent*) override
    {
        if (TCVPaintCoreDrawingThread* thread = Holder->Thread.get())
            thread->RunPendingCall();
    }

private:
    TCVPaintCorePointsHolder* Holder;
};

}  // namespace

// One synchronous call on the main thread. The drawing thread waits until the
// call is done or cancelled; a cancelled call that the main thread has not
// started yet is skipped when its queued event arrives.
// The points of one hand-over of moves; the main thread counts those whose
// handlers have run.
struct TCVPaintCoreDrawingThread::TBatch {
    std::vector<TCVPaintCorePoint> Points;
    std::size_t Handled = 0;
};

struct TCVPaintCoreDrawingThread::THandOver {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::function<void()> Work;
    bool Started = false;
    bool Done = false;
    bool Cancelled = false;
};

TCVPaintCoreDrawingThread::TCVPaintCoreDrawingThread(TCVPaintCorePointsHolder* holder, bool lowPriority)
    : Holder(holder)
{
    Thread = std::thread([this] { RunThreadTopLevel("paint core drawing thread", [this] { Execute(); }); });
    if (lowPriority) {
        // One step below normal: the batch class, the scheduling hint of this
        // platform for threads that should yield to interactive ones.
        sched_param param{};
        pthread_setschedparam(Thread.native_handle(), SCHED_BATCH, &param);
    }
}

TCVPaintCoreDrawingThread::~TCVPaintCoreDrawingThread() { Join(); }

void TCVPaintCoreDrawingThread::Join()
{
    Terminate();
    if (Thread.joinable())
        Thread.join();
}

void TCVPaintCoreDrawingThread::Terminate()
{
    {
        std::lock_guard lock(CallMutex);
        TerminateFlag.store(true, std::memory_order_release);
        if (CurrentCall) {
            std::lock_guard callLock(CurrentCall->Mutex);
            CurrentCall->Cancelled = true;
            CurrentCall->Wake.notify_all();
        }
    }
    std::lock_guard lock(IdleMutex);
    IdleWake.notify_all();
}

bool TCVPaintCoreDrawingThread::HandOver(std::function<void()> work)
{
    auto call = std::make_shared<THandOver>();
    call->Work = std::move(work);
    {
        std::lock_guard lock(CallMutex);
        if (Terminated())
            return false;
        CurrentCall = call;
    }
    // The event carries nothing: the main thread takes the call from
    // CurrentCall under CallMutex, so every byte of it passes through that lock.
    QCoreApplication::postEvent(Holder->Context(), new QEvent(QEvent::User));
    bool done;
    {
        std::unique_lock lock(call->Mutex);
        call->Wake.wait(lock, [&] { return call->Done || call->Cancelled; });
        done = call->Done;
    }
    std::lock_guard lock(CallMutex);
    CurrentCall.reset();
    return done;
}

void TCVPaintCoreDrawingThread::RunPendingCall()
{
    std::shared_ptr<THandOver> call;
    {
        std::lock_guard lock(CallMutex);
        call = CurrentCall;
    }
    if (!call)
        return;
    {
        std::lock_guard lock(call->Mutex);
        if (call->Cancelled || call->Started)
            return;
        call->Started = true;
    }
    // A handler that raises must not leave the drawing thread waiting for
    // ever: the call counts as done and the failure is reported.
    try {
        call->Work();
    } catch (...) {
        ReportThreadException("paint core drawing thread", std::current_exception());
    }
    std::lock_guard lock(call->Mutex);
    call->Done = true;
    call->Wake.notify_all();
}

void TCVPaintCoreDrawingThread::Idle()
{
    std::unique_lock lock(IdleMutex);
    IdleWake.wait_for(lock, std::chrono::milliseconds(1),
                      [this] { return Terminated() || Holder->Points->Count() > 0; });
}

void TCVPaintCoreDrawingThread::WaitForMoveHandOver()
{
    std::unique_lock lock(IdleMutex);
    IdleWake.wait_until(lock, NextMoveHandOver, [this] {
        return Terminated() || Holder->Abort.load() != 0 || Holder->Points->Count() >= kMoveHandOverBacklog;
    });
}

bool TCVPaintCoreDrawingThread::HandOverBatch(const std::shared_ptr<TBatch>& batch)
{
    TCVPaintCorePointsHolder& holder = *Holder;
    const bool delivered = HandOver([&holder, batch] {
        for (TCVPaintCorePoint& point : batch->Points) {
            // An abort (the command, or a handler of an earlier point) ends
            // the batch: the rest goes back to the queue, where the abort
            // finds its oldest point.
            if (holder.Abort.load())
                break;
            try {
                if (point.Kind == pkUp) {
                    if (holder.OnUp)
                        holder.OnUp(point);
                } else if (holder.OnMove) {
                    holder.OnMove(point);
                }
            } catch (...) {
                ReportThreadException("paint core drawing thread", std::current_exception());
            }
            ++batch->Handled;
            holder.Unhandled.fetch_sub(1, std::memory_order_relaxed);
        }
    });
    // A cancelled hand-over ends the thread; the batch is left alone then
    // (the main thread may still be running it).
    if (!delivered)
        return false;
    const std::size_t handled = batch->Handled;
    if (handled < batch->Points.size()) {
        std::lock_guard lock(holder.Points->LockObject());
        for (std::size_t i = batch->Points.size(); i > handled; --i)
            holder.Points->PushFront(batch->Points[i - 1]);
    }
    holder.Unhandled.store(0, std::memory_order_relaxed);
    if (handled == batch->Points.size() && batch->Points.back().Kind == pkUp) {
        holder.Abort.store(0);
        holder.DwellDone.store(0);
    }
    return true;
}

void TCVPaintCoreDrawingThread::Execute()
{
    TCVPaintCorePointsHolder& holder = *Holder;
    TCVPaintCorePointsList& list = *holder.Points;
    while (!Terminated()) {
        if (list.Count() == 0) {
            Idle();
            continue;
        }

        if (holder.Abort.load()) {
            // End the stroke at the oldest unpainted point: the rest of the
            // samples are dropped and an up point closes the stroke.
            if (!HandOver([&holder] {
                    if (holder.OnAbort)
                        holder.OnAbort();
                }))
                break;
            holder.Abort.store(0);
            TCVPaintCorePoint oldest;
            bool any = false;
            {
                std::lock_guard lock(list.LockObject());
                if (const TCVPaintCorePoint* first = list.GetFirst()) {
                    oldest = *first;
                    any = true;
                }
                list.Clear();
                if (any)
                    holder.AddPoint(FixedRound(oldest.X), FixedRound(oldest.Y),
                                    static_cast<float>(oldest.Pressure / 65536.0), pfOrdinary, pkUp);
            }
            continue;
        }

        TCVPaintCorePoint point;
        std::shared_ptr<TBatch> batch;
        {
            std::unique_lock lock(list.LockObject());
            const TCVPaintCorePoint* first = list.GetFirst();
            if (first == nullptr)
                continue;
            if (first->Kind == pkMove && holder.DwellDone.load() == 0) {
                // The stroke's start is held back: ask again with the newest point.
                TCVPaintCorePoint newest = *list.GetLast();
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!HandOver([&holder, newest]() mutable {
                        uint8_t done = holder.DwellDone.load();
                        if (holder.OnDwell)
                            holder.OnDwell(newest, done);
                        if (done)
                            holder.DwellDone.store(1);
                    }))
                    break;
                if (++PollCount > kMaxDwellPolls)
                    holder.DwellDone.store(1);
                continue;
            }
            if (first->Kind == pkMove && list.Count() < kMoveHandOverBacklog &&
                std::chrono::steady_clock::now() < NextMoveHandOver) {
                // What arrives meanwhile joins the next batch.
                lock.unlock();
                WaitForMoveHandOver();
                continue;
            }
            Delivering.store(true);
            if (first->Kind == pkDown) {
                point = list.PopFirst();
            } else {
                // Every queued move at once, and the up point that ends them.
                batch = std::make_shared<TBatch>();
                // Counted before they leave the list, so that the abort
                // command never sees the stroke's points as gone.
                holder.Unhandled.store(list.Count(), std::memory_order_relaxed);
                batch->Points.reserve(static_cast<std::size_t>(list.Count()));
                while (const TCVPaintCorePoint* next = list.GetFirst()) {
                    if (next->Kind == pkDown)
                        break;
                    batch->Points.push_back(list.PopFirst());
                    if (batch->Points.back().Kind == pkUp)
                        break;
                }
                holder.Unhandled.store(static_cast<int32_t>(batch->Points.size()), std::memory_order_relaxed);
            }
        }

        if (batch) {
            if (batch->Points.front().Kind == pkMove)
                NextMoveHandOver = std::chrono::steady_clock::now() + kMoveHandOverInterval;
            const bool delivered = HandOverBatch(batch);
            Delivering.store(false);
            if (!delivered)
                break;
            continue;
        }

        // A down point, on its own.
        bool delivered = true;
        switch (point.Kind) {
        case pkDown:
            PollCount = 0;
            holder.Abort.store(0);
            holder.DwellDone.store(0);
            delivered = HandOver([&holder, point]() mutable {
                if (holder.OnDown)
                    holder.OnDown(point);
                uint8_t done = 0;
                if (holder.OnDwell)
                    holder.OnDwell(point, done);
                if (done)
                    holder.DwellDone.store(1);
            });
            break;
        default:
            break;
        }
        Delivering.store(false);
        if (!delivered)
            break;
    }
    Delivering.store(false);
    Finished.store(1, std::memory_order_release);
}

TCVPaintCorePointsHolder::TCVPaintCorePointsHolder()
    : TCVPaintCorePointsHolder(PreferencesManager != nullptr &&
                               PreferencesManager->GetPreferences()->PaintingThreadLowPrio)
{
}

TCVPaintCorePointsHolder::TCVPaintCorePointsHolder(bool lowPriority)
    : Points(std::make_unique<TCVPaintCorePointsList>()),
      TimeCounter(CreateTimeCounter()),
      ContextObject(std::make_unique<THandOverTarget>(this))
{
    StartThread(lowPriority);
}

TCVPaintCorePointsHolder::~TCVPaintCorePointsHolder()
{
    StopThread();
    Points->Clear();
}

void TCVPaintCorePointsHolder::StartThread(bool lowPriority)
{
    Thread = std::make_unique<TCVPaintCoreDrawingThread>(this, lowPriority);
}

void TCVPaintCorePointsHolder::StopThread()
{
    // Joining cannot wait on the main thread: a hand-over in flight is
    // cancelled by Terminate. The thread has ended before the pointer is
    // cleared, since it reads the pointer when it queues an abort's up point.
    if (Thread)
        Thread->Join();
    Thread.reset();
}

int32_t TCVPaintCorePointsHolder::WaitingCount() const
{
    int32_t count = Points ? Points->Count() : 0;
    count += Unhandled.load(std::memory_order_relaxed);
    return count;
}

bool TCVPaintCorePointsHolder::IsIdle() const
{
    if (Points && Points->Count() > 0)
        return false;
    return !Thread || !Thread->Delivering.load();
}

void TCVPaintCorePointsHolder::Wake()
{
    if (!Thread)
        return;
    std::lock_guard lock(Thread->IdleMutex);
    Thread->IdleWake.notify_all();
}

void TCVPaintCorePointsHolder::AddPoint(int32_t x, int32_t y, float pressure, uint8_t flag, uint8_t kind)
{
    TCVPaintCorePoint point;
    point.Kind = kind;
    point.X = static_cast<TFixed>(static_cast<uint32_t>(x) << 16);
    point.Y = static_cast<TFixed>(static_cast<uint32_t>(y) << 16);
    point.Pressure = static_cast<TFixed>(std::lrint(static_cast<long double>(pressure) * 65536.0L));
    point.Flag = flag;
    {
        // The drawing thread adds the up point of an abort: the counter is
        // shared, so it is read under the list's lock.
        std::lock_guard lock(Points->LockObject());
        if (kind == pkDown)
            TimeCounter->Restart(-1);
        point.Time = TimeCounter->Lap();
        Points->Append(point);
    }
    Wake();
}
