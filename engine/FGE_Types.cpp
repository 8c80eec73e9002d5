/*
 * Holds the default bodies behind the engine's routine pointers, together with rounding, power,
 * line clipping and colour lookup too long to be inline. The pointers are the only state changed
 * here, and InitFastRoutineHooks puts the same defaults back that they start with. ClipLineToRect
 * takes its edge crossings from MulDivRound. ColorToARGB sends a negative colour through
 * SystemColorRef, which asks PaletteRoleFor for a live palette entry and otherwise answers from a
 * fixed table.
 */
#include "engine/FGE_Types.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void DefaultMove(const void* source, void* dest, std::ptrdiff_t count)
{
    // A negative count cast to size_t would become an enormous length, so it must be stopped here.
    // memmove lets the two ranges overlap.
    if (count > 0)
        std::memmove(dest, source, static_cast<size_t>(count));
}

// The count is in 32-bit values, not bytes as in DefaultMove.
void DefaultFill32(void* dest, std::ptrdiff_t count, uint32_t value)
{
    if (count <= 0)
        return;
    auto* p = static_cast<uint32_t*>(dest);
    std::fill_n(p, count, value);
}

int32_t DefaultMaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t DefaultMinInt(int32_t a, int32_t b) { return a < b ? a : b; }
float DefaultMaxSingle(float a, float b) { return a > b ? a : b; }
float DefaultMinSingle(float a, float b) { return a < b ? a : b; }

float DefaultLightDot(const TFGEFloatPair& a, const TFGEFloatPair& b)
{
    // For unit vectors the dot product runs from -1 to 1, so the result runs from 0 (opposite)
    // through 100 (perpendicular) to 200 (same direction).
    return (a.x * b.x + a.y * b.y + 1.0f) * 100.0f;
}

int32_t DefaultFloor(float value)
{
    // The cast cuts toward zero, which is one too high for a negative fraction: -2.5 gives -2, and
    // since -2.5 < -2 the result steps down to -3. The value must fit in int32_t, or the cast is
    // undefined.
    const auto t = static_cast<int32_t>(value);
    return (value < static_cast<float>(t)) ? t - 1 : t;
}

int32_t DefaultCeil(float value)
{
    // Mirror of DefaultFloor: 2.1 is cut to 2 and stepped up to 3, while -2.5 is cut to -2,
    // already its ceiling.
    const auto t = static_cast<int32_t>(value);
    return (value > static_cast<float>(t)) ? t + 1 : t;
}

}  // namespace

TEngineMoveProc EngineMove = DefaultMove;
TEngineFill32Proc EngineFill32 = DefaultFill32;
TEngineIntProc EngineMaxInt = DefaultMaxInt;
TEngineSingleProc EngineMaxSingle = DefaultMaxSingle;
TEngineIntProc EngineMinInt = DefaultMinInt;
TEngineSingleProc EngineMinSingle = DefaultMinSingle;
TEngineLightDotProc EngineLightDot = DefaultLightDot;
TEngineRoundProc EngineFloor = DefaultFloor;
TEngineRoundProc EngineCeil = DefaultCeil;

void InitFastRoutineHooks()
{
    EngineMove = DefaultMove;
    EngineFill32 = DefaultFill32;
    EngineMaxInt = DefaultMaxInt;
    EngineMaxSingle = DefaultMaxSingle;
    EngineMinInt = DefaultMinInt;
    EngineMinSingle = DefaultMinSingle;
    EngineLightDot = DefaultLightDot;
    EngineFloor = DefaultFloor;
    EngineCeil = DefaultCeil;
}

int32_t MulDivRound(int32_t a, int32_t b, int32_t c) noexcept
{
    // The sign is settled first and the rest works on magnitudes. Widening before llabs matters
    // because the magnitude of INT32_MIN does not fit in 32 bits.
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    const uint64_t ua = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(a)));
    const uint64_t ub = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(b)));
    const uint64_t uc = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(c)));
    const uint64_t p = ua * ub;
    // True when the quotient would reach 2^31, and also when c is 0, so it has to come before the
    // division. Callers cannot tell this -1 from a genuine quotient of -1.
    if (2 * (p >> 32) >= uc)
        return -1;
    uint64_t q = p / uc;
    const uint64_t r = p % uc;
    // Same as 2 * r >= uc without the doubling. For 7 * 1 / 2, q is 3 and r is 1, so q becomes 4;
    // with -7 the result is -4.
    if (r >= uc - r)
        ++q;
    // A small divisor passes the test above with a quotient of up to 32 bits.
    if (q > 0x7FFFFFFF)
        return -1;
    const auto result = static_cast<int64_t>(q);
    return static_cast<int32_t>(negative ? -result : result);
}

float PowerSingle(float base, float exponent) noexcept
{
    // Whole exponents use repeated squaring, which also handles negative bases. Exponent 5 is
    // binary 101, so the loop multiplies in base^1 and base^4. Exponent 0 skips the loop and gives
    // 1, even for base 0.
    if (std::fabs(exponent) <= 2147483647.0f && exponent == std::trunc(exponent)) {
        auto n = static_cast<int64_t>(std::fabs(static_cast<double>(exponent)));
        long double result = 1.0L;
        long double square = base;
        while (n != 0) {
            if (n & 1)
                result *= square;
            square *= square;
            n >>= 1;
        }
        if (exponent < 0)
            result = 1.0L / result;
        return static_cast<float>(result);
    }
    // Without this, log2(0) would be minus infinity and a negative fractional exponent would give
    // infinity. A negative base with a fractional exponent still reaches log2 and yields NaN.
    if (base == 0.0f)
        return 0.0f;
    return static_cast<float>(std::exp2(static_cast<long double>(exponent) * std::log2(static_cast<long double>(base))));
}

bool ClipLineToRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, int32_t MinX, int32_t MinY,
                    int32_t MaxX, int32_t MaxY) noexcept
{
    // Outside codes: 1 left, 2 right, 4 above, 8 below; 0 means inside.
    auto xcode = [&](int32_t x) { return x < MinX ? 1 : (x > MaxX ? 2 : 0); };
    auto code = [&](int32_t x, int32_t y) {
        return xcode(x) | (y < MinY ? 4 : 0) | (y > MaxY ? 8 : 0);
    };
    int c1 = code(X1, Y1);
    int c2 = code(X2, Y2);
    if (c1 == 0 && c2 == 0)
        return true;
    // A shared bit puts both ends beyond the same side, so nothing can be visible. Past this point
    // the ends differ on any side they violate, which keeps the divisors below non-zero.
    if (c1 & c2)
        return false;

    // Top and bottom come first. With MinY 0, the segment (0,-10) to (20,10) moves X1 by 10 * 20 /
    // 20 to 10. Y1 is then in range, so only the x code is renewed.
    if (c1 & 12) {
        const int32_t v = (c1 & 8) ? MaxY : MinY;
        X1 += MulDivRound(v - Y1, X2 - X1, Y2 - Y1);
        Y1 = v;
        c1 = xcode(X1);
    }
    if (c2 & 12) {
        const int32_t v = (c2 >= 8) ? MaxY : MinY;
        X2 += MulDivRound(v - Y2, X2 - X1, Y2 - Y1);
        Y2 = v;
        c2 = xcode(X2);
    }
    // The moved ends can now share a side although the originals did not. In a 0..10 square,
    // (-10,5) to (5,20) has its second end moved to (-5,10), so both lie to the left and the
    // segment misses the corner.
    if (c1 & c2)
        return false;
    if (c1 == 0 && c2 == 0)
        return true;
    // Only codes 1 and 2 can remain here. Both ends already have y in range, so moving along the
    // line to a side edge keeps it there.
    if (c1 != 0) {
        const int32_t v = (c1 == 1) ? MinX : MaxX;
        Y1 += MulDivRound(v - X1, Y2 - Y1, X2 - X1);
        X1 = v;
    }
    if (c2 != 0) {
        const int32_t v = (c2 == 1) ? MinX : MaxX;
        Y2 += MulDivRound(v - X2, Y2 - Y1, X2 - X1);
        X2 = v;
    }
    return true;
}

namespace {

// Red goes in the low byte: (0, 120, 215) packs as 0xD77800.
constexpr TColorRef RGBRef(uint8_t r, uint8_t g, uint8_t b)
{
    return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}

// The platform's default system colour scheme, by system colour index.
constexpr TColorRef kDefaultSystemColors[31] = {
    RGBRef(200, 200, 200),  // 0 scroll bar
    RGBRef(0, 0, 0),        // 1 desktop
    RGBRef(153, 180, 209),  // 2 active caption
    RGBRef(191, 205, 219),  // 3 inactive caption
    RGBRef(240, 240, 240),  // 4 menu
    RGBRef(255, 255, 255),  // 5 window
    RGBRef(100, 100, 100),  // 6 window frame
    RGBRef(0, 0, 0),        // 7 menu text
    RGBRef(0, 0, 0),        // 8 window text
    RGBRef(0, 0, 0),        // 9 caption text
    RGBRef(180, 180, 180),  // 10 active border
    RGBRef(244, 247, 252),  // 11 inactive border
    RGBRef(171, 171, 171),  // 12 application workspace
    RGBRef(0, 120, 215),    // 13 highlight
    RGBRef(255, 255, 255),  // 14 highlight text
    RGBRef(240, 240, 240),  // 15 button face
    RGBRef(160, 160, 160),  // 16 button shadow
    RGBRef(109, 109, 109),  // 17 grey text
    RGBRef(0, 0, 0),        // 18 button text
    RGBRef(0, 0, 0),        // 19 inactive caption text
    RGBRef(255, 255, 255),  // 20 button highlight
    RGBRef(105, 105, 105),  // 21 3D dark shadow
    RGBRef(227, 227, 227),  // 22 3D light
    RGBRef(0, 0, 0),        // 23 tooltip text
    RGBRef(255, 255, 225),  // 24 tooltip background
    RGBRef(0, 0, 0),        // 25 (unused)
    RGBRef(0, 102, 204),    // 26 hot tracking
    RGBRef(185, 209, 234),  // 27 active caption gradient
    RGBRef(215, 228, 242),  // 28 inactive caption gradient
    RGBRef(51, 153, 255),   // 29 menu highlight
    RGBRef(240, 240, 240),  // 30 menu bar
};

// On false, role is left unset and must not be read; indices such as 0 or 10 have no palette role
// and fall back to the table. Index 17 is the one taken from the Disabled group.
bool PaletteRoleFor(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role)
{
    group = QPalette::Active;
    switch (index) {
    case 4: case 30: role = QPalette::Window; return true;
    case 5: role = QPalette::Base; return true;
    case 7: role = QPalette::WindowText; return true;
    case 8: role = QPalette::Text; return true;
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 15: role = QPalette::Button; return true;
    case 16: role = QPalette::Mid; return true;
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true;
    case 18: role = QPalette::ButtonText; return true;
    case 20: role = QPalette::Light; return true;
    case 21: role = QPalette::Shadow; return true;
    case 22: role = QPalette::Midlight; return true;
    case 23: role = QPalette::ToolTipText; return true;
    case 24: role = QPalette::ToolTipBase; return true;
    case 26: role = QPalette::Link; return true;
    case 29: role = QPalette::Highlight; return true;
    default: return false;
    }
}

}  // namespace

TColorRef SystemColorRef(int index)
{
    // ColorToARGB can pass any index up to 255, so those past the table answer black.
    if (index < 0 || index >= static_cast<int>(std::size(kDefaultSystemColors)))
        return 0;
    // The application palette is read on the application's own thread only;
    // elsewhere (and without a GUI application) the default scheme answers.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // PaletteRoleFor is tested last, so group and role are read only after it has filled them.
    if (app && QThread::currentThread() == app->thread() && PaletteRoleFor(index, group, role)) {
        const QColor c = QGuiApplication::palette().color(group, role);
        return RGBRef(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                      static_cast<uint8_t>(c.blue()));
    }
    return kDefaultSystemColors[index];
}

TFGEColor ColorToARGB(TClassColor color)
{
    TColorRef ref = static_cast<TColorRef>(color);
    // For example, 0x8000000F is negative and selects index 15.
    if (color < 0)
        ref = SystemColorRef(color & 0xFF);
    // The top byte is dropped before red and blue swap, so alpha is 255 whatever the input held:
    // 0x000000FF becomes 0xFFFF0000.
    return 0xFF000000u | ColorRefToRGB(ref & 0x00FFFFFFu);
}
