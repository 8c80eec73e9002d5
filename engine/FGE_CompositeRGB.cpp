/*
 * Composites three-byte colours, which carry no alpha and so count as opaque, onto grey, RGB and
 * RGBA pixels. Raw routines overwrite and ignore the opacity; blend routines weight the source by
 * it. Registration puts each routine into the pixel table and, looped, into both span tables.
 */
#include "engine/FGE_CompositeRGB.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

namespace {

void RGBToGrayRaw(const void* source, void* dest, uint8_t)
{
    *static_cast<uint8_t*>(dest) = static_cast<uint8_t>(GrayOf(static_cast<const uint8_t*>(source)));
}

void RGBToGrayBlend(const void* source, void* dest, uint8_t o)
{
    // The grey is the unweighted mean, rounded down: 10, 20 and 32 give 62 / 3 = 20.
    const int32_t g = GrayOf(static_cast<const uint8_t*>(source));
    auto* d = static_cast<uint8_t*>(dest);
    *d = static_cast<uint8_t>(o == 255 ? g : BlendL(*d, g, o));
}

void RGBToRGBRaw(const void* source, void* dest, uint8_t)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

void RGBToRGBBlend(const void* source, void* dest, uint8_t o)
{
    BlendOpaqueOntoRGB(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

void RGBToRGBARaw(const void* source, void* dest, uint8_t)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
}

void RGBToRGBABlend(const void* source, void* dest, uint8_t o)
{
    // A partly transparent pixel gains alpha: 128 under opacity 128 becomes 128 + 64 = 192, and
    // its colour moves by 128 * 256 / 192 = 170 parts of 256.
    BlendOpaqueOntoRGBA(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), o);
}

}  // namespace

void RegisterRGBComposites()
{
    // Only raw and blend are set here; cells of the other modes are left as they were.
    SetCompositeCell<RGBToGrayRaw, 3, 1>(pfRGB, pfGray, bmRaw);
    SetCompositeCell<RGBToGrayBlend, 3, 1>(pfRGB, pfGray, bmBlend);
    SetCompositeCell<RGBToRGBRaw, 3, 3>(pfRGB, pfRGB, bmRaw);
    SetCompositeCell<RGBToRGBBlend, 3, 3>(pfRGB, pfRGB, bmBlend);
    SetCompositeCell<RGBToRGBARaw, 3, 4>(pfRGB, pfRGBA, bmRaw);
    SetCompositeCell<RGBToRGBABlend, 3, 4>(pfRGB, pfRGBA, bmBlend);
}
