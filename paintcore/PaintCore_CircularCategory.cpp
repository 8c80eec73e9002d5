/*
 * Paints dabs from a mask tip and builds the circular brush's tip. A dab copies the core's current
 * tip, fits the copy to the working size and angle, shifts it and applies it through the current
 * method. The captured brush paints through the same function, so a change to it reaches both
 * brushes.
 */
#include "paintcore/PaintCore_CircularCategory.h"

#include <cstring>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_TipRotation.h"

void PaintTipMaskDab(TCVPaintCoreGenericCategory& category)
{
    TCVPaintCoreLink* core = category.Core;
    const TCVBrushTip* tip = core->GetTip();
    if (tip == nullptr || !tip->HasPixels() || tip->BytesPerPixel != 1)
        return;
    TCVTipBuffer mask;
    // The steps below work on this copy, so the core's tip stays as built for the next dab.
    mask.Adopt(TakeMaskStorage(static_cast<size_t>(tip->Width) * tip->Height), tip->Width, tip->Height);
    std::memcpy(mask.Storage.data(), tip->Pixels.data(), mask.Storage.size());
    TransformDabMask(mask, category.BaseSettings->Size, category.WorkingSettings->Size,
                     category.WorkingSettings->Angle, core->GetHardTip());
    ShiftDabMask(mask, category);
    ApplyMaskDab(mask, category);
    // The storage is moved out, so this has to come after the mask's last use.
    GiveBackMaskStorage(std::move(mask.Storage));
}

void TCVPaintCoreCircularCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Kreisförmig"));
    Key = QStringLiteral("Circular");
}

void TCVPaintCoreCircularCategory::PaintDab() { PaintTipMaskDab(*this); }

bool TCVPaintCoreCircularCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t&)
{
    // The builder gets the angle counted the other way round: 30 is passed as 330.
    BuildBrushMask(tip, settings.Look, settings.Size, settings.Profile, 360 - settings.Angle, settings.AngleRatio, 0,
                   settings.Edges);
    return true;
}
