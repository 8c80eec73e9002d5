/*
 * Holds the pixel blend routines as replaceable function pointers. InitBlendRoutines fills the
 * base slots, and SelectBlendRoutines derives the Cur slots from them, with or without keeping the
 * destination alpha. The Spans queries compare the slots with the known routines, so a caller can
 * tell whether the standard blends are in place.
 */
#include "paintcore/PaintCore_LowLevel.h"

#include "engine/FGE_Composite.h"

namespace {

// Fills slots that have no routine, so a call through them leaves the destination unchanged
// instead of going through a null pointer.
void BlendNothing(const void*, void*, uint8_t) {}

void KeepAlphaPaintColor32(const void* source, void* destination, uint8_t weight)
{
    auto* d = static_cast<uint8_t*>(destination);
    const uint8_t alpha = d[3];
    // Where alpha is 0 the colour is left alone too, not just the alpha.
    if (alpha == 0)
        return;
    PaintColor32(source, destination, weight);
    d[3] = alpha;
}

void KeepAlphaCompositePixel32(const void* source, void* destination, uint8_t weight)
{
    auto* d = static_cast<uint8_t*>(destination);
    const uint8_t alpha = d[3];
    if (alpha == 0)
        return;
    CompositePixel32(source, destination, weight);
    d[3] = alpha;
}

inline void Mix(const uint8_t* s, uint8_t* d, uint32_t w, uint32_t sa)
{
    // The factors 256 - w and w + 1 add up to 257, so two opaque pixels give 255 * 257 = 65535 and
    // the alpha stays 255 after the shift. With w = 127, black under white gives 32640 * 255 /
    // 65535 = 127. Weight 0 still mixes in one part of source.
    const uint32_t wd = (256 - w) * d[3];
    const uint32_t ws = (w + 1) * sa;
    const uint32_t sum = wd + ws;
    if (sum == 0)
        return;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>((wd * d[c] + ws * s[c]) / sum);
    d[3] = static_cast<uint8_t>(sum >> 8);
}

}  // namespace

TCVBlendPixelProc PaintColor24 = BlendNothing;
TCVBlendPixelProc PaintColor32 = BlendNothing;
TCVBlendPixelProc CompositePixel24 = BlendNothing;
TCVBlendPixelProc CompositePixel32 = BlendNothing;
TCVBlendPixelProc MixPixelOpaque32 = MixPixelOpaque32Routine;
TCVBlendPixelProc MixPixel32 = MixPixel32Routine;

TCVBlendPixelProc CurPaintColor24 = BlendNothing;
TCVBlendPixelProc CurPaintColor32 = BlendNothing;
TCVBlendPixelProc CurCompositePixel24 = BlendNothing;
TCVBlendPixelProc CurCompositePixel32 = BlendNothing;

void MixPixel32Routine(const void* source, void* destination, uint8_t weight)
{
    const auto* s = static_cast<const uint8_t*>(source);
    // Without this return, a transparent source would still thin the destination's alpha through
    // the 256 - w factor.
    if (s[3] == 0)
        return;
    Mix(s, static_cast<uint8_t*>(destination), weight, s[3]);
}

void MixPixelOpaque32Routine(const void* source, void* destination, uint8_t weight)
{
    Mix(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), weight, 255);
}

void InitBlendRoutines(const TCVBaseBlendRoutines& base)
{
    PaintColor24 = base.PaintColor24 ? base.PaintColor24 : BlendNothing;
    PaintColor32 = base.PaintColor32 ? base.PaintColor32 : BlendNothing;
    CompositePixel24 = base.CompositePixel24 ? base.CompositePixel24 : BlendNothing;
    CompositePixel32 = base.CompositePixel32 ? base.CompositePixel32 : BlendNothing;
    // Has to follow the base slots, since it copies them. It also drops an earlier keep-alpha
    // choice, so that must be selected again.
    SelectBlendRoutines(false);
    MixPixelOpaque32 = MixPixelOpaque32Routine;
    MixPixel32 = MixPixel32Routine;
}

void InitBlendRoutines()
{
    constexpr int colour = 2, pixel = 3;  // 3-byte colour, 4-byte BGRA pixel
    TCVBaseBlendRoutines base;
    base.PaintColor24 = PixelBlendTable[colour][colour][bmBlend];
    base.PaintColor32 = PixelBlendTable[colour][pixel][bmBlend];
    base.CompositePixel24 = PixelBlendTable[pixel][colour][bmBlend];
    base.CompositePixel32 = PixelBlendTable[pixel][pixel][bmBlend];
    InitBlendRoutines(base);
}

void SelectBlendRoutines(bool keepAlpha)
{
    // Three-byte pixels carry no alpha, so these two are the same in both modes.
    CurPaintColor24 = PaintColor24;
    CurCompositePixel24 = CompositePixel24;
    if (keepAlpha) {
        CurPaintColor32 = KeepAlphaPaintColor32;
        CurCompositePixel32 = KeepAlphaCompositePixel32;
    } else {
        CurPaintColor32 = PaintColor32;
        CurCompositePixel32 = CompositePixel32;
    }
}

bool SpansPaintColor32()
{
    constexpr int colour = 2, pixel = 3;
    // The alpha-keeping wrapper counts as standard because it calls PaintColor32 itself; a
    // different base routine makes the answer false.
    return PaintColor32 == PixelBlendTable[colour][pixel][bmBlend] &&
           (CurPaintColor32 == PaintColor32 || CurPaintColor32 == KeepAlphaPaintColor32);
}

bool SpansPaintColor24()
{
    constexpr int colour = 2;
    return CurPaintColor24 == PixelBlendTable[colour][colour][bmBlend];
}

bool SpansComposite32()
{
    constexpr int pixel = 3;
    return CompositePixel32 == PixelBlendTable[pixel][pixel][bmBlend] &&
           (CurCompositePixel32 == CompositePixel32 || CurCompositePixel32 == KeepAlphaCompositePixel32);
}

// Checking the paint slot is enough, as SelectBlendRoutines switches it together with the
// composite slot.
bool SpansKeepAlpha() { return CurPaintColor32 == KeepAlphaPaintColor32; }

bool SpansMix32() { return MixPixel32 == MixPixel32Routine; }
