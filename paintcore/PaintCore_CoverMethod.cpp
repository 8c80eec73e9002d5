/*
 * Lays the paint colour down at a strength taken from tip mask, selection and paper grain. The
 * constructor fills one routine per submethod row, registration builds the captions and keys from
 * those rows, and SelectSubmethod points DabRoutine at the chosen one. From then on a grainy dab
 * runs CoverageDab, which blends PaintColor row by row or, failing that, pixel by pixel. Soft is
 * shared with the thread that builds tips, so it is reached through atomic_ref; the lookup tables
 * are built on first use and then stay unchanged.
 */
#include "paintcore/PaintCore_CoverMethod.h"

#include <array>
#include <atomic>
#include <cmath>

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

const int32_t* GrainyHardTable()
{
    // The entries are 32 bits wide because the vector coverage routine gathers them straight into
    // 32-bit lanes. InitOpacityTables has to come first, as the loop reads Times35Table.
    static const std::array<int32_t, 256> table = [] {
        InitOpacityTables();
        std::array<int32_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[static_cast<size_t>(v)] = Times35Table[ContrastRamp[v]];
        return t;
    }();
    return table.data();
}

int32_t CoverageRules::GrainyHardThreshold(uint8_t g)
{
    // Every dab asks: the thresholds of all grains are made once.
    static const std::array<int32_t, 256> thresholds = [] {
        std::array<int32_t, 256> t{};
        // The threshold climbs with the grain: grain 0 gives 80 - 2 * 99 = -118, grain 128 gives
        // 80 - 2 * 49 = -18 and grain 255 gives 80. A negative threshold raises the paper value
        // instead of lowering it.
        for (int grain = 0; grain < 256; ++grain) {
            const long double half = std::nearbyint(0.99L * (255 - grain) / 2.55L);
            t[static_cast<size_t>(grain)] = 80 - 2 * static_cast<int32_t>(half);
        }
        return t;
    }();
    return thresholds[g];
}

TCVPaintCoreCoverMethod::TCVPaintCoreCoverMethod(TCVPaintCoreLink* core) : TCVPaintCoreGenericMethod(core)
{
    Routines = MakeCoverageRoutines<TCVPaintCoreCoverMethod>();
    // The plain rows are the generic routine, which is the plain rule with this colour.
    Routines[0] = Routines[1] = &TCVPaintCoreGenericMethod::GenericDabRoutine;
}

void TCVPaintCoreCoverMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Deckend"));
    Key = QStringLiteral("Cover");
}

// Key must be set before this runs, since it ends each submethod key, as in "Grainy Soft Cover".
// Row i of CoverageSubmethods and Routines[i] belong together, so the rows are added in table
// order.
void TCVPaintCoreCoverMethod::RegisterSubmethods()
{
    TCVPaintCoreGenericMethod::RegisterSubmethods();
    for (int32_t i = 0; i < SubmethodCount; ++i)
        AddSubmethod(TranslateText(QString::fromUtf8(CoverageSubmethods[i].Caption)),
                     QString::fromLatin1(CoverageSubmethods[i].KeyPrefix) + QLatin1Char(' ') + Key, 0);
    // Row 0 is set up directly because SelectSubmethod returns early when asked for the index
    // already in Submethod.
    DabRoutine = Routines[0];
    std::atomic_ref<uint8_t>(Soft).store(0, std::memory_order_relaxed);
}

void TCVPaintCoreCoverMethod::SelectSubmethod(int32_t index)
{
    if (index == Submethod)
        return;
    Submethod = index;
    // An index outside the rows is remembered in Submethod, while Soft and DabRoutine keep the
    // values of the last valid row.
    if (index < 0 || index >= SubmethodCount)
        return;
    // The tip generator's thread reads Soft while it post-processes a tip.
    std::atomic_ref<uint8_t>(Soft).store(CoverageSubmethods[index].Soft, std::memory_order_relaxed);
    DabRoutine = Routines[static_cast<size_t>(index)];
}

uint32_t TCVPaintCoreCoverMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    // Rows 0 and 1 follow the plain rule. They lose bit 3, so 0x0F becomes 0x07; the other rows
    // pass the category's bits on.
    if (Submethod == 0 || Submethod == 1)
        return categoryCapabilities & ~(1u << 3);
    return categoryCapabilities;
}

void TCVPaintCoreCoverMethod::PostProcessTip(const TCVBrushSettings&, TCVBrushTip& tip, uint8_t&)
{
    // Soft is read once, so one tip is treated the same way throughout. The "Grainy Edge Flat" row
    // has Soft 1 despite its key and keeps its graded tip.
    if (std::atomic_ref<uint8_t>(Soft).load(std::memory_order_relaxed) != 0 || !tip.HasPixels())
        return;
    for (uint8_t& value : tip.Pixels)
        if (value != 0)
            value = 255;
}

template <TCVCoverageRule Rule>
void TCVPaintCoreCoverMethod::CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                          TCVDabArea& area)
{
    if (PaintColor == nullptr)
        return;
    const TCVBlendPixelProc paint = area.BytesPerPixel == 4 ? CurPaintColor32 : CurPaintColor24;
    const uint8_t* opacity = area.OpacityRow;
    const uint8_t working = category.WorkingSettings->Opacity;
    const uint8_t* color = PaintColor;
    if (area.BytesPerPixel == 4 ? SpansPaintColor32() : SpansPaintColor24()) {
        const int32_t width = area.Right - area.Left;
        const bool keep = SpansKeepAlpha();
        const bool four = area.BytesPerPixel == 4;
        // The weights are fetched before the walk starts, because the row callback may run on
        // several threads and must find them ready to read.
        const TCVWeightTable& weightTable = CoverageWeightTable<Rule>(*this, opacity, working);
        CoverageRowWalk<Rule>(*this, mask, category, area, true, &weightTable,
                              [&](uint8_t* pixels, int32_t* weights, int32_t) {
            if (four)
                PaintColorSpan32(color, pixels, weights, width, keep);
            else
                PaintColorSpan24(color, pixels, weights, width);
        });
        return;
    }
    // The pixel walk stays on the calling thread. Grainy edge yields coverage 0 or 255 and skips
    // 0, so the working opacity itself is the weight.
    CoverageWalk<Rule>(*this, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t) {
        paint(color, pixel, Rule == crGrainyEdge ? working : opacity[c]);
    });
}
