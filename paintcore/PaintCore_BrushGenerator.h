#pragma once
// Builds the paint core's brush tip on a worker thread whenever the brush
// changes, and synchronously for icons and previews.
//
// Requests collapse: at most two wait, a request while two wait replaces the
// newer one. Every build writes a private tip that is swapped in under the
// tip's lock only when it answers the newest request for that tip, so a
// stroke that holds the current tip (Acquire) keeps painting with it while
// the next one is built.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "paintcore/PaintCore_Settings.h"
#include "paintcore/PaintCore_Types.h"

// What the generator asks of a brush category and a paint method; the
// category and method classes of the paint core implement them.
class TCVTipCategory {
public:
    virtual ~TCVTipCategory() = default;
    virtual uint32_t GetCapabilities() = 0;
    // Fills tip from settings; abort may be set to stop. True when built.
    virtual bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) = 0;
};

class TCVTipMethod {
public:
    virtual ~TCVTipMethod() = default;
    virtual void PreProcessSettings(TCVBrushSettings& settings, uint8_t& abort) = 0;
    virtual void PostProcessTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) = 0;
};

// The paint core's registered categories and methods by id.
class TCVTipBuildHost {
public:
    virtual ~TCVTipBuildHost() = default;
    virtual TCVTipCategory* FindCategory(int32_t id) = 0;
    virtual TCVTipMethod* FindMethod(int32_t id) = 0;
};

// Capability bit of a category that lets the method rework its tips.
inline constexpr uint32_t kCapabilityMethod = 1u << 17;

// The tip a generator builds into (the paint core's Tip).
class TCVSharedBrushTip {
public:
    // The current tip, held for as long as the caller keeps the reference
    // (a dab keeps it while it paints); never null.
    std::shared_ptr<const TCVBrushTip> Acquire() const;
    // Set when the newest request for this tip was built with tag 0; read
    // without a lock by the waits.
    bool Ready() const { return ReadyFlag.load(std::memory_order_acquire) != 0; }
    // Marks the tip as needing a build.
    void Invalidate() { ReadyFlag.store(0, std::memory_order_release); }

private:
    friend class TCVPaintCoreBrushGenerator;
    mutable std::mutex Lock;
    std::shared_ptr<const TCVBrushTip> Current = std::make_shared<const TCVBrushTip>();
    uint64_t RequestedGeneration = 0;
    std::atomic<uint8_t> ReadyFlag{0};
};

struct TCVTipRequest {
    TCVBrushSettings Settings;
    TCVSharedBrushTip* Tip = nullptr;
    uint8_t Tag = 0;
    uint64_t Generation = 0;
};

class TCVPaintCoreBrushGenerator {
public:
    using TBuildEvent = std::function<void(TCVPaintCoreBrushGenerator& generator, uint8_t tag)>;
    using TIdleEvent = std::function<void(TCVPaintCoreBrushGenerator& generator)>;

    // Starts the worker one step below normal priority.
    explicit TCVPaintCoreBrushGenerator(TCVTipBuildHost* core);
    // Stops the worker; requests still waiting are dropped.
    ~TCVPaintCoreBrushGenerator();
    TCVPaintCoreBrushGenerator(const TCVPaintCoreBrushGenerator&) = delete;
    TCVPaintCoreBrushGenerator& operator=(const TCVPaintCoreBrushGenerator&) = delete;

    // Queues a background build of tip from settings; the tip is not ready
    // from now until the newest request for it has been built with tag 0.
    void Request(const TCVBrushSettings& settings, TCVSharedBrushTip& tip, uint8_t tag);
    // Returns when no request waits and no build runs.
    void WaitIdle();
    // Builds on the calling thread and makes the result current; the
    // notifications fire when NotifyEnabled is set. True when the tip is ready.
    bool BuildTipNow(const TCVBrushSettings& settings, TCVSharedBrushTip& tip, uint8_t tag);
    // Builds into a tip of the caller's own (icons and previews), on the calling thread.
    bool BuildTipNow(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t tag);

    // Requests waiting or being built.
    int32_t Pending() const;
    // Requests waiting to be taken (0..2).
    int32_t SlotCount() const;

    // Called around each build and after a background build that left no
    // request waiting, while NotifyEnabled is set; background builds call
    // them on the worker thread. Set them before the first request.
    TBuildEvent OnBuildBegin;
    TBuildEvent OnBuildDone;
    TIdleEvent OnIdle;
    std::atomic<uint8_t> NotifyEnabled{1};

private:
    void Execute();
    // Builds settings into tip; true when built with tag 0. built is false
    // when no category has the settings' id (the tip is then left alone).
    bool BuildTip(TCVBrushSettings settings, TCVBrushTip& tip, uint8_t& tag, bool& built);
    void Install(TCVSharedBrushTip& tip, uint64_t generation, std::shared_ptr<TCVBrushTip> built, bool ready);
    void Notify(const TBuildEvent& event, uint8_t tag);

    TCVTipBuildHost* Core;
    mutable std::mutex Lock;
    std::condition_variable Wake;      // the worker: a request or the end
    std::condition_variable IdleWake;  // WaitIdle: Pending dropped
    int32_t SlotCountValue = 0;
    TCVTipRequest Slots[2];
    int32_t PendingValue = 0;
    bool Terminate = false;
    std::atomic<uint8_t> Finished{0};
    std::thread Thread;
};
