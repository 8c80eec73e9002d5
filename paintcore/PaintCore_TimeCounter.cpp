/*
 * Measures intervals as the difference between a clock reading and a stored start. Elapsed keeps
 * its reading in the mark and Commit makes that mark the new start, so Commit belongs after
 * Elapsed and no time between the two calls is lost; Lap does both with one reading. The base
 * class reads no clock.
 */
#include "paintcore/PaintCore_TimeCounter.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

int32_t TickCount()
{
    using namespace std::chrono;
    // Only the low 32 bits are kept, so the count wraps and may be negative.
    return static_cast<int32_t>(static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TCVPaintCoreCustomTimer::Restart(int32_t value) { Start = std::max(value, 0); }
int32_t TCVPaintCoreCustomTimer::Lap() { return Start; }
int32_t TCVPaintCoreCustomTimer::Elapsed()
{
    Mark = Start;
    return Mark;
}
void TCVPaintCoreCustomTimer::Commit() { Start = Mark; }

void TCVPaintCoreSoftwareTimer::Restart(int32_t value) { Start = value < 0 ? TickCount() : value; }
int32_t TCVPaintCoreSoftwareTimer::Lap()
{
    const int32_t now = TickCount();
    // Unsigned subtraction stays right across the wrap: Start -6 and now 4 give 10.
    const int32_t lap = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(Start));
    Start = now;
    return lap;
}
int32_t TCVPaintCoreSoftwareTimer::Elapsed()
{
    Mark = TickCount();
    return static_cast<int32_t>(static_cast<uint32_t>(Mark) - static_cast<uint32_t>(Start));
}
void TCVPaintCoreSoftwareTimer::Commit() { Start = Mark; }

TCVPaintCoreHardwareTimer::TCVPaintCoreHardwareTimer()
{
    using period = std::chrono::steady_clock::period;
    const int64_t frequency = period::den / period::num;
    // A nanosecond clock gives 1000000000 / 10000 = 100000 ticks per unit; the minimum of 1
    // prevents a division by zero.
    Quotient = std::max<int64_t>(1, frequency / 10000);
}

int64_t TCVPaintCoreHardwareTimer::Now() const
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

void TCVPaintCoreHardwareTimer::Restart(int32_t value)
{
    Start64 = value < 0 ? Now() : value;
    // Start only mirrors Start64, clamped to 32 bits; intervals are computed from the 64-bit
    // values.
    Start = Saturate(Start64);
}
int32_t TCVPaintCoreHardwareTimer::Lap()
{
    const int64_t now = Now();
    const int64_t lap = (now - Start64) / Quotient;
    Start64 = now;
    Start = Saturate(Start64);
    return Saturate(lap);
}
int32_t TCVPaintCoreHardwareTimer::Elapsed()
{
    Mark64 = Now();
    Mark = Saturate(Mark64);
    return Saturate((Mark64 - Start64) / Quotient);
}
void TCVPaintCoreHardwareTimer::Commit()
{
    Start64 = Mark64;
    Start = Mark;
}

std::unique_ptr<TCVPaintCoreCustomTimer> CreateTimeCounter()
{
    return std::make_unique<TCVPaintCoreHardwareTimer>();
}
