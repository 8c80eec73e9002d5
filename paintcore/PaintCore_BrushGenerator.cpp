/*
 * Runs brush tip builds on one worker thread or on the caller's, and publishes each result by
 * swapping a shared pointer. Request fills one of two slots, Execute takes the older one, BuildTip
 * calls the category and method, and Install makes the result current. The generator's Lock guards
 * the slots and counters, while each shared tip has a lock of its own for its pointer and
 * generation number. Builds and handlers run with neither lock held by this code, so requests can
 * be queued in the meantime.
 */
#include "paintcore/PaintCore_BrushGenerator.h"

#include "foundation/ThreadTopLevel.h"

#include <pthread.h>
#include <sched.h>

std::shared_ptr<const TCVBrushTip> TCVSharedBrushTip::Acquire() const
{
    std::lock_guard lock(Lock);
    return Current;
}

TCVPaintCoreBrushGenerator::TCVPaintCoreBrushGenerator(TCVTipBuildHost* core) : Core(core)
{
    for (TCVTipRequest& slot : Slots)
        InitBrushSettings(slot.Settings);
    // Started last, because the worker uses the slots, locks and conditions at once.
    Thread = std::thread([this] { RunThreadTopLevel("brush tip generator", [this] { Execute(); }); });
    // One step below normal: the idle-class scheduling hint of this platform
    // (ordinary threads have no lower static priority).
    sched_param param{};
    pthread_setschedparam(Thread.native_handle(), SCHED_BATCH, &param);
}

// Terminate is set under Lock so that the worker cannot miss it between testing its condition and
// going to sleep. A build already running is finished before join returns.
TCVPaintCoreBrushGenerator::~TCVPaintCoreBrushGenerator()
{
    {
        std::lock_guard lock(Lock);
        Terminate = true;
    }
    Wake.notify_all();
    Thread.join();
}

// Takes Lock before the tip's lock; code that needs both must keep this order. Raising the
// generation makes any earlier build for this tip out of date. The slot stores only the tip's
// address, so the tip must outlive the request.
void TCVPaintCoreBrushGenerator::Request(const TCVBrushSettings& settings, TCVSharedBrushTip& tip, uint8_t tag)
{
    std::lock_guard lock(Lock);
    uint64_t generation;
    {
        std::lock_guard tipLock(tip.Lock);
        generation = ++tip.RequestedGeneration;
        tip.ReadyFlag.store(0, std::memory_order_release);
    }
    if (SlotCountValue < 2) {
        ++SlotCountValue;
        ++PendingValue;  // a replaced request was already counted
    }
    // With A and B waiting, a request C overwrites B in the second slot and both counters stay as
    // they are.
    TCVTipRequest& slot = Slots[SlotCountValue - 1];
    CopyBrushSettings(settings, slot.Settings);
    slot.Tip = &tip;
    slot.Tag = tag;
    slot.Generation = generation;
    Wake.notify_one();
}

// A request counts as pending until its handlers have returned, so a handler on the worker thread
// must not call this: it would wait for itself. Finished releases waiters once the worker has
// ended.
void TCVPaintCoreBrushGenerator::WaitIdle()
{
    std::unique_lock lock(Lock);
    IdleWake.wait(lock, [this] { return PendingValue <= 0 || Finished.load(); });
}

int32_t TCVPaintCoreBrushGenerator::Pending() const
{
    std::lock_guard lock(Lock);
    return PendingValue;
}

int32_t TCVPaintCoreBrushGenerator::SlotCount() const
{
    std::lock_guard lock(Lock);
    return SlotCountValue;
}

void TCVPaintCoreBrushGenerator::Notify(const TBuildEvent& event, uint8_t tag)
{
    if (NotifyEnabled.load() && event)
        event(*this, tag);
}

// Settings come by value because PreProcessSettings may change them. The tag doubles as the abort
// flag handed to the category and method, and a tag other than 0 after the base build leaves the
// tip not ready.
bool TCVPaintCoreBrushGenerator::BuildTip(TCVBrushSettings settings, TCVBrushTip& tip, uint8_t& tag,
                                          bool& built)
{
    TCVTipCategory* category = Core ? Core->FindCategory(settings.BrushType) : nullptr;
    built = category != nullptr;
    if (!category)
        return false;
    tip.Pixels.clear();
    TCVTipMethod* method = Core->FindMethod(settings.Method);
    const bool useMethod = method && (category->GetCapabilities() & kCapabilityMethod);
    if (useMethod)
        method->PreProcessSettings(settings, tag);
    const bool ok = category->BuildBaseTip(settings, tip, tag);
    // Set before PostProcessTip, which may still change it; the return value reads it afterwards.
    tip.Ready = ok && tag == 0;
    if (useMethod)
        method->PostProcessTip(settings, tip, tag);
    return tip.Ready != 0;
}

void TCVPaintCoreBrushGenerator::Install(TCVSharedBrushTip& tip, uint64_t generation,
                                         std::shared_ptr<TCVBrushTip> built, bool ready)
{
    // Declared before the lock guard and so destroyed after it: if this was the last reference,
    // the old pixels are freed with the tip's lock already released.
    std::shared_ptr<const TCVBrushTip> previous;
    std::lock_guard lock(tip.Lock);
    // If generation 4 finishes after a request has raised the number to 5, its result is dropped.
    if (generation != tip.RequestedGeneration)
        return;  // a newer request for this tip is waiting; its build decides
    previous = std::move(tip.Current);
    tip.Current = std::move(built);
    tip.ReadyFlag.store(ready ? 1 : 0, std::memory_order_release);
}

// Takes a generation like Request does, so an older background build of the same tip cannot
// overwrite this result. When no category is found, the previous tip stays current but is marked
// not ready.
bool TCVPaintCoreBrushGenerator::BuildTipNow(const TCVBrushSettings& settings, TCVSharedBrushTip& tip,
                                             uint8_t tag)
{
    uint64_t generation;
    {
        std::lock_guard tipLock(tip.Lock);
        generation = ++tip.RequestedGeneration;
        tip.ReadyFlag.store(0, std::memory_order_release);
    }
    auto result = std::make_shared<TCVBrushTip>();
    Notify(OnBuildBegin, tag);
    bool built = false;
    const bool ready = BuildTip(settings, *result, tag, built);
    if (built)
        Install(tip, generation, std::move(result), ready);
    Notify(OnBuildDone, tag);
    if (NotifyEnabled.load() && OnIdle)
        OnIdle(*this);
    return ready;
}

// No lock or generation protects the caller's tip, so no other thread may use it during the call.
bool TCVPaintCoreBrushGenerator::BuildTipNow(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t tag)
{
    Notify(OnBuildBegin, tag);
    bool built = false;
    const bool ready = BuildTip(settings, tip, tag, built);
    Notify(OnBuildDone, tag);
    if (NotifyEnabled.load() && OnIdle)
        OnIdle(*this);
    return ready;
}

void TCVPaintCoreBrushGenerator::Execute()
{
    for (;;) {
        TCVTipRequest request;
        {
            std::unique_lock lock(Lock);
            Wake.wait(lock, [this] { return Terminate || SlotCountValue > 0; });
            // Tested before the slots, so waiting requests are dropped at shutdown.
            if (Terminate)
                break;
            // Copied out so that the build needs no lock. The newer request moves to the front,
            // keeping the waiting ones in slots 0 to SlotCountValue - 1.
            request = Slots[0];
            if (SlotCountValue == 2)
                Slots[0] = Slots[1];
            --SlotCountValue;
        }
        // Whatever a build or a handler throws, the request counts as
        // finished and the worker keeps going.
        try {
            uint8_t tag = request.Tag;
            Notify(OnBuildBegin, tag);
            auto result = std::make_shared<TCVBrushTip>();
            bool built = false;
            const bool ready = BuildTip(request.Settings, *result, tag, built);
            if (built)
                Install(*request.Tip, request.Generation, std::move(result), ready);
            Notify(OnBuildDone, tag);
            if (NotifyEnabled.load() && OnIdle && SlotCount() == 0)
                OnIdle(*this);
        } catch (...) {
        }
        {
            // Lowered only after the handlers have run, and after a failed build too; otherwise
            // WaitIdle would return early or block for good.
            std::lock_guard lock(Lock);
            --PendingValue;
        }
        IdleWake.notify_all();
    }
    {
        std::lock_guard lock(Lock);
        Finished.store(1);
        PendingValue = 0;
        SlotCountValue = 0;
    }
    IdleWake.notify_all();
}
