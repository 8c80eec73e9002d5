#pragma once
// Per-pixel blend routines through which every dab routine writes pixels,
// chosen once per stroke so that the pixel loops hold no branch on the
// layer's format or transparency lock.

#include <cstdint>

// (source pixel, destination pixel changed in place, weight 0..255). Pixels
// are the engine's: 3 bytes blue, green, red, or 4 bytes with alpha last.
using TCVBlendPixelProc = void (*)(const void* source, void* destination, uint8_t weight);

// The engine's single-pixel compositing routines for the mode bmBlend, which
// the paint core looks up in the engine's pixel table when it is created.
struct TCVBaseBlendRoutines {
    TCVBlendPixelProc PaintColor24 = nullptr;      // 3-byte colour onto a 3-byte pixel
    TCVBlendPixelProc PaintColor32 = nullptr;      // 3-byte colour onto a 4-byte pixel
    TCVBlendPixelProc CompositePixel24 = nullptr;  // 4-byte pixel onto a 3-byte pixel
    TCVBlendPixelProc CompositePixel32 = nullptr;  // 4-byte pixel onto a 4-byte pixel
};

// Base routines. Every pointer holds a routine that changes nothing until
// InitBlendRoutines has run, so no pointer is ever unset.
extern TCVBlendPixelProc PaintColor24;
extern TCVBlendPixelProc PaintColor32;
extern TCVBlendPixelProc CompositePixel24;
extern TCVBlendPixelProc CompositePixel32;
extern TCVBlendPixelProc MixPixelOpaque32;
extern TCVBlendPixelProc MixPixel32;

// The routines of the current stroke.
extern TCVBlendPixelProc CurPaintColor24;
extern TCVBlendPixelProc CurPaintColor32;
extern TCVBlendPixelProc CurCompositePixel24;
extern TCVBlendPixelProc CurCompositePixel32;

// Takes the base routines (a missing one stays the routine that changes
// nothing), selects the plain variants and sets the two mixing routines.
void InitBlendRoutines(const TCVBaseBlendRoutines& base);
// The paint core's own start: the base routines are the bmBlend entries of
// the engine's single-pixel table (filled by InitCompositeTables first).
void InitBlendRoutines();

// keepAlpha: for a transparency-locked layer the 4-byte routines leave fully
// transparent pixels alone and restore the alpha of every other pixel.
void SelectBlendRoutines(bool keepAlpha);

// Whether the row routines of PaintCore_DabSpans paint what the current
// routines paint: the engine's bmBlend routines are in place (a caller may
// install others through InitBlendRoutines(base)). The 4-byte colour
// routine may be the alpha-keeping one, which SpansKeepAlpha tells.
bool SpansPaintColor32();
bool SpansPaintColor24();
bool SpansComposite32();
bool SpansKeepAlpha();
bool SpansMix32();

// Called after every loop of blend calls.
inline void EndBlend() noexcept {}

// Weighted mix of two 4-byte pixels in which each side counts with its own alpha.
void MixPixel32Routine(const void* source, void* destination, uint8_t weight);
// The same with the source taken as opaque.
void MixPixelOpaque32Routine(const void* source, void* destination, uint8_t weight);
