/*
 * Paints a hard-edged square dab whose pixels are worked out from the stroke's original image as
 * well as the current one. BeginStroke and PrepareDab both force a fixed set of working settings
 * before the base class runs, and BeginStroke also stores the colour that later dabs use.
 * BuildBaseTip fills the square, PaintDab copies it into a mask, and ApplyPixelDab receives that
 * mask along with PixelDabRoutine, which does the blending.
 */
#include "paintcore/PaintCore_PixelCategory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/FGE_CompositeBlendHelper.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_Airbrush.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_MildCoverMethod.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_ProgramLink.h"

TCVPaintCorePixelCategory::TCVPaintCorePixelCategory(TCVPaintCoreLink* core) : TCVPaintCoreGenericBrushCategory(core)
{
    WalkFlags = kPixelWalkFlags;
}

void TCVPaintCorePixelCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Quadrat"));
    Key = QStringLiteral("Pixel");
}

// Overwrites these fields whatever they held before, so it has to run ahead of the base calls for
// them to see the forced values.
void TCVPaintCorePixelCategory::ForceWorkingSettings()
{
    WorkingSettings->AntiAlias = 0;
    WorkingSettings->ContinuousDraw = 0;
    WorkingSettings->ImpastoDrawTo = 0;
    WorkingSettings->Resaturation = 100;
    WorkingSettings->Bleed = 0;
    WorkingSettings->CloneColor = 0;
    WorkingSettings->JitterRate = 0;
}

bool TCVPaintCorePixelCategory::PrepareDab()
{
    ForceWorkingSettings();
    return TCVPaintCoreGenericBrushCategory::PrepareDab();
}

void TCVPaintCorePixelCategory::BeginStroke()
{
    ForceWorkingSettings();
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    // Without colour sources the stroke is painted black.
    const TRGBTriple foreground = sources != nullptr ? sources->Foreground() : TRGBTriple{0, 0, 0};
    StrokeColor[0] = foreground.Blue;
    StrokeColor[1] = foreground.Green;
    StrokeColor[2] = foreground.Red;
    TCVPaintCoreGenericBrushCategory::BeginStroke();
}

bool TCVPaintCorePixelCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t&)
{
    tip.Width = settings.Size;
    tip.Height = settings.Size;
    tip.BytesPerPixel = 1;
    // Widening before the multiplication keeps a large size from overflowing int32_t; size 3 gives
    // 9 bytes, all at full coverage.
    tip.Pixels.assign(static_cast<size_t>(settings.Size) * settings.Size, 255);
    tip.Ready = 1;
    return true;
}

void TCVPaintCorePixelCategory::PaintDab()
{
    const TCVBrushTip* tip = Core->GetTip();
    if (tip == nullptr || !tip->HasPixels())
        return;
    TCVTipBuffer mask;
    mask.Allocate(tip->Width, tip->Height);
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun if they differ.
    std::memcpy(mask.Storage.data(), tip->Pixels.data(), std::min(mask.Storage.size(), tip->Pixels.size()));
    ApplyPixelDab(mask, *this, PixelDabRoutine);
}

void PixelDabRoutine(TCVPaintCoreGenericCategory& category, TCVDabArea& area)
{
    // The cast is unchecked: this routine may only be passed with a pixel category.
    const auto& pixelCategory = static_cast<const TCVPaintCorePixelCategory&>(category);
    const int32_t bpp = area.BytesPerPixel;
    if (area.Right <= area.Left || area.Bottom <= area.Top || (bpp != 3 && bpp != 4))
        return;
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    std::vector<uint8_t> start(static_cast<size_t>(width) * height * bpp);
    // Right and Bottom are exclusive in the area but inclusive in this call, hence the minus one:
    // Left 10 and Right 14 read columns 10 to 13.
    ReadStrokeOriginalRect(category.Core, area.Left, area.Top, area.Right - 1, area.Bottom - 1, start.data(),
                           static_cast<std::ptrdiff_t>(width) * bpp);
    const uint8_t base = PercentToByte[category.BaseSettings->Opacity];
    const uint8_t share = RatioTable[category.WorkingSettings->Opacity][base];
    const uint8_t* weight = GetPercentRow(share);
    const uint8_t* stroke = pixelCategory.StrokeColorPointer;
    const uint8_t* selection = category.SelectionActive ? area.Selection : nullptr;
    uint8_t* pixel = area.Pixels;
    const uint8_t* original = start.data();
    // One running index covers the whole area, so pixels and original must be packed without row
    // padding.
    for (int32_t i = 0; i < width * height; ++i, pixel += bpp, original += bpp) {
        uint8_t coverage = 255;
        if (selection != nullptr) {
            // The selection advances even for a skipped pixel, which keeps it in step with the
            // other two pointers.
            coverage = *selection++;
            if (coverage == 0)
                continue;
        }
        if (bpp == 3)
            MildCoverPixel24(stroke, original, base, pixel, weight[coverage]);
        else
            MildCoverPixel32(stroke, original, base, pixel, weight[coverage]);
    }
    EndBlend();
}
