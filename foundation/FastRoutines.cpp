/*
 * Plain C++ versions of memory and float routines, reached through global function pointers. The
 * pointers are bound to these versions at compile time, and the two Init functions bind them
 * again, so a call works both before and after initialisation. The routines share no state besides
 * the pointers. A new routine needs its function, its pointer and a line in the matching Init
 * function.
 */
#include "foundation/FastRoutines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

void PlainFillChar(void* buffer, int64_t count, uint8_t value)
{
    // A negative count would turn into a huge size_t, so anything not above zero does nothing.
    if (count > 0)
        std::memset(buffer, value, static_cast<size_t>(count));
}

// Source comes first here, the reverse of memmove's own order.
void PlainMove(const void* source, void* destination, int64_t count)
{
    // memmove copies as if through a temporary buffer, which is what overlapping callers need.
    if (count > 0 && source != destination)
        std::memmove(destination, source, static_cast<size_t>(count));
}

int32_t PlainMaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
// A comparison with NaN is false, so b is returned if either value is NaN: (NaN, 1) gives 1, but
// (1, NaN) gives NaN. PlainMinSingle behaves the same way.
float PlainMaxSingle(float a, float b) { return a > b ? a : b; }
int32_t PlainMinInt(int32_t a, int32_t b) { return a < b ? a : b; }
float PlainMinSingle(float a, float b) { return a < b ? a : b; }

// A whole number as int32, saturated at the ends of the range (a far-off coordinate must not turn
// into one of the other sign); NaN gives 0.
int32_t SaturateWhole(float whole)
{
    // The range tests are false for NaN, so it must be caught before the cast, which is undefined
    // for it.
    if (std::isnan(whole))
        return 0;
    // INT32_MAX has no exact float; the limit is 2^31, and the next float below it, 2147483520,
    // still fits.
    if (whole >= 2147483648.0f)
        return INT32_MAX;
    if (whole <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(whole);
}

int32_t PlainFloor(float x) { return SaturateWhole(std::floor(x)); }
int32_t PlainCeil(float x) { return SaturateWhole(std::ceil(x)); }

float PlainSqrt(float x) { return std::sqrt(x); }

float PlainFMod(float x, float y)
{
    // The quotient is cut toward zero, so the result takes the sign of x: for -7 and 3, q is -2
    // and the result -1. A zero y gives NaN.
    const double q = std::trunc(double(x) / double(y));
    return static_cast<float>(double(x) - double(y) * q);
}

float PlainDegToRad(float degrees) { return static_cast<float>(degrees * (std::numbers::pi / 180.0)); }
float PlainRadToDeg(float radians) { return static_cast<float>(radians * (180.0 / std::numbers::pi)); }

void PlainVectorLength(const TFloatVector& v, float& length)
{
    length = std::sqrt(v.X * v.X + v.Y * v.Y);
}

float PlainDotXY(const TFloatVector& v, float x, float y) { return v.X * x + v.Y * y; }
float PlainDot(const TFloatVector& a, const TFloatVector& b) { return a.X * b.X + a.Y * b.Y; }

void PlainScaleVector(TFloatVector& v, float s)
{
    v.X *= s;
    v.Y *= s;
}

void PlainNormalizeVector(TFloatVector& v)
{
    const float length = std::sqrt(v.X * v.X + v.Y * v.Y);
    // A zero vector has no direction and stays zero instead of being divided by zero. Otherwise
    // (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length == 0.0f) {
        v = {0.0f, 0.0f};
        return;
    }
    v.X /= length;
    v.Y /= length;
}

// Gives the angle in degrees, above 0 and up to 360; a vector along positive x gets 360. A zero
// vector returns false with angle 0.
bool PlainAngleOfVector(int32_t dx, int32_t dy, float& angle)
{
    if (dx == 0 && dy == 0) {
        angle = 0.0f;
        return false;
    }
    if (dx == 0) {
        angle = dy > 0 ? 90.0f : 270.0f;
        return true;
    }
    // atan only covers -90 to 90, so the signs of dx and dy choose the quadrant: (1, 1) gives 45,
    // (-1, 1) gives 180 - 45 = 135, (-1, -1) gives 225 and (1, -1) gives 360 - 45 = 315.
    const double a = std::atan(double(dy) / double(dx)) * (180.0 / std::numbers::pi);
    double result;
    if (dx > 0)
        result = dy > 0 ? a : 360.0 + a;
    else
        result = dy == 0 ? 180.0 : 180.0 + a;
    angle = static_cast<float>(result);
    return true;
}

float PlainPower(float base, float exponent)
{
    const double e = exponent;
    // Whole exponents are handled by repeated squaring, which also works for negative bases. The
    // range test keeps the cast to an integer defined.
    if (e == std::trunc(e) && e >= -2147483648.0 && e <= 2147483647.0) {
        const auto n = static_cast<int64_t>(e);
        uint64_t bits = static_cast<uint64_t>(n < 0 ? -n : n);
        double result = 1.0, square = base;
        // Each set bit of the exponent multiplies in the current square: for 2^10, binary 1010,
        // the factors are 4 and 256, giving 1024. A negative exponent takes the reciprocal at the
        // end, and exponent 0 gives 1 for any base.
        while (bits != 0) {
            if (bits & 1)
                result *= square;
            square *= square;
            bits >>= 1;
        }
        return static_cast<float>(n < 0 ? 1.0 / result : result);
    }
    // Reached only for exponents outside the whole-number path; it keeps log2 away from zero. A
    // negative base gives NaN below.
    if (base == 0.0f)
        return 0.0f;
    return static_cast<float>(std::exp2(e * std::log2(double(base))));
}

float PlainArcTan2(float y, float x) { return std::atan2(y, x); }

// The root is never negative, so the angle lies between 0 and pi. An x outside -1 to 1 makes the
// root NaN, and with it the result.
float PlainArcCos(float x) { return std::atan2(std::sqrt(1.0f - x * x), x); }

float PlainHypot(float a, float b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    const float p = a > b ? a : b;
    const float q = a > b ? b : a;
    // Both values can be zero, and q / p would then be 0 / 0.
    if (q == 0.0f)
        return p;
    // Dividing by the larger value avoids squaring large inputs, which could overflow. For 3 and
    // 4, r is 0.75 and the result 4 * 1.25 = 5.
    const float r = q / p;
    return p * std::sqrt(1.0f + r * r);
}

} // namespace

// constinit demands a compile-time value, so static constructors elsewhere can already call
// through these pointers.
constinit TFastFillCharProc FastFillChar = &PlainFillChar;
constinit TFastMoveProc FastMove = &PlainMove;

constinit TFastMaxIntProc FastMaxInt = &PlainMaxInt;
constinit TFastMaxSingleProc FastMaxSingle = &PlainMaxSingle;
constinit TFastMinIntProc FastMinInt = &PlainMinInt;
constinit TFastMinSingleProc FastMinSingle = &PlainMinSingle;
constinit TFastFloorProc FastFloor = &PlainFloor;
constinit TFastCeilProc FastCeil = &PlainCeil;
constinit TFastSqrtProc FastSqrt = &PlainSqrt;
constinit TFastFModProc FastFMod = &PlainFMod;
constinit TFastDegToRadProc FastDegToRad = &PlainDegToRad;
constinit TFastRadToDegProc FastRadToDeg = &PlainRadToDeg;
constinit TFastVectorLengthProc FastVectorLength = &PlainVectorLength;
constinit TFastDotXYProc FastDotXY = &PlainDotXY;
constinit TFastDotProc FastDot = &PlainDot;
constinit TFastScaleVectorProc FastScaleVector = &PlainScaleVector;
constinit TFastNormalizeVectorProc FastNormalizeVector = &PlainNormalizeVector;
constinit TFastAngleOfVectorProc FastAngleOfVector = &PlainAngleOfVector;
constinit TFastPowerProc FastPower = &PlainPower;
constinit TFastArcCosProc FastArcCos = &PlainArcCos;
constinit TFastArcTan2Proc FastArcTan2 = &PlainArcTan2;
constinit TFastHypotProc FastHypot = &PlainHypot;

void InitFastMemoryRoutines()
{
    FastFillChar = &PlainFillChar;
    FastMove = &PlainMove;
}

void InitFastMathRoutines()
{
    FastMaxInt = &PlainMaxInt;
    FastMaxSingle = &PlainMaxSingle;
    FastMinInt = &PlainMinInt;
    FastMinSingle = &PlainMinSingle;
    FastFloor = &PlainFloor;
    FastCeil = &PlainCeil;
    FastSqrt = &PlainSqrt;
    FastFMod = &PlainFMod;
    FastDegToRad = &PlainDegToRad;
    FastRadToDeg = &PlainRadToDeg;
    FastVectorLength = &PlainVectorLength;
    FastDotXY = &PlainDotXY;
    FastDot = &PlainDot;
    FastScaleVector = &PlainScaleVector;
    FastNormalizeVector = &PlainNormalizeVector;
    FastAngleOfVector = &PlainAngleOfVector;
    FastPower = &PlainPower;
    FastArcCos = &PlainArcCos;
    FastArcTan2 = &PlainArcTan2;
    FastHypot = &PlainHypot;
}
