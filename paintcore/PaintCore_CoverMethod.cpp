#include "paintcore/PaintCore_CoverMethod.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_PresetLink.h"

const uint8_t ContrastRamp[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   1,   2,   3,   5,   6,   8,   9,   10,  12,  13,  14,  16,
    17,  19,  20,  21,  23,  24,  26,  27,  28,  30,  31,  33,  34,  35,  37,  38,
    39,  41,  42,  44,  45,  46,  48,  49,  51,  52,  53,  55,  56,  58,  59,  60,
    62,  63,  65,  66,  67,  69,  70,  71,  73,  74,  76,  77,  78,  80,  81,  83,
    84,  85,  87,  88,  90,  91,  92,  94,  95,  97,  98,  99,  101, 102, 103, 105,
    106, 108, 109, 110, 112, 113, 115, 116, 117, 119, 120, 122, 123, 124, 126, 127,
    128, 129, 130, 132, 133, 134, 136, 137, 139, 140, 141, 143, 144, 146, 147, 148,
    150, 151, 153, 154, 155, 157, 158, 159, 161, 162, 164, 165, 166, 168, 169, 171,
    172, 173, 175, 176, 178, 179, 180, 182, 183, 185, 186, 187, 189, 190, 191, 193,
    194, 196, 197, 198, 200, 201, 203, 204, 205, 207, 208, 210, 211, 212, 214, 215,
    217, 218, 219, 221, 222, 223, 225, 226, 228, 229, 230, 232, 233, 235, 236, 237,
    239, 240, 242, 243, 244, 246, 247, 248, 250, 251, 253, 254, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

int32_t CoverageRules::GrainyHardThreshold(uint8_t g)
{
    const long double half = std::nearbyint(0.99L * (255 - g) / 2.55L);
    return 80 - 2 * static_cast<int32_t>(half);
}

namespace {

struct TCoverSubmethod {
    const char* Caption;
    const char* Key;
    uint8_t Soft;
    TCVPaintCoreGenericMethod::TDabRoutine Routine;
};

const TCoverSubmethod kSubmethods[6] = {
    {"Flach", "Flat Cover", 0, &TCVPaintCoreGenericMethod::GenericDabRoutine},
    {"Weich", "Soft Cover", 1, &TCVPaintCoreGenericMethod::GenericDabRoutine},
    {"Struktur Flach", "Grainy Flat Cover", 0,
     static_cast<TCVPaintCoreGenericMethod::TDabRoutine>(&TCVPaintCoreCoverMethod::GrainyFlatDabRoutine)},
    {"Struktur Weich", "Grainy Soft Cover", 1,
     static_cast<TCVPaintCoreGenericMethod::TDabRoutine>(&TCVPaintCoreCoverMethod::GrainySoftDabRoutine)},
    {"Struktur Scharf", "Grainy Edge Flat Cover", 1,
     static_cast<TCVPaintCoreGenericMethod::TDabRoutine>(&TCVPaintCoreCoverMethod::GrainyEdgeDabRoutine)},
    {"Struktur Hart", "Grainy Hard Cover", 1,
     static_cast<TCVPaintCoreGenericMethod::TDabRoutine>(&TCVPaintCoreCoverMethod::GrainyHardDabRoutine)},
};

// The walk every cover dab routine shares: rows Top..Bottom - 1, columns
// Left..Right - 1, the mask from (MaskX, MaskY), the selection byte by byte,
// the paper grain of each row at the pixels' document positions. rule(a, p)
// gives the coverage of a touched pixel with mask value a and grain p; it is
// written into the mask byte (when the mask is the dab's own) and a
// non-zero coverage c paints the colour at alpha(c).
template <bool WithGrain, typename Rule, typename Alpha>
void CoverWalk(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
               const TCVPaintCoreGenericCategory& category, TCVDabArea& area, Rule rule, Alpha alpha)
{
    if (area.Right <= area.Left || area.Bottom <= area.Top || mask.Pixels == nullptr || method.PaintColor == nullptr)
        return;
    TCVBlendPixelProc paint = nullptr;
    if (area.BytesPerPixel == 4)
        paint = CurPaintColor32;
    else if (area.BytesPerPixel == 3)
        paint = CurPaintColor24;
    else
        return;
    // Only a mask the dab owns is written back; the tip itself stays as built.
    uint8_t* writable = mask.Storage.empty() ? nullptr : const_cast<uint8_t*>(mask.Pixels);
    const int32_t width = area.Right - area.Left;
    std::vector<uint8_t> grain(WithGrain ? static_cast<size_t>(width) : 0);
    const uint8_t* selection = method.SelectionActive ? area.Selection : nullptr;
    const uint8_t* color = method.PaintColor;
    const int32_t bpp = area.BytesPerPixel;
    uint8_t* pixel = area.Pixels;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const std::ptrdiff_t maskRow =
            static_cast<std::ptrdiff_t>(area.MaskY + y - area.Top) * mask.Width + area.MaskX;
        const uint8_t* m = mask.Pixels + maskRow;
        uint8_t* out = writable != nullptr ? writable + maskRow : nullptr;
        if constexpr (WithGrain)
            PaintCoreGrainRow(area.Left + category.LayerRect.Left, y + category.LayerRect.Top, width, grain.data());
        for (int32_t i = 0; i < width; ++i, pixel += bpp) {
            uint8_t a;
            if (!TouchDabPixel(selection, m[i], a))
                continue;
            const uint8_t c = rule(a, WithGrain ? grain[i] : uint8_t(0));
            if (out != nullptr)
                out[i] = c;
            if (c != 0)
                paint(color, pixel, alpha(c));
        }
    }
    EndBlend();
}

}  // namespace

void TCVPaintCoreCoverMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Deckend"));
    Key = QStringLiteral("Cover");
}

void TCVPaintCoreCoverMethod::RegisterSubmethods()
{
    TCVPaintCoreGenericMethod::RegisterSubmethods();
    for (const TCoverSubmethod& entry : kSubmethods)
        AddSubmethod(TranslateText(QString::fromUtf8(entry.Caption)), QString::fromLatin1(entry.Key), 0);
    DabRoutine = &TCVPaintCoreGenericMethod::GenericDabRoutine;
    std::atomic_ref<uint8_t>(Soft).store(0, std::memory_order_relaxed);
}

void TCVPaintCoreCoverMethod::SelectSubmethod(int32_t index)
{
    if (index == Submethod)
        return;
    Submethod = index;
    if (index < 0 || index > 5)
        return;
    // The tip generator's thread reads Soft while it post-processes a tip.
    std::atomic_ref<uint8_t>(Soft).store(kSubmethods[index].Soft, std::memory_order_relaxed);
    DabRoutine = kSubmethods[index].Routine;
}

uint32_t TCVPaintCoreCoverMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    if (Submethod == 0 || Submethod == 1)
        return categoryCapabilities & ~(1u << 3);
    return categoryCapabilities;
}

void TCVPaintCoreCoverMethod::PostProcessTip(const TCVBrushSettings&, TCVBrushTip& tip, uint8_t&)
{
    if (std::atomic_ref<uint8_t>(Soft).load(std::memory_order_relaxed) != 0 || !tip.HasPixels())
        return;
    for (uint8_t& value : tip.Pixels)
        if (value != 0)
            value = 255;
}

void TCVPaintCoreCoverMethod::GrainyFlatDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                   TCVDabArea& area)
{
    const uint8_t g = category.WorkingSettings->Grain;
    const uint8_t* opacity = area.OpacityRow;
    CoverWalk<true>(*this, mask, category, area, [g](uint8_t, uint8_t p) { return CoverageRules::GrainyFlat(g, p); },
                    [opacity](uint8_t c) { return opacity[c]; });
}

void TCVPaintCoreCoverMethod::GrainySoftDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                   TCVDabArea& area)
{
    const uint8_t g = category.WorkingSettings->Grain;
    const uint8_t* opacity = area.OpacityRow;
    CoverWalk<true>(*this, mask, category, area,
                    [g](uint8_t a, uint8_t p) { return CoverageRules::GrainySoft(g, p, a); },
                    [opacity](uint8_t c) { return opacity[c]; });
}

void TCVPaintCoreCoverMethod::GrainyEdgeDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                   TCVDabArea& area)
{
    const uint8_t g = category.WorkingSettings->Grain;
    const uint8_t opacity = category.WorkingSettings->Opacity;
    CoverWalk<true>(*this, mask, category, area,
                    [g](uint8_t a, uint8_t p) { return CoverageRules::GrainyEdge(g, p, a); },
                    [opacity](uint8_t) { return opacity; });
}

void TCVPaintCoreCoverMethod::GrainyHardDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                   TCVDabArea& area)
{
    const int32_t k = CoverageRules::GrainyHardThreshold(category.WorkingSettings->Grain);
    const uint8_t* opacity = area.OpacityRow;
    CoverWalk<true>(*this, mask, category, area,
                    [k](uint8_t a, uint8_t p) { return CoverageRules::GrainyHard(k, p, a); },
                    [opacity](uint8_t c) { return opacity[c]; });
}
