#pragma once
// The smear method: every dab drags the pixels picked up at the previous dab
// half-way into the current one.

#include "paintcore/PaintCore_CoverMethod.h"

class TCVPaintCoreSmearMethod : public TCVPaintCoreCoverMethod {
public:
    explicit TCVPaintCoreSmearMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;

    // Moves each touched pixel toward the smear source's pixel at the same
    // place in the dab; then, without relief, picks up the pixels just made
    // for the next dab (with relief the relief step picks them up).
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
};
