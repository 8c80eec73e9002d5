#pragma once
// The points holder turns pointer samples into stroke points and queues
// them; its drawing thread takes them in order and hands them to the thread
// that created the holder (the main thread), synchronously: the drawing
// thread waits until the handlers there have returned. Moves go over in
// batches: every queued move at once (with the up point that ends them), at
// most once per view refresh interval unless a backlog has built up, so a
// fast pointer costs one wake-up of the main thread per refresh rather than
// one per sample. Down points
// go on their own, at once. Within a batch the handlers run point by point,
// exactly as they would one hand-over each; an abort raised by one of them
// ends the batch there.
//
// Before the first moves of a stroke are handed over, the thread asks the
// dwell handler whether the stroke may start (the category waits for its tip
// and for a known stroke direction); that check also runs on the main
// thread, with a copy of the newest queued point.
//
// Stopping the thread never waits for the main thread: a hand-over that the
// main thread has not started yet is cancelled and never runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "paintcore/PaintCore_PointsList.h"
#include "paintcore/PaintCore_TimeCounter.h"
#include "paintcore/PaintCore_UpdateImageView.h"

class QObject;
class TCVPaintCorePointsHolder;

// Polls beyond which a stroke is handed over without the dwell check's yes.
inline constexpr uint32_t kMaxDwellPolls = 1000;
// The shortest time between two hand-overs of moves: the view refresh
// interval (its counter counts tenths of a millisecond), so that what one
// batch paints reaches the screen in one refresh.
inline constexpr std::chrono::microseconds kMoveHandOverInterval{kViewUpdateInterval * 100};
// Queued points that go over without waiting for the interval: a backlog
// (the main thread fell behind, or samples came in a burst) is work enough
// for one wake-up of the main thread, and waiting would only delay it.
inline constexpr int32_t kMoveHandOverBacklog = 64;

class TCVPaintCoreDrawingThread {
public:
    TCVPaintCoreDrawingThread(TCVPaintCorePointsHolder* holder, bool lowPriority);
    // Stops and joins the thread.
    ~TCVPaintCoreDrawingThread();
    TCVPaintCoreDrawingThread(const TCVPaintCoreDrawingThread&) = delete;
    TCVPaintCoreDrawingThread& operator=(const TCVPaintCoreDrawingThread&) = delete;

    // Asks the loop to end and cancels a hand-over the main thread has not
    // started; returns at once.
    void Terminate();
    // Terminate, then waits for the loop to end.
    void Join();
    // On the main thread: runs the hand-over the thread waits for, unless it
    // was cancelled or has run.
    void RunPendingCall();
    bool Terminated() const { return TerminateFlag.load(std::memory_order_acquire); }
    std::thread::native_handle_type NativeHandle() { return Thread.native_handle(); }

    // Set as the last act of the loop.
    std::atomic<uint8_t> Finished{0};
    // Set from taking points off the list until their hand-over has returned.
    std::atomic<bool> Delivering{false};
    TCVPaintCorePointsHolder* Holder;
    // Dwell polls of the current stroke (drawing thread only).
    uint32_t PollCount = 0;

private:
    friend class TCVPaintCorePointsHolder;
    struct THandOver;
    struct TBatch;

    void Execute();
    // Runs work on the main thread and waits for it. False when the thread
    // was asked to terminate before the main thread ran it.
    bool HandOver(std::function<void()> work);
    // Waits up to 1 ms for a point or the end.
    void Idle();
    // Waits until the next batch of moves may go (the interval has passed
    // or a backlog has built up), an abort or the end.
    void WaitForMoveHandOver();
    // Hands a batch of moves (ending with an up point or not) to the main
    // thread; points left unhandled by an abort go back to the queue.
    bool HandOverBatch(const std::shared_ptr<TBatch>& batch);

    // Drawing thread only.
    std::chrono::steady_clock::time_point NextMoveHandOver{};
    std::atomic<bool> TerminateFlag{false};
    std::mutex CallMutex;
    std::shared_ptr<THandOver> CurrentCall;
    std::mutex IdleMutex;
    std::condition_variable IdleWake;
    std::thread Thread;
};

class TCVPaintCorePointsHolder {
public:
    using TPointEvent = std::function<void(TCVPaintCorePoint& point)>;
    using TDwellEvent = std::function<void(TCVPaintCorePoint& point, uint8_t& done)>;

    // Starts the drawing thread, one step below normal priority when the
    // option PaintingThreadLowPrio is on. The creating thread is the one the
    // handlers run on; it must run a Qt event loop (or process events).
    TCVPaintCorePointsHolder();
    // Same, with the priority given (the program passes the option).
    explicit TCVPaintCorePointsHolder(bool lowPriority);
    // Stops the drawing thread (without waiting for the main thread), then
    // drops the queued points.
    ~TCVPaintCorePointsHolder();
    TCVPaintCorePointsHolder(const TCVPaintCorePointsHolder&) = delete;
    TCVPaintCorePointsHolder& operator=(const TCVPaintCorePointsHolder&) = delete;

    // x, y whole image pixels; pressure 0..1. A down point restarts the time
    // counter.
    void AddPoint(int32_t x, int32_t y, float pressure, uint8_t flag, uint8_t kind);
    void AddDown(int32_t x, int32_t y, float pressure) { AddPoint(x, y, pressure, pfOrdinary, pkDown); }
    void AddFirstMove(int32_t x, int32_t y, float pressure) { AddPoint(x, y, pressure, pfFirstMove, pkMove); }
    void AddMove(int32_t x, int32_t y, float pressure) { AddPoint(x, y, pressure, pfOrdinary, pkMove); }
    void AddTimerMove(int32_t x, int32_t y, float pressure) { AddPoint(x, y, pressure, pfTimerMove, pkMove); }
    void AddUp(int32_t x, int32_t y, float pressure) { AddPoint(x, y, pressure, pfOrdinary, pkUp); }
    void Clear() { Points->Clear(); }

    // Ends the drawing thread; the holder's destructor calls it.
    void StopThread();
    // No point is queued and none is being handed to the main thread.
    bool IsIdle() const;
    // Points of the stroke not painted yet: those queued and those taken
    // into a hand-over whose handlers have not run.
    int32_t WaitingCount() const;

    // Handlers, run on the main thread. Set them before the first point.
    TPointEvent OnMove;
    TPointEvent OnDown;
    TPointEvent OnUp;
    TDwellEvent OnDwell;
    // Run on the main thread when an abort ends the stroke early (the paint
    // core clears the session's pointer-drag flag here). May be empty.
    std::function<void()> OnAbort;

    std::unique_ptr<TCVPaintCoreDrawingThread> Thread;
    std::unique_ptr<TCVPaintCorePointsList> Points;
    // Ends the stroke at the oldest queued point.
    std::atomic<uint8_t> Abort{0};
    std::unique_ptr<TCVPaintCoreCustomTimer> TimeCounter;
    // The stroke's dwell check has said yes (or gave up).
    std::atomic<uint8_t> DwellDone{0};

    // The object the hand-overs are queued to; lives on the creating thread.
    QObject* Context() const { return ContextObject.get(); }

private:
    friend class TCVPaintCoreDrawingThread;
    void StartThread(bool lowPriority);
    // Wakes an idle drawing thread.
    void Wake();

    std::unique_ptr<QObject> ContextObject;
    // Points taken off the list into a hand-over whose handlers have not
    // run yet (at most: counted before they are taken).
    std::atomic<int32_t> Unhandled{0};
};
