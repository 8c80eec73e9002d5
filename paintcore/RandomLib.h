#pragma once
// Random numbers of the brush engine. One generator state for the whole
// process, guarded by a lock: the main thread and the tip thread both draw.

#include <cstdint>

// Seeds the shared generator (a fixed seed gives a repeatable sequence).
void RandomSeed(uint32_t seed);
// Seeds the shared generator from the clock.
void Randomize();
// An integer in [0, range) for a positive range, in [range, 0) for a
// negative one, 0 for 0.
int32_t Random(int32_t range);

// lo + Random(hi - lo): an integer in [lo, hi).
int32_t RandomRangeInt(int32_t lo, int32_t hi);
// lo + Random(Round((hi - lo) * 1000)) / 1000: a value in [lo, hi) in steps of 1/1000.
float RandomRangeFloat(float lo, float hi);

class TCVIntRandomGenerator {
public:
    // Stores the bounds and reseeds the shared generator from the clock.
    TCVIntRandomGenerator(int32_t low, int32_t high);
    // An integer in [Low, High); 0 when High equals Low.
    int32_t Next() const;

    int32_t Low;
    int32_t High;
};
