#pragma once
// The circular brush: its tip is the mask builder's shape of the brush's
// look, size, profile, angle and ratio, and every dab goes through the
// current paint method.

#include "paintcore/PaintCore_GenericCategory.h"

inline constexpr uint32_t kCircularCapabilities = 0x02A7EF7F;

class TCVPaintCoreCircularCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCoreCircularCategory(TCVPaintCoreLink* core) : TCVPaintCoreGenericBrushCategory(core) {}

    void RegisterCaption() override;
    void PaintDab() override;
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    uint32_t GetCapabilities() override { return kCircularCapabilities; }
};

// A dab of the current tip through the current method: the tip's mask is
// copied, scaled and turned for the working size and angle, moved by the
// point's fraction of a pixel and applied. Circular and captured brushes.
void PaintTipMaskDab(TCVPaintCoreGenericCategory& category);
