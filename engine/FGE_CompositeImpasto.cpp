#include "engine/FGE_CompositeImpasto.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"

namespace {

inline void CopyRelief(const uint8_t* s, uint8_t* d)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Mixes the source's normal into a destination that already holds weight da
// (not 0, not 255), with the source weight e.
inline void MixRelief(const uint8_t* s, uint8_t* d, int32_t da, int32_t e)
{
    d[2] = static_cast<uint8_t>(da + (((256 - da) * e) >> 8));
    const int32_t w = (e * 256) / (e + (((256 - e) * da) >> 8));
    d[0] = static_cast<uint8_t>(Lerp8(d[0], s[0], w));
    d[1] = static_cast<uint8_t>(Lerp8(d[1], s[1], w));
}

void ReliefRaw(const void* source, void* dest, uint8_t)
{
    CopyRelief(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest));
}

void ReliefBlend(const void* source, void* dest, uint8_t o)
{
    const auto* s = static_cast<const uint8_t*>(source);
    auto* d = static_cast<uint8_t*>(dest);
    const int32_t sa = s[2];
    const int32_t da = d[2];
    int32_t e;
    if (o == 255) {
        if (sa == 255 || da == 0) {
            CopyRelief(s, d);
            return;
        }
        e = sa;
    } else {
        // Under reduced opacity a relief source does not land on an empty
        // relief pixel.
        if (sa == 0 || da == 0)
            return;
        e = (o * sa) >> 8;
    }
    if (da == 255) {
        d[0] = static_cast<uint8_t>(Lerp8(d[0], s[0], e));
        d[1] = static_cast<uint8_t>(Lerp8(d[1], s[1], e));
    } else {
        MixRelief(s, d, da, e);
    }
}

// Onto a 4-byte buffer holding relief in bytes 0..2; byte 3 is cleared.
void ReliefToBufferRaw(const void* source, void* dest, uint8_t o)
{
    ReliefRaw(source, dest, o);
    static_cast<uint8_t*>(dest)[3] = 0;
}

void ReliefToBufferBlend(const void* source, void* dest, uint8_t o)
{
    ReliefBlend(source, dest, o);
    static_cast<uint8_t*>(dest)[3] = 0;
}

}  // namespace

void RegisterImpastoComposites()
{
    SetCompositeCell<ReliefRaw, 3, 3>(pfRelief, pfRelief, bmRaw);
    SetCompositeCell<ReliefBlend, 3, 3>(pfRelief, pfRelief, bmBlend);
    SetCompositeSpanCell<ReliefToBufferRaw, 3, 4>(pfRelief, pfRGBA, bmRaw);
    SetCompositeSpanCell<ReliefToBufferBlend, 3, 4>(pfRelief, pfRGBA, bmBlend);
}
