#pragma once
// The pixel airbrush: the airbrush with single scattered tip pixels for
// droplets and no sub-pixel placement.

#include "paintcore/PaintCore_AirbrushCategory.h"

inline constexpr uint32_t kPixelAirbrushCapabilities = 0x002183F7;

class TCVPaintCorePixelAirbrushCategory : public TCVPaintCoreAirbrushCategory {
public:
    explicit TCVPaintCorePixelAirbrushCategory(TCVPaintCoreLink* core) : TCVPaintCoreAirbrushCategory(core) {}

    void RegisterCaption() override;
    void PaintDab() override;
    uint32_t GetCapabilities() override { return kPixelAirbrushCapabilities; }
};
