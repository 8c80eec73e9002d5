#pragma once
// The mild-cover method: opaque paint that one stroke never piles up beyond
// one coat of the brush's opacity over the pixels as they were when the
// stroke began.

#include "paintcore/PaintCore_CoverMethod.h"

class TCVPaintCoreMildCoverMethod : public TCVPaintCoreCoverMethod {
public:
    explicit TCVPaintCoreMildCoverMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;

    // Mixes every touched pixel toward its stroke-start colour with one coat
    // of the paint at the base opacity, at R[coverage] (R[base] for the
    // grainy edge), R scaling by the working opacity's share of the base.
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
};
