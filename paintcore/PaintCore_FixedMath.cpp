#include "paintcore/PaintCore_FixedMath.h"

#include <cmath>
#include <limits>

TFixed FixedDiv(TFixed a, TFixed b) noexcept
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    if (b == 0)
        return a == 0 ? 0 : (a > 0 ? kMax : kMin);
    const long double q = static_cast<long double>(a) / static_cast<long double>(b) * 65536.0L;
    // rint rounds as nearbyint does (ties to even in the default mode) but
    // without saving and restoring the floating-point state: this runs for
    // every step of every dab walk.
    const long double r = std::rint(q);
    if (r >= 2147483647.0L)
        return kMax;
    if (r <= -2147483648.0L)
        return kMin;
    return static_cast<TFixed>(r);
}
