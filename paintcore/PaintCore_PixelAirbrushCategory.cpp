/*
 * Paints an airbrush dab from a mask that Spray scatters afresh, fitted to the working size and
 * angle before AirbrushDabRoutine applies it.
 */
#include "paintcore/PaintCore_PixelAirbrushCategory.h"

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_TipRotation.h"

void TCVPaintCorePixelAirbrushCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Pixel Airbrush"));
    Key = QStringLiteral("Pixel Airbrush");
}

void TCVPaintCorePixelAirbrushCategory::PaintDab()
{
    TCVTipBuffer mask;
    // The mask must be filled before TransformDabMask, which works on its contents.
    Spray->ScatterMask(mask);
    TransformDabMask(mask, BaseSettings->Size, WorkingSettings->Size, WorkingSettings->Angle, Core->GetHardTip());
    ApplyAirbrushDab(mask, *this, AirbrushDabRoutine);
}
