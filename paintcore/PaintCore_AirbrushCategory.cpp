/*
 * Runs the airbrush category from stroke point to painted pixels. AddPoint lets PrepareDab decide
 * whether a dab is due, and PaintDab then sprays a mask, fits it to the working size and angle,
 * and applies it. AirbrushDabRoutine finally colours the copied layer pixels through that mask.
 */
#include "paintcore/PaintCore_AirbrushCategory.h"

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_TipRotation.h"

TCVPaintCoreAirbrushCategory::TCVPaintCoreAirbrushCategory(TCVPaintCoreLink* core)
    : TCVPaintCoreGenericBrushCategory(core), Spray(std::make_unique<TCVPaintCoreAirbrush>(core)),
      PaintColor(core->GetDabColor())
{
}

void TCVPaintCoreAirbrushCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Airbrush"));
    Key = QStringLiteral("Airbrush");
}

bool TCVPaintCoreAirbrushCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t&)
{
    BuildBrushMask(tip, tsRound, settings.Size, settings.Profile, 0, 100, 0, 1);
    return true;
}

// The spray is made from the tip first and then transformed. The sub-pixel shift comes last
// because it must act on the mask in its final size and angle.
void TCVPaintCoreAirbrushCategory::PaintDab()
{
    TCVTipBuffer mask;
    Spray->SprayMask(mask);
    TransformDabMask(mask, BaseSettings->Size, WorkingSettings->Size, WorkingSettings->Angle, Core->GetHardTip());
    ShiftDabMask(mask, *this);
    ApplyAirbrushDab(mask, *this, AirbrushDabRoutine);
}

bool TCVPaintCoreAirbrushCategory::Dwell()
{
    const bool done = TCVPaintCoreGenericBrushCategory::Dwell();
    // Read again after the base dwell, so the flag matches the core's state at that moment.
    SelectionActive = Core->GetSelectionActive() ? 1 : 0;
    return done;
}

void TCVPaintCoreAirbrushCategory::AddPoint()
{
    // Put back at the end even when PrepareDab refuses the dab.
    const TCVPaintCorePoint kept = CurrentPoint;
    if (PrepareDab()) {
        PaintDab();
        AfterDab();
        ++DabCount;
    }
    CurrentPoint = kept;
}

void AirbrushDabRoutine(TCVPaintCoreGenericCategory& category, const TCVTipBuffer& mask, TCVDabArea& area)
{
    const uint8_t* color = category.Core->GetDabColor();
    if (area.Right <= area.Left || area.Bottom <= area.Top || mask.Pixels == nullptr || color == nullptr)
        return;
    // Only 3 and 4 bytes per pixel are painted; other layers are left unchanged.
    TCVBlendPixelProc paint;
    if (area.BytesPerPixel == 4)
        paint = PaintColor32;
    else if (area.BytesPerPixel == 3)
        paint = PaintColor24;
    else
        return;
    const uint8_t* opacity = area.OpacityRow;
    const uint8_t* selection = category.SelectionActive ? area.Selection : nullptr;
    const int32_t bpp = area.BytesPerPixel;
    const int32_t width = area.Right - area.Left;
    uint8_t* pixel = area.Pixels;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        // MaskY and MaskX skip the part cut off at the layer's top and left. With MaskY = 2 the
        // first area row reads mask row 2.
        const uint8_t* m =
            mask.Pixels + static_cast<std::ptrdiff_t>(area.MaskY + y - area.Top) * mask.Width + area.MaskX;
        for (int32_t i = 0; i < width; ++i, pixel += bpp) {
            uint8_t coverage;
            if (TouchDabPixel(selection, m[i], coverage))
                paint(color, pixel, opacity[coverage]);
        }
    }
    EndBlend();
}
