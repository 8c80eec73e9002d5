#pragma once
// Lookup tables through which the dab routines turn percentages, opacities
// and coverages into bytes without division or power. Built once by
// InitOpacityTables and read-only afterwards.

#include <cstdint>

// Row i, column j: i * j / 255 rounded.
extern uint8_t ProductTable[256][256];
// j / 2.55.
extern float PercentFloatTable[256];
// The low byte of j * 255 / 100 rounded (halves to even): 0..100 percent to 0..255.
extern uint8_t PercentToByte[256];
// Row i, column j >= 1: the low byte of Round(i / j * 100); column 0 is 0.
extern uint8_t RatioTable[256][256];
// Row p (percent), column j: Round(j * (p / 100)).
extern uint8_t PercentTable[101][256];
// min(255, Round(j * 3.5)).
extern uint8_t Times35Table[256];
// Row i, column j: Round((j / 255)^g * 255), g = 1 / (1 + i / 255).
extern uint8_t LightenCurves[256][256];
// Row i, column j: as above with g = 1 + 0.333333 * i / 255.
extern uint8_t DarkenCurves[256][256];

// Builds every table; later calls do nothing.
void InitOpacityTables();

inline const uint8_t* GetProductRow(uint8_t i) { return ProductTable[i]; }
// p above 100 reads row 100.
inline const uint8_t* GetPercentRow(uint8_t p) { return PercentTable[p > 100 ? 100 : p]; }
inline const uint8_t* GetLightenRow(uint8_t i) { return LightenCurves[i]; }
inline const uint8_t* GetDarkenRow(uint8_t i) { return DarkenCurves[i]; }
