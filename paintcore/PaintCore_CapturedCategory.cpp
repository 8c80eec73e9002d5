/*
 * Builds a one-byte-per-pixel brush tip from a stored captured tip. The tip named in the settings
 * is fetched, its rows are thinned out when the ratio is below 100, and the result is turned and
 * scaled in one call and copied into the caller's tip. Dabs go through PaintTipMaskDab, which the
 * circular brush uses too.
 */
#include "paintcore/PaintCore_CapturedCategory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_CircularCategory.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_TipRotation.h"

void SqueezeCapturedTip(const TCVTipBuffer& source, int32_t ratio, TCVTipBuffer& target)
{
    const int32_t w = source.Width, h = source.Height;
    const int32_t height =
        ratio >= 100 ? h : std::max<int32_t>(2, static_cast<int32_t>(std::nearbyint(static_cast<double>(h) * ratio / 100.0)));
    target.Allocate(w, height);
    for (int32_t i = 0; i < height; ++i) {
        // Rows are picked, not averaged, and i < height keeps the row below h: 10 rows squeezed to
        // 4 take rows 0, 2, 5 and 7. The 64-bit product keeps tall tips from overflowing.
        const int32_t row = static_cast<int32_t>(static_cast<int64_t>(i) * h / height);
        std::memcpy(target.Storage.data() + static_cast<size_t>(i) * w,
                    source.Pixels + static_cast<size_t>(row) * w, static_cast<size_t>(w));
    }
}

void TCVPaintCoreCapturedCategory::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Bildteil"));
    Key = QStringLiteral("Captured");
}

void TCVPaintCoreCapturedCategory::PaintDab() { PaintTipMaskDab(*this); }

bool TCVPaintCoreCapturedCategory::BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t&)
{
    TCVTipBuffer source;
    if (const TCVPaintCorePresets* presets = PaintCorePresets())
        presets->GetCapturedTip(static_cast<uint32_t>(settings.Captured), SessionEventPlayback(), source);
    // Leaving here also keeps a zero width out of the scale's divisor below.
    if (source.Pixels == nullptr || source.Width <= 0 || source.Height <= 0)
        return false;
    TCVTipBuffer squeezed;
    const TCVTipBuffer* shaped = &source;
    if (settings.AngleRatio < 100) {
        SqueezeCapturedTip(source, settings.AngleRatio, squeezed);
        shaped = &squeezed;
    }
    TCVTipBuffer turned;
    // The squeeze keeps the width, so the ratio does not affect this scale: size 50 on a tip 200
    // pixels wide gives 0.25.
    RotateScaleMask(*shaped, static_cast<float>(settings.Angle), false, turned,
                    static_cast<float>(settings.Size) / static_cast<float>(shaped->Width));
    tip.Width = turned.Width;
    tip.Height = turned.Height;
    tip.BytesPerPixel = 1;
    tip.Pixels.assign(turned.Pixels, turned.Pixels + static_cast<size_t>(turned.Width) * turned.Height);
    return true;
}
