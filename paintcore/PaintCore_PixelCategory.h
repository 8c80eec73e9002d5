#pragma once
// The pixel brush ("Quadrat"): a hard square of the brush size walked pixel
// by pixel; however many of its dabs overlap, a stroke never lays more than
// one coat of the base opacity over what was there when it began.

#include "paintcore/PaintCore_GenericCategory.h"

inline constexpr uint32_t kPixelCapabilities = 0x00004045;
// Whole-pixel walk without path smoothing.
inline constexpr uint8_t kPixelWalkFlags = 4;

class TCVPaintCorePixelCategory : public TCVPaintCoreGenericBrushCategory {
public:
    explicit TCVPaintCorePixelCategory(TCVPaintCoreLink* core);

    void RegisterCaption() override;
    bool PrepareDab() override;
    void PaintDab() override;
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;
    uint32_t GetCapabilities() override { return kPixelCapabilities; }
    // Also takes the foreground colour as the stroke's colour.
    void BeginStroke() override;

    // The stroke's colour: blue, green, red.
    uint8_t StrokeColor[3] = {0, 0, 0};
    const uint8_t* StrokeColorPointer = StrokeColor;

private:
    void ForceWorkingSettings();
};

void PixelDabRoutine(TCVPaintCoreGenericCategory& category, TCVDabArea& area);
