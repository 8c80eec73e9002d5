#pragma once
// The captured brush: its tip is a captured tip of the captured-tip library
// (the brush settings name it by id), squeezed by the ratio, turned by the
// angle and scaled to the size; dabs go through the current paint method as
// the circular brush's do.

#include "paintcore/PaintCore_GenericCategory.h"

inline constexpr uint32_t kCapturedCapabilities = 0x02A7ED7F;

class TCVPaintCoreCapturedCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCoreCapturedCategory(TCVPaintCoreLink* core) : TCVPaintCoreGenericBrushCategory(core) {}

    void RegisterCaption() override;
    void PaintDab() override;
    // False when there is no captured tip to build from.
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    uint32_t GetCapabilities() override { return kCapturedCapabilities; }
};

// Squeezes source vertically to max(2, round(height x ratio / 100)) rows;
// output row i is source row trunc(i x height / new height). Ratios of 100
// and more leave it alone.
void SqueezeCapturedTip(const TCVTipBuffer& source, int32_t ratio, TCVTipBuffer& target);
