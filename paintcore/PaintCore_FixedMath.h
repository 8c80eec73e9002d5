#pragma once
// 16.16 fixed-point helpers of the brush engine. FixedToInt and FixedRound
// are the engine's own (engine/FGE_Types.h).

#include <cstdint>

#include "engine/FGE_Types.h"

// (a * b) >> 16 on the 64-bit product: rounds towards minus infinity.
constexpr TFixed FixedMul(TFixed a, TFixed b) noexcept
{
    return static_cast<TFixed>((static_cast<int64_t>(a) * b) >> 16);
}

// a / b as 16.16, rounded to the nearest value (halves to even). A quotient
// outside the 32-bit range, or a division by zero, saturates towards the
// sign of the exact result (0 / 0 gives 0).
TFixed FixedDiv(TFixed a, TFixed b) noexcept;

// a + t * (b - a): t = 0 gives a, t = 0x10000 gives b.
constexpr TFixed FixedLerp(TFixed t, TFixed b, TFixed a) noexcept
{
    return static_cast<TFixed>(a + ((static_cast<int64_t>(t) * (static_cast<int64_t>(b) - a)) >> 16));
}
