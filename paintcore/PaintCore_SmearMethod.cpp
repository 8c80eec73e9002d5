#include "paintcore/PaintCore_SmearMethod.h"

#include <cstring>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_Smear.h"

TCVPaintCoreSmearMethod::TCVPaintCoreSmearMethod(TCVPaintCoreLink* core) : TCVPaintCoreCoverMethod(core)
{
    Routines = MakeCoverageRoutines<TCVPaintCoreSmearMethod>();
    SubmethodCount = 4;
}

void TCVPaintCoreSmearMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Verwischen"));
    Key = QStringLiteral("Smear");
}

uint32_t TCVPaintCoreSmearMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    uint32_t result = categoryCapabilities & ~((1u << 4) | (1u << 5) | (1u << 7) | (1u << 12) | (1u << 21));
    if (Submethod == 0 || Submethod == 1)
        result &= ~(1u << 3);
    return result;
}

template <TCVCoverageRule Rule>
void TCVPaintCoreSmearMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                          TCVDabArea& area)
{
    TCVPaintCoreSmear* smear = Core->GetSmear();
    if (smear == nullptr || area.Right <= area.Left)
        return;
    if (smear->ColorBuffer.Pixels.empty())
        smear->Capture();
    const TCVSmearBuffer& buffer = smear->ColorBuffer;
    const int32_t bpp = area.BytesPerPixel;
    if (!buffer.Pixels.empty() && buffer.BytesPerPixel == bpp) {
        const int64_t count = static_cast<int64_t>(buffer.Width) * buffer.Height;
        // The source pixel at the area offsets (x, f), or null outside the buffer.
        const auto source = [&](int32_t x, int32_t f) -> const uint8_t* {
            const int32_t column = smear->MarginX + x;
            if (f >= buffer.Height || column < 0 || column >= buffer.Width)
                return nullptr;
            const int64_t i = column + static_cast<int64_t>(buffer.Width) * (f + smear->MarginY);
            if (i < 0 || i >= count)
                return nullptr;
            return buffer.Pixels.data() + i * bpp;
        };
        const uint8_t* opacity = area.OpacityRow;
        const auto smear24 = [&](uint8_t* pixel, uint8_t c, size_t, int32_t column, int32_t f) {
            const uint8_t* s = source(column, f);
            if (s == nullptr)
                return;
            uint8_t x[3] = {pixel[0], pixel[1], pixel[2]};
            PaintColor24(s, x, 127);
            CurPaintColor24(x, pixel, opacity[c]);
        };
        const auto smear32 = [&](uint8_t* pixel, uint8_t c, size_t, int32_t column, int32_t f) {
            const uint8_t* s = source(column, f);
            if (s == nullptr)
                return;
            uint8_t x[4];
            std::memcpy(x, pixel, 4);
            CurCompositePixel32(s, x, Div255Table[opacity[c] * 127]);
            if (x[3] != 0)
                std::memcpy(pixel, x, 4);
            else
                std::memset(pixel, 0, 4);
        };
        if (bpp == 3)
            CoverageWalk<Rule>(*this, mask, category, area, smear24);
        else
            CoverageWalk<Rule>(*this, mask, category, area, smear32);
    }
    if (category.WorkingSettings->ImpastoDrawTo == 0)
        smear->Capture(area);
}
