#include "paintcore/PaintCore_OpacityTables.h"

#include <cmath>
#include <mutex>

#include "foundation/FastRoutines.h"

uint8_t ProductTable[256][256];
float PercentFloatTable[256];
uint8_t PercentToByte[256];
uint8_t RatioTable[256][256];
uint8_t PercentTable[101][256];
uint8_t Times35Table[256];
uint8_t LightenCurves[256][256];
uint8_t DarkenCurves[256][256];

namespace {

// The rounding of the tables: extended precision (long double, a 64-bit
// significand on this platform), every operation rounded to nearest with
// ties to even, and the final value rounded to an integer the same way. The
// cells where the exact value is a half are decided by the rounded quotient,
// so double precision would give different tables.
int64_t RoundExtended(long double v) { return std::llrint(v); }

uint8_t ClampToByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// (j / 255)^g * 255 through the program's power routine on singles.
uint8_t Curve(int j, float g)
{
    const float base = static_cast<float>(static_cast<long double>(j) / 255.0L);
    const float p = FastPower(base, g);
    return ClampToByte(RoundExtended(static_cast<long double>(p) * 255.0L));
}

void BuildTables()
{
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j)
            ProductTable[i][j] = static_cast<uint8_t>((2 * i * j + 255) / 510);

    for (int j = 0; j < 256; ++j) {
        PercentFloatTable[j] = static_cast<float>(static_cast<long double>(j) / 2.55L);
        PercentToByte[j] = static_cast<uint8_t>(RoundExtended(static_cast<long double>(j) * 255.0L / 100.0L) & 0xFF);
        Times35Table[j] = ClampToByte(RoundExtended(static_cast<long double>(j) * 3.5L));
    }

    for (int i = 0; i < 256; ++i) {
        RatioTable[i][0] = 0;
        for (int j = 1; j < 256; ++j) {
            volatile long double q = static_cast<long double>(i) / static_cast<long double>(j);
            volatile long double v = q * 100.0L;
            RatioTable[i][j] = static_cast<uint8_t>(RoundExtended(v) & 0xFF);
        }
    }

    for (int p = 0; p <= 100; ++p) {
        volatile long double f = static_cast<long double>(p) / 100.0L;
        for (int j = 0; j < 256; ++j) {
            volatile long double v = static_cast<long double>(j) * f;
            PercentTable[p][j] = ClampToByte(RoundExtended(v));
        }
    }

    for (int i = 0; i < 256; ++i) {
        const float lighten = static_cast<float>(1.0L / (1.0L + static_cast<long double>(i) / 255.0L));
        const float darken =
            i == 0 ? 1.0f : static_cast<float>(1.0L + 0.333333L * static_cast<long double>(i) / 255.0L);
        for (int j = 0; j < 256; ++j) {
            LightenCurves[i][j] = Curve(j, lighten);
            DarkenCurves[i][j] = Curve(j, darken);
        }
    }
}

}  // namespace

void InitOpacityTables()
{
    static std::once_flag once;
    std::call_once(once, BuildTables);
}
