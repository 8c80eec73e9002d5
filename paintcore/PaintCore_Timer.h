#pragma once
// The paint core's airbrush timer: a timer of the main thread's event loop,
// created disabled, that calls OnTimer every Interval milliseconds while it
// is enabled.

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TCVPaintCoreTimer {
public:
    explicit TCVPaintCoreTimer(int32_t interval);
    ~TCVPaintCoreTimer();
    TCVPaintCoreTimer(const TCVPaintCoreTimer&) = delete;
    TCVPaintCoreTimer& operator=(const TCVPaintCoreTimer&) = delete;

    bool Enabled() const;
    void SetEnabled(bool value);
    int32_t Interval() const;

    std::function<void()> OnTimer;
    // 1 from the end of the constructor to the start of the destructor.
    uint8_t Alive = 0;

private:
    std::unique_ptr<QTimer> Timer;
};
