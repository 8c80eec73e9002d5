#pragma once
// The compositing routine tables: one routine for every source format,
// destination format and blend mode. A pixel routine composites one pixel, a
// span routine a run of consecutive pixels; cells that are not filled do
// nothing.

#include "engine/FGE_Types.h"

#include <cstddef>
#include <cstdint>

// Composites one source pixel onto one destination pixel in place.
using TFGEPixelBlendProc = void (*)(const void* source, void* dest, uint8_t opacity);
// Composites count consecutive pixels; the addresses advance by the source's
// and the destination's bytes per pixel. A count of 0 or less does nothing.
using TFGESpanBlendProc = void (*)(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity);

using TFGEPixelBlendTable = TFGEPixelBlendProc[kPixelFormatCount][kPixelFormatCount][kBlendModeCount];
using TFGESpanBlendTable = TFGESpanBlendProc[kPixelFormatCount][kPixelFormatCount][kBlendModeCount];

// [source format][destination format][blend mode]
extern TFGEPixelBlendTable PixelBlendTable;
extern TFGESpanBlendTable SpanBlendTable;
// The same cells as SpanBlendTable through the portable scalar loops: the
// reference against which the vectorised span routines are checked.
extern TFGESpanBlendTable ScalarSpanBlendTable;

// Fills the tables (after the blend lookup tables). Both run when the engine
// library is loaded; calling them again rebuilds the tables, for example after
// the set of usable instruction sets was narrowed.
void InitCompositeTables();

// The routine of the empty cells.
void CompositeNothingPixel(const void* source, void* dest, uint8_t opacity);
void CompositeNothingSpan(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity);

// Used by InitCompositeTables: each source format's unit fills its cells.
void RegisterGrayComposites();
void RegisterRGBComposites();
void RegisterRGBAComposites();
void RegisterImpastoComposites();

// Loops a pixel routine over a span; the pixel routine (and what it calls
// in this unit) is inlined, so the loop holds no call.
template <void (*Pixel)(const void*, void*, uint8_t), int SourceBytes, int DestBytes>
[[gnu::flatten]] void CompositeSpanOf(const void* source, void* dest, std::ptrdiff_t count, uint8_t opacity)
{
    auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    for (std::ptrdiff_t i = 0; i < count; ++i, s += SourceBytes, d += DestBytes)
        Pixel(s, d, opacity);
}

// Sets a cell of the pixel table and of both span tables.
template <void (*Pixel)(const void*, void*, uint8_t), int SourceBytes, int DestBytes>
void SetCompositeCell(int sourceFormat, int destFormat, int mode)
{
    PixelBlendTable[sourceFormat][destFormat][mode] = Pixel;
    SpanBlendTable[sourceFormat][destFormat][mode] = CompositeSpanOf<Pixel, SourceBytes, DestBytes>;
    ScalarSpanBlendTable[sourceFormat][destFormat][mode] = CompositeSpanOf<Pixel, SourceBytes, DestBytes>;
}

// Sets a cell of the span tables only.
template <void (*Pixel)(const void*, void*, uint8_t), int SourceBytes, int DestBytes>
void SetCompositeSpanCell(int sourceFormat, int destFormat, int mode)
{
    SpanBlendTable[sourceFormat][destFormat][mode] = CompositeSpanOf<Pixel, SourceBytes, DestBytes>;
    ScalarSpanBlendTable[sourceFormat][destFormat][mode] = CompositeSpanOf<Pixel, SourceBytes, DestBytes>;
}
