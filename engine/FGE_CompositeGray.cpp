/*
 * Overwrites or blends destinations of 1, 3 or 4 bytes per pixel with a one-byte source. The
 * routines are reached through the tables that the registration at the end fills. Blends onto grey
 * and RGB read Div255Table, which must be filled first.
 */
#include "engine/FGE_CompositeGray.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

namespace {

void GrayToGrayRaw(const void* source, void* dest, uint8_t)
{
    *static_cast<uint8_t*>(dest) = *static_cast<const uint8_t*>(source);
}

// Full opacity bypasses the table because BlendL would turn 100 over 255 into 101: (100 - 255) *
// 255 + 255 * 256 = 25755, and 25755 / 255 = 101.
void GrayToGrayBlend(const void* source, void* dest, uint8_t o)
{
    const uint8_t s = *static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    *d = o == 255 ? s : static_cast<uint8_t>(BlendL(*d, s, o));
}

void GrayToRGBRaw(const void* source, void* dest, uint8_t)
{
    const uint8_t s = *static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    d[0] = d[1] = d[2] = s;
}

void GrayToRGBBlend(const void* source, void* dest, uint8_t o)
{
    const uint8_t s = *static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    for (int k = 0; k < 3; ++k)
        d[k] = o == 255 ? s : static_cast<uint8_t>(BlendL(d[k], s, o));
}

void GrayToRGBARaw(const void* source, void* dest, uint8_t)
{
    const uint8_t s = *static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    d[0] = d[1] = d[2] = s;
    d[3] = 255;
}

void GrayToRGBABlend(const void* source, void* dest, uint8_t o)
{
    const uint8_t s = *static_cast<const uint8_t*>(source);
    // Three equal bytes let grey share the colour helper and its alpha rules.
    const uint8_t c[3] = {s, s, s};
    BlendOpaqueOntoRGBA(c, static_cast<uint8_t*>(dest), o);
}

}  // namespace

void RegisterGrayComposites()
{
    // The byte sizes are the strides of the span loops, so they must match the two formats.
    SetCompositeCell<GrayToGrayRaw, 1, 1>(pfGray, pfGray, bmRaw);
    SetCompositeCell<GrayToGrayBlend, 1, 1>(pfGray, pfGray, bmBlend);
    SetCompositeCell<GrayToRGBRaw, 1, 3>(pfGray, pfRGB, bmRaw);
    SetCompositeCell<GrayToRGBBlend, 1, 3>(pfGray, pfRGB, bmBlend);
    SetCompositeCell<GrayToRGBARaw, 1, 4>(pfGray, pfRGBA, bmRaw);
    SetCompositeCell<GrayToRGBABlend, 1, 4>(pfGray, pfRGBA, bmBlend);
}
