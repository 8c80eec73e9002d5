#pragma once
// The cover method: opaque painting of the paint colour, with the five
// coverage rules (plain, grainy flat, grainy soft, grainy edge, grainy hard)
// that decide per pixel how much of a dab lands, from the dab mask, the
// selection and the paper grain. The mild-cover, build-up, eraser, smear and
// clone methods use the same rules.

#include <cstdint>

#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_OpacityTables.h"

// The grainy-hard contrast curve: 0 up to 35, 255 from 220.
extern const uint8_t ContrastRamp[256];

// The coverage rules of one pixel, for the working grain g, the paper grain
// p and the mask value a; t is the divide-by-255 table. The result is the
// pixel's coverage and the mask byte the relief step sees; 0 leaves the
// pixel alone.
namespace CoverageRules {
// 255 blended toward the paper value by g; a is not used.
inline uint8_t GrainyFlat(uint8_t g, uint8_t p) { return Div255Table[g * p + (255 - g) * 255]; }
// The paper value scaled by g, times a.
inline uint8_t GrainySoft(uint8_t g, uint8_t p, uint8_t a) { return Div255Table[Div255Table[g * p] * a]; }
// 255 where t[t[(255 - g) p] a] reaches 20, else 0.
inline uint8_t GrainyEdge(uint8_t g, uint8_t p, uint8_t a)
{
    return Div255Table[Div255Table[(255 - g) * p] * a] < 20 ? 0 : 255;
}
// The per-dab threshold: 80 - 2 round(0.99 (255 - g) / 2.55).
int32_t GrainyHardThreshold(uint8_t g);
inline uint8_t GrainyHard(int32_t threshold, uint8_t p, uint8_t a)
{
    int32_t h = p - threshold;
    h = h < 0 ? 0 : (h > 255 ? 255 : h);
    return Times35Table[ContrastRamp[Div255Table[a * h]]];
}
}  // namespace CoverageRules

class TCVPaintCoreCoverMethod : public TCVPaintCoreGenericMethod {
public:
    explicit TCVPaintCoreCoverMethod(TCVPaintCoreLink* core) : TCVPaintCoreGenericMethod(core) {}

    void RegisterCaption() override;
    void RegisterSubmethods() override;
    void SelectSubmethod(int32_t index) override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;
    // A flat submethod's tip becomes binary: every non-zero byte 255.
    void PostProcessTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;

    void GrainyFlatDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void GrainySoftDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void GrainyEdgeDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
    void GrainyHardDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);
};
