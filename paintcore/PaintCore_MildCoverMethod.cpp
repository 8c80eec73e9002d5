#include "paintcore/PaintCore_MildCoverMethod.h"

#include <cstring>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"

TCVPaintCoreMildCoverMethod::TCVPaintCoreMildCoverMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    Routines = MakeCoverageRoutines<TCVPaintCoreMildCoverMethod>();
}

void TCVPaintCoreMildCoverMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Weich Deckend"));
    Key = QStringLiteral("Mild-Cover");
}

template <TCVCoverageRule Rule>
void TCVPaintCoreMildCoverMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                              TCVDabArea& area)
{
    if (PaintColor == nullptr || area.Right <= area.Left || area.Bottom <= area.Top)
        return;
    const int32_t bpp = area.BytesPerPixel;
    if (bpp != 3 && bpp != 4)
        return;
    // The stroke-start pixels of the area (zero where the layer had no tile).
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * bpp;
    std::vector<uint8_t> start(static_cast<size_t>(stride) * (area.Bottom - area.Top), 0);
    ReadOriginalRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1, start.data(), stride);

    const uint8_t base = PercentToByte[category.BaseSettings->Opacity];
    const uint8_t share = RatioTable[category.WorkingSettings->Opacity][base];
    const uint8_t* R = GetPercentRow(share);
    const uint8_t* P = PaintColor;
    const uint8_t edgeWeight = R[base];
    const auto weight = [&](uint8_t c) { return Rule == crGrainyEdge ? edgeWeight : R[c]; };
    if (bpp == 3) {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t index) {
            MildCoverPixel24(P, start.data() + index * 3, base, pixel, weight(c));
        });
    } else {
        CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t index) {
            MildCoverPixel32(P, start.data() + index * 4, base, pixel, weight(c));
        });
    }
}
