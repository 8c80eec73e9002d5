#pragma once

#include <cstdint>

// The program's basic memory and math routines, called through program-wide routine pointers so
// that an implementation can be replaced in one place. The pointers hold the plain
// implementations from the start (they are constant-initialised, so even code running during
// static initialisation may call them); InitFastMemoryRoutines and InitFastMathRoutines set them
// to those implementations again and may be called any number of times. All routines are
// stateless and safe on any thread.

// A 2D vector of singles.
struct TFloatVector {
    float X;
    float Y;
};

// Memory routines.
using TFastFillCharProc = void (*)(void* buffer, int64_t count, uint8_t value);
using TFastMoveProc = void (*)(const void* source, void* destination, int64_t count);

// Sets count bytes to value; nothing for a count of 0 or less.
extern TFastFillCharProc FastFillChar;
// Copies count bytes, correct for overlapping areas; nothing for a negative count.
extern TFastMoveProc FastMove;

void InitFastMemoryRoutines();

// Math routines, in their table order.
using TFastMaxIntProc = int32_t (*)(int32_t a, int32_t b);
using TFastMaxSingleProc = float (*)(float a, float b);
using TFastMinIntProc = int32_t (*)(int32_t a, int32_t b);
using TFastMinSingleProc = float (*)(float a, float b);
using TFastFloorProc = int32_t (*)(float x);
using TFastCeilProc = int32_t (*)(float x);
using TFastSqrtProc = float (*)(float x);
using TFastFModProc = float (*)(float x, float y);
using TFastDegToRadProc = float (*)(float degrees);
using TFastRadToDegProc = float (*)(float radians);
using TFastVectorLengthProc = void (*)(const TFloatVector& vector, float& length);
using TFastDotXYProc = float (*)(const TFloatVector& vector, float x, float y);
using TFastDotProc = float (*)(const TFloatVector& a, const TFloatVector& b);
using TFastScaleVectorProc = void (*)(TFloatVector& vector, float s);
using TFastNormalizeVectorProc = void (*)(TFloatVector& vector);
using TFastAngleOfVectorProc = bool (*)(int32_t dx, int32_t dy, float& angle);
using TFastPowerProc = float (*)(float base, float exponent);
using TFastArcCosProc = float (*)(float x);
using TFastArcTan2Proc = float (*)(float y, float x);
using TFastHypotProc = float (*)(float a, float b);

extern TFastMaxIntProc FastMaxInt;
extern TFastMaxSingleProc FastMaxSingle;   // b when a and b compare equal
extern TFastMinIntProc FastMinInt;
extern TFastMinSingleProc FastMinSingle;   // b when a and b compare equal
extern TFastFloorProc FastFloor;           // largest integer not above x
extern TFastCeilProc FastCeil;             // smallest integer not below x
extern TFastSqrtProc FastSqrt;
extern TFastFModProc FastFMod;             // x - y * trunc(x / y): the sign of x
extern TFastDegToRadProc FastDegToRad;
extern TFastRadToDegProc FastRadToDeg;
extern TFastVectorLengthProc FastVectorLength;
extern TFastDotXYProc FastDotXY;
extern TFastDotProc FastDot;
extern TFastScaleVectorProc FastScaleVector;         // in place
extern TFastNormalizeVectorProc FastNormalizeVector; // in place; (0, 0) stays (0, 0)
// The direction of (dx, dy) in degrees, in (0, 360]: the positive x axis gives 360, +y gives 90.
// False, with angle 0, for (0, 0).
extern TFastAngleOfVectorProc FastAngleOfVector;
extern TFastPowerProc FastPower;
extern TFastArcCosProc FastArcCos;
extern TFastArcTan2Proc FastArcTan2;       // as atan2: result in -pi..pi
extern TFastHypotProc FastHypot;           // sqrt(a^2 + b^2) without intermediate overflow

void InitFastMathRoutines();
