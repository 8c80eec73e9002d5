/*
 * Draws integers and floats from one 32-bit seed that all callers share. Each draw goes through
 * Random, which holds the lock while NextLocked advances the seed, so the range functions must not
 * take the lock themselves. A sequence repeats only if nobody else draws or reseeds in between.
 */
#include "paintcore/RandomLib.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

std::mutex RandomLock;
uint32_t RandSeed = 0;

// One linear congruential step; the high 32 bits of seed * range give the value.
int32_t NextLocked(int32_t range)
{
    RandSeed = RandSeed * 134775813u + 1u;
    // The signed 64-bit product is shifted down: seed 1 gives 0 for range 10 and -1 for range -10.
    return static_cast<int32_t>((static_cast<int64_t>(RandSeed) * range) >> 32);
}

}  // namespace

void RandomSeed(uint32_t seed)
{
    std::lock_guard lock(RandomLock);
    RandSeed = seed;
}

void Randomize()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ticks = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    RandomSeed(static_cast<uint32_t>(ticks ^ (ticks >> 32)));
}

int32_t Random(int32_t range)
{
    std::lock_guard lock(RandomLock);
    return NextLocked(range);
}

int32_t RandomRangeInt(int32_t lo, int32_t hi)
{
    return static_cast<int32_t>(lo + Random(static_cast<int32_t>(static_cast<int64_t>(hi) - lo)));
}

float RandomRangeFloat(float lo, float hi)
{
    const long double steps = std::nearbyint((static_cast<long double>(hi) - lo) * 1000.0L);
    const long double clamped = std::fmax(-2147483648.0L, std::fmin(2147483647.0L, steps));
    // From 0 to 0.5 there are 500 steps, so k is at most 499 and the result at most 0.499.
    const int32_t k = Random(static_cast<int32_t>(clamped));
    return static_cast<float>(lo + static_cast<long double>(k) / 1000.0L);
}

TCVIntRandomGenerator::TCVIntRandomGenerator(int32_t low, int32_t high) : Low(low), High(high)
{
    Randomize();
}

int32_t TCVIntRandomGenerator::Next() const
{
    if (High == Low)
        return 0;
    return RandomRangeInt(Low, High);
}
