/*
 * Checks how the generator queues, builds and publishes brush tips, using a fake host whose tips
 * carry their size in both width and pixels, so a result shows which request produced it and
 * whether it is whole. Request hands a build to the worker and returns before it is done, so the
 * tests call WaitIdle before judging the outcome, while BuildTipNow reports its result directly.
 * The gate in the fake category can hold the worker inside a build, which makes the state of the
 * queue repeatable. Ready and Acquire are checked separately, because a failed build clears
 * readiness yet can leave the earlier tip in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "paintcore/PaintCore_BrushGenerator.h"

namespace {

// A category whose tip is Size pixels wide, each holding Size's low byte.
// Size 1 blocks until the test opens the gate; size 13 throws.
class FakeCategory : public TCVTipCategory {
public:
    uint32_t GetCapabilities() override { return capabilities; }
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override
    {
        {
            std::unique_lock lock(mutex);
            // The size is recorded before the gate, the throw and the failure results, so Built
            // lists each build that was entered, not just those that succeeded.
            built.push_back(settings.Size);
            started.notify_all();
            if (settings.Size == 1)
                gate.wait(lock, [this] { return open; });
        }
        if (settings.Size == 13)
            throw std::runtime_error("broken brush");
        if (settings.Size == 14)
            abort = 1;
        // Sizes 14 and 15 still get a filled tip, so only the abort flag or the return value tells
        // the generator that the build failed.
        tip.Width = settings.Size;
        tip.Height = 1;
        tip.BytesPerPixel = 1;
        tip.Pixels.assign(settings.Size, static_cast<uint8_t>(settings.Size));
        return settings.Size != 15;
    }

    void WaitStarted(size_t count)
    {
        std::unique_lock lock(mutex);
        // Testing the recorded count rather than relying on the signal means a build that began
        // before this call is not missed.
        started.wait(lock, [&] { return built.size() >= count; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        // Nothing closes the gate again, so a test that opens it at the start never blocks, even
        // on size 1.
        open = true;
        gate.notify_all();
    }
    std::vector<int> Built()
    {
        std::lock_guard lock(mutex);
        return built;
    }

    // Not guarded by the mutex, so it is changed only while no request is pending.
    uint32_t capabilities = 0;

private:
    std::mutex mutex;
    std::condition_variable gate, started;
    bool open = false;
    std::vector<int> built;
};

// Turns every pixel to 255.
class FakeMethod : public TCVTipMethod {
public:
    void PreProcessSettings(TCVBrushSettings&, uint8_t&) override { ++pre; }
    void PostProcessTip(const TCVBrushSettings&, TCVBrushTip& tip, uint8_t&) override
    {
        std::fill(tip.Pixels.begin(), tip.Pixels.end(), 255);
    }
    std::atomic<int> pre{0};
};

// Only id 0 resolves; any other id gives null, which is how a test asks for an unknown category.
class FakeHost : public TCVTipBuildHost {
public:
    TCVTipCategory* FindCategory(int32_t id) override { return id == 0 ? &category : nullptr; }
    TCVTipMethod* FindMethod(int32_t id) override { return id == 0 ? &method : nullptr; }
    FakeCategory category;
    FakeMethod method;
};

TCVBrushSettings Brush(int size, int32_t category = 0)
{
    TCVBrushSettings s;
    InitBrushSettings(s);
    s.Size = static_cast<uint16_t>(size);
    s.BrushType = category;
    return s;
}

}  // namespace

TEST(BrushGenerator, RequestsWhileBusyCollapseToOldestAndNewest)
{
    FakeHost host;
    TCVPaintCoreBrushGenerator generator(&host);
    TCVSharedBrushTip tip;
    generator.WaitIdle();  // nothing pending: returns at once

    generator.Request(Brush(1), tip, 0);
    // Without this wait size 1 could still be queued when the next requests arrive, and the counts
    // below would depend on timing.
    host.category.WaitStarted(1);
    generator.Request(Brush(2), tip, 0);  // A
    generator.Request(Brush(3), tip, 0);  // B
    generator.Request(Brush(4), tip, 0);  // C replaces B
    // The blocked build of size 1 counts too: 1, A and C make three.
    EXPECT_EQ(3, generator.Pending());
    EXPECT_EQ(2, generator.SlotCount());
    EXPECT_FALSE(tip.Ready());
    host.category.Open();
    generator.WaitIdle();

    // Size 3 is absent because it was replaced while waiting and never reached the category.
    EXPECT_EQ((std::vector<int>{1, 2, 4}), host.category.Built());
    EXPECT_EQ(0, generator.Pending());
    ASSERT_TRUE(tip.Ready());
    EXPECT_EQ(4, tip.Acquire()->Width);  // only the newest request became current
}

TEST(BrushGenerator, ReadinessAndFailures)
{
    FakeHost host;
    host.category.Open();
    TCVPaintCoreBrushGenerator generator(&host);
    TCVSharedBrushTip tip;

    EXPECT_FALSE(generator.BuildTipNow(Brush(6), tip, 1));  // tag 1: built, not ready
    EXPECT_FALSE(tip.Ready());
    EXPECT_EQ(6, tip.Acquire()->Width);

    EXPECT_TRUE(generator.BuildTipNow(Brush(7), tip, 0));
    EXPECT_TRUE(tip.Ready());

    generator.Request(Brush(8, 5), tip, 0);  // unknown category: tip left alone, not ready
    generator.WaitIdle();
    // Size 7 had left the tip ready, so the failed lookup must actively clear the flag while the
    // old pixels stay available.
    EXPECT_FALSE(tip.Ready());
    EXPECT_EQ(7, tip.Acquire()->Width);

    for (int size : {14, 15}) {  // the category aborts, or reports failure
        generator.Request(Brush(size), tip, 0);
        generator.WaitIdle();
        EXPECT_FALSE(tip.Ready()) << size;
    }

    generator.Request(Brush(13), tip, 0);  // throws on the worker
    generator.WaitIdle();
    // The count has to drop even when a build throws, otherwise WaitIdle would have no end to wait
    // for.
    EXPECT_EQ(0, generator.Pending());
    generator.Request(Brush(9), tip, 0);  // the worker still runs
    generator.WaitIdle();
    EXPECT_TRUE(tip.Ready());
    EXPECT_EQ(9, tip.Acquire()->Width);
}

TEST(BrushGenerator, MethodAndNotifications)
{
    FakeHost host;
    host.category.Open();
    TCVPaintCoreBrushGenerator generator(&host);
    // Atomic because the callbacks for queued builds can run on the worker while the test thread
    // owns the counters.
    std::atomic<int> begins{0}, dones{0}, idles{0};
    generator.OnBuildBegin = [&](TCVPaintCoreBrushGenerator&, uint8_t) { ++begins; };
    generator.OnBuildDone = [&](TCVPaintCoreBrushGenerator&, uint8_t) { ++dones; };
    generator.OnIdle = [&](TCVPaintCoreBrushGenerator&) { ++idles; };

    TCVBrushTip own;
    generator.NotifyEnabled = 0;
    EXPECT_TRUE(generator.BuildTipNow(Brush(5), own, 0));
    generator.NotifyEnabled = 1;
    EXPECT_EQ(0, begins + dones + idles);
    EXPECT_EQ(5, own.Pixels[0]);  // no method without the capability bit
    EXPECT_EQ(0, host.method.pre);

    host.category.capabilities = kCapabilityMethod;
    TCVSharedBrushTip tip;
    generator.Request(Brush(5), tip, 0);
    generator.WaitIdle();
    EXPECT_EQ(255, tip.Acquire()->Pixels[0]);
    EXPECT_EQ(1, host.method.pre);
    EXPECT_EQ(1, begins);
    EXPECT_EQ(1, dones);
    EXPECT_EQ(1, idles);
}

TEST(BrushGenerator, TipStaysWholeWhileRequestsArrive)
{
    FakeHost host;
    host.category.Open();
    // Declared outside the inner block so that it outlives the generator, which may still hold
    // requests that refer to it.
    TCVSharedBrushTip tip;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, dabs{0};
    {
        TCVPaintCoreBrushGenerator generator(&host);
        // Gives the painter a finished tip before its thread starts, since it dereferences
        // whatever Acquire returns.
        generator.BuildTipNow(Brush(2), tip, 0);
        std::thread painter([&] {
            while (!stop.load()) {
                std::shared_ptr<const TCVBrushTip> held = tip.Acquire();
                const int w = held->Width;
                // A tip swapped in place would show up here as a width that disagrees with the
                // pixel count or the pixel values. Widths above 255 compare by low byte, so 300
                // expects pixels of 44.
                if (held->Pixels.size() != static_cast<size_t>(w))
                    ++torn;
                for (uint8_t v : held->Pixels)
                    if (v != static_cast<uint8_t>(w))
                        ++torn;
                ++dabs;
            }
        });
        while (dabs.load() == 0)
            std::this_thread::yield();
        for (int i = 0; i < 3000; ++i) {
            generator.Request(Brush(2 + i % 300), tip, 0);
            if (i % 500 == 0) {  // let the painter hold tips across swaps
                const int seen = dabs.load();
                // The first dab to finish after the count was read may have taken its tip earlier;
                // the second must have taken it after this request was made.
                while (dabs.load() < seen + 2)
                    std::this_thread::yield();
            }
        }
        generator.WaitIdle();
        EXPECT_TRUE(tip.Ready());
        // 2999 % 300 is 299, so the last request asks for size 301.
        EXPECT_EQ(2 + 2999 % 300, tip.Acquire()->Width);
        stop = true;
        // The thread must be joined before its object goes out of scope, since destroying a
        // joinable std::thread ends the program.
        painter.join();
        // Requests still waiting when the generator goes are dropped cleanly.
        generator.Request(Brush(40), tip, 0);
        generator.Request(Brush(41), tip, 0);
    }
    EXPECT_EQ(0, torn.load());
    EXPECT_GT(dabs.load(), 0);
}
