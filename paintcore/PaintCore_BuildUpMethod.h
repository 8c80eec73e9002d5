#pragma once
// The build-up (glazing) method: the paint colour is multiplied into the
// pixels, so overlapping dabs get darker.

#include "paintcore/PaintCore_CoverMethod.h"

// The multiplied colour channel of pixel channel q under paint channel P on
// a pixel of alpha A: P on a transparent pixel, the product m = t[q P] on an
// opaque one (what a 3-byte pixel gets), x = t[(m - P) A + 255 P] between.
// The product is weighted against 255. Adding one to it for q = 255 and
// weighting against 256 instead would make white paint lighten an opaque
// pixel by one level with every dab (tens of levels over the overlapping
// dabs of one stroke) and keep black paint off 0; a glaze leaves white paint
// neutral and never lightens a pixel.
inline uint8_t BuildUpChannel(uint8_t q, uint8_t P, uint8_t A)
{
    const int32_t m = Div255Table[q * P];
    return Div255Table[(m - P) * A + 255 * P];
}

class TCVPaintCoreBuildUpMethod : public TCVPaintCoreCoverMethod {
public:
    explicit TCVPaintCoreBuildUpMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;

    // Paints the product of the paint colour and each touched pixel at
    // OpacityRow[coverage] (the working opacity for the grainy edge).
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
};
