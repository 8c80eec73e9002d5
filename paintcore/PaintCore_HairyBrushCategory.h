#pragma once
// The bristle brush ("Haarpinsel"): a set of bristles, each at a fixed
// offset from the brush centre with its own small tip, colour, paint load
// and drying rate, each drawing a line from where it was at the previous
// dab to where it is now. Bristles pick up colour from the canvas (bleed)
// and run dry. The paint methods do not apply.

#include <cstdint>
#include <mutex>

#include "paintcore/PaintCore_BristleMaskBuilder.h"
#include "paintcore/PaintCore_GenericCategory.h"

inline constexpr uint32_t kHairyBrushCapabilities = 0x03205677;

class TCVPaintCoreHairyBrushCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCoreHairyBrushCategory(TCVPaintCoreLink* core) : TCVPaintCoreGenericBrushCategory(core) {}

    void RegisterCaption() override;
    uint32_t GetCapabilities() override { return kHairyBrushCapabilities; }
    // On the tip generator's thread: the bristle set and the brush's own tip.
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    // Gives every bristle its colour, load, dry rate and bleed for the stroke.
    void BeginStroke() override;
    // The first dab of a stroke samples the canvas; every later one draws
    // the bristles' lines from the previous dab.
    void PaintDab() override;

    uint8_t FirstDab = 0;
    TCVPaintCoreBristleSet Bristles;
    TCVPaintCorePoint PrevDabPoint;
    float ScaleNow = 1.0f;
    float ScalePrev = 1.0f;

private:
    // Guards Bristles against a rebuild on the tip thread.
    std::mutex BristlesLock;
};
