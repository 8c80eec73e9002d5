#pragma once
// Time counters of the paint core: the time between stroke points and the
// interval of view refreshes. Consumers compare raw counts, whose unit is the
// counter's own (0.1 ms for the hardware counter, 1 ms for the software one).

#include <cstdint>
#include <memory>

class TCVPaintCoreCustomTimer {
public:
    virtual ~TCVPaintCoreCustomTimer() = default;
    // Start := value (negative values as 0).
    virtual void Restart(int32_t value);
    // Returns Start.
    virtual int32_t Lap();
    // Mark := Start, returns it.
    virtual int32_t Elapsed();
    // Start := Mark.
    virtual void Commit();

    int32_t Start = 0;
    int32_t Mark = 0;
};

// The monotonic millisecond tick count.
class TCVPaintCoreSoftwareTimer : public TCVPaintCoreCustomTimer {
public:
    void Restart(int32_t value) override;  // now when value < 0, else value
    int32_t Lap() override;                // now - Start, then Start := now
    int32_t Elapsed() override;            // Mark := now, returns Mark - Start
    void Commit() override;
};

// The high-resolution counter, counted in tenths of a millisecond.
class TCVPaintCoreHardwareTimer : public TCVPaintCoreCustomTimer {
public:
    TCVPaintCoreHardwareTimer();
    void Restart(int32_t value) override;
    int32_t Lap() override;
    int32_t Elapsed() override;
    void Commit() override;

private:
    int64_t Now() const;
    int64_t Quotient;  // counter ticks per 0.1 ms
    int64_t Start64 = 0;
    int64_t Mark64 = 0;
};

// A hardware counter (a high-resolution monotonic clock is always present here).
std::unique_ptr<TCVPaintCoreCustomTimer> CreateTimeCounter();
