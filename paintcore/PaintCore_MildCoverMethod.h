#pragma once
// The mild-cover method: opaque paint that one stroke never piles up beyond
// one coat of the brush's opacity over the pixels as they were when the
// stroke began.

#include <cstring>
#include <vector>

#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_LowLevel.h"

// One coat of colour at the base opacity over the stroke-start pixel s,
// mixed into pixel at weight: on 3 bytes a pixel the coat t[base P +
// (255 - base) s] is painted in; on 4 bytes s painted with P at base is
// mixed in, each side counting with its alpha.
inline void MildCoverPixel24(const uint8_t* color, const uint8_t* s, uint8_t base, uint8_t* pixel, uint8_t weight)
{
    uint8_t coat[3];
    for (int k = 0; k < 3; ++k)
        coat[k] = Div255Table[base * color[k] + (255 - base) * s[k]];
    CurPaintColor24(coat, pixel, weight);
}
inline void MildCoverPixel32(const uint8_t* color, const uint8_t* s, uint8_t base, uint8_t* pixel, uint8_t weight)
{
    uint8_t coat[4];
    std::memcpy(coat, s, 4);
    CurPaintColor32(color, coat, base);
    MixPixel32(coat, pixel, weight);
}

class TCVPaintCoreMildCoverMethod : public TCVPaintCoreCoverMethod {
public:
    explicit TCVPaintCoreMildCoverMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;

    // Mixes every touched pixel toward its stroke-start colour with one coat
    // of the paint at the base opacity, at R[coverage] (R[base] for the
    // grainy edge), R scaling by the working opacity's share of the base.
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);

private:
    // The stroke-start pixels of a dab's area, kept from dab to dab so that
    // a large dab does not allocate them afresh.
    std::vector<uint8_t> StartPixels;
};
