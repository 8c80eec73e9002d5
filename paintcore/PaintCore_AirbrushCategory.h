#pragma once
// The airbrush: one dab of spray droplets at every stroke point (pointer
// samples and, while the pen rests, the paint core's timer points), painted
// with the plain colour routine whatever the layer's locks.

#include <memory>

#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_GenericCategory.h"

inline constexpr uint32_t kAirbrushCapabilities = 0x002193F7;

class TCVPaintCoreAirbrushCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCoreAirbrushCategory(TCVPaintCoreLink* core);

    void RegisterCaption() override;
    void PaintDab() override;
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    uint32_t GetCapabilities() override { return kAirbrushCapabilities; }
    // The brush dwell, then the stroke's selection flag.
    bool Dwell() override;
    // Exactly one dab at the point; the jitter of that dab does not move
    // the point for the next one.
    void AddPoint() override;
    void StrokeStartHook() override {}
    void StrokeEndHook() override {}

    std::unique_ptr<TCVPaintCoreAirbrush> Spray;
    // The paint core's dab colour (blue, green, red).
    const uint8_t* PaintColor = nullptr;
};

// The dab routine of both airbrushes: the paint colour at OpacityRow of the
// mask value (times the selection) through the plain colour routines.
void AirbrushDabRoutine(TCVPaintCoreGenericCategory& category, const TCVTipBuffer& mask, TCVDabArea& area);
