#pragma once
// The cover method: opaque painting of the paint colour, with the five
// coverage rules (plain, grainy flat, grainy soft, grainy edge, grainy hard)
// that decide per pixel how much of a dab lands, from the dab mask, the
// selection and the paper grain. The mild-cover, build-up, eraser, smear and
// clone methods use the same rules.

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/FGE_CompositeBlendHelper.h"
#include "paintcore/PaintCore_DabSpans.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_PresetLink.h"

// The grainy-hard contrast curve: 0 up to 35, 255 from 220.
extern const uint8_t ContrastRamp[256];
// Times35Table[ContrastRamp[v]] for every v: the last two steps of the
// grainy hard rule in one table (made on first use).
const int32_t* GrainyHardTable();

// The coverage rules of one pixel, for the working grain g, the paper grain
// p and the mask value a; t is the divide-by-255 table. The result is the
// pixel's coverage and the mask byte the relief step sees; 0 leaves the
// pixel alone.
namespace CoverageRules {
// 255 blended toward the paper value by g; a is not used.
inline uint8_t GrainyFlat(uint8_t g, uint8_t p) { return Div255Table[g * p + (255 - g) * 255]; }
// The paper value scaled by g, times a.
inline uint8_t GrainySoft(uint8_t g, uint8_t p, uint8_t a) { return Div255Table[Div255Table[g * p] * a]; }
// 255 where t[t[(255 - g) p] a] reaches 20, else 0.
inline uint8_t GrainyEdge(uint8_t g, uint8_t p, uint8_t a)
{
    return Div255Table[Div255Table[(255 - g) * p] * a] < 20 ? 0 : 255;
}
// The per-dab threshold: 80 - 2 round(0.99 (255 - g) / 2.55).
int32_t GrainyHardThreshold(uint8_t g);
inline uint8_t GrainyHard(int32_t threshold, uint8_t p, uint8_t a)
{
    int32_t h = p - threshold;
    h = h < 0 ? 0 : (h > 255 ? 255 : h);
    return Times35Table[ContrastRamp[Div255Table[a * h]]];
}
}  // namespace CoverageRules

enum TCVCoverageRule : uint8_t { crPlain, crGrainyFlat, crGrainySoft, crGrainyEdge, crGrainyHard };

// The submethod rows shared by the methods built on the coverage rules; a
// method's submethod key is the row's key prefix, a space and the method's key.
struct TCVCoverageSubmethod {
    const char* Caption;
    const char* KeyPrefix;
    uint8_t Soft;
    TCVCoverageRule Rule;
};
inline constexpr TCVCoverageSubmethod CoverageSubmethods[6] = {
    {"Flach", "Flat", 0, crPlain},
    {"Weich", "Soft", 1, crPlain},
    {"Struktur Flach", "Grainy Flat", 0, crGrainyFlat},
    {"Struktur Weich", "Grainy Soft", 1, crGrainySoft},
    {"Struktur Scharf", "Grainy Edge Flat", 1, crGrainyEdge},
    {"Struktur Hart", "Grainy Hard", 1, crGrainyHard},
};

// The walk every dab routine built on the coverage rules shares: rows Top ..
// Bottom - 1, columns Left .. Right - 1, the mask from (MaskX, MaskY), the
// selection byte by byte (with the method's selection active), the paper
// grain of each row at the pixels' document positions. Every touched pixel
// gets its coverage c by the rule; the grainy rules write it into the mask
// byte (when the mask is the dab's own). Each row is then handed to
// applyRow(pixels, coverage, row) with the row's first pixel, its offset in
// the area and a coverage per pixel: c for a pixel to paint, a coverage of 0
// too (painted at OpacityRow[0]), or kSpanSkip for a pixel left alone (not
// touched, or of coverage 0 under the grainy edge and grainy hard rules).
// With weights (not null) the row holds weights->Of[c] instead of c. The
// row may be changed.
// inBands: the rows of a plain-rule dab may go to the engine's workers in
// bands (applyRow then runs on several threads at once, each on its own rows).
// Layers of other than 3 or 4 bytes a pixel are left alone.
template <TCVCoverageRule Rule, typename ApplyRow>
void CoverageRowWalk(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
                     const TCVPaintCoreGenericCategory& category, TCVDabArea& area, bool inBands,
                     const TCVWeightTable* weights, ApplyRow&& applyRow)
{
    if (area.Right <= area.Left || area.Bottom <= area.Top || mask.Pixels == nullptr)
        return;
    if (area.BytesPerPixel != 3 && area.BytesPerPixel != 4)
        return;
    constexpr bool WithGrain = Rule != crPlain;
    // Only a mask the dab owns is written back; the tip itself stays as built.
    uint8_t* writable = WithGrain && !mask.Storage.empty() ? const_cast<uint8_t*>(mask.Pixels) : nullptr;
    const int32_t width = area.Right - area.Left;
    const uint8_t g = category.WorkingSettings != nullptr ? category.WorkingSettings->Grain : 0;
    const int32_t threshold = Rule == crGrainyHard ? CoverageRules::GrainyHardThreshold(g) : 0;
    const uint8_t* selected = method.SelectionActive ? area.Selection : nullptr;
    const TCVCoverageRowRule rowRule{Rule, g, threshold, Rule == crGrainyHard ? GrainyHardTable() : nullptr};
    const int32_t bpp = area.BytesPerPixel;
    const auto rows = [&](int32_t first, int32_t last) {
        TCVSpanRow<int32_t> coverage(static_cast<size_t>(width));
        TCVSpanRow<uint8_t> grain(WithGrain ? static_cast<size_t>(width) : 0);
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(first) * width;
        const uint8_t* selection = selected != nullptr ? selected + offset : nullptr;
        uint8_t* pixels = area.Pixels + offset * bpp;
        for (int32_t y = first; y < last; ++y, pixels += static_cast<std::ptrdiff_t>(width) * bpp) {
            const std::ptrdiff_t maskRow =
                static_cast<std::ptrdiff_t>(area.MaskY + y) * mask.Width + area.MaskX;
            const uint8_t* m = mask.Pixels + maskRow;
            uint8_t* out = writable != nullptr ? writable + maskRow : nullptr;
            if constexpr (WithGrain)
                PaintCoreGrainRow(area.Left + category.LayerRect.Left, area.Top + y + category.LayerRect.Top, width,
                                  grain.data());
            if (Rule == crPlain && selection == nullptr) {
                // The mask byte is the coverage.
                int32_t* c = coverage.data();
                if (weights != nullptr) {
                    MaskWeightsRow(m, *weights, c, width);
                } else {
                    for (int32_t i = 0; i < width; ++i)
                        c[i] = m[i] != 0 ? int32_t(m[i]) : kSpanSkip;
                }
                applyRow(pixels, c, y);
                continue;
            }
            CoverageRow(rowRule, m, selection, WithGrain ? grain.data() : nullptr, out, coverage.data(), width);
            if (selection != nullptr)
                selection += width;
            if (weights != nullptr)
                CoverageWeightsRow(coverage.data(), *weights, width);
            applyRow(pixels, coverage.data(), y);
        }
    };
    // The grain rows are read on this thread only.
    if (inBands && !WithGrain && DabWantsBands(width, area.Bottom - area.Top))
        RunDabBands(width, area.Bottom - area.Top, rows);
    else
        rows(0, area.Bottom - area.Top);
    EndBlend();
}

// The same walk pixel by pixel: each pixel to paint is handed to
// apply(pixel, c, index), index counting the area's pixels row by row, or
// apply(pixel, c, index, column, row) with the pixel's offsets in the area.
template <TCVCoverageRule Rule, typename Apply>
void CoverageWalk(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
                  const TCVPaintCoreGenericCategory& category, TCVDabArea& area, Apply&& apply)
{
    const int32_t width = area.Right - area.Left;
    const int32_t bpp = area.BytesPerPixel;
    CoverageRowWalk<Rule>(method, mask, category, area, false, nullptr,
                          [&](uint8_t* pixels, const int32_t* coverage, int32_t y) {
        size_t index = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t i = 0; i < width; ++i, pixels += bpp, ++index) {
            if (coverage[i] == kSpanSkip)
                continue;
            const auto c = static_cast<uint8_t>(coverage[i]);
            if constexpr (std::is_invocable_v<Apply, uint8_t*, uint8_t, size_t, int32_t, int32_t>)
                apply(pixels, c, index, i, y);
            else
                apply(pixels, c, index);
        }
    });
}

// The weight each coverage is painted with: opacity[c], or edgeWeight for
// every coverage under the grainy edge rule.
template <TCVCoverageRule Rule>
inline const TCVWeightTable& CoverageWeightTable(TCVPaintCoreGenericMethod& method, const uint8_t* opacity,
                                                 uint8_t edgeWeight)
{
    return method.CachedWeights(opacity, Rule == crGrainyEdge ? edgeWeight : -1);
}

// The cover method; the methods that share its submethod rows derive from it
// and put their own dab routines into Routines.
class TCVPaintCoreCoverMethod : public TCVPaintCoreGenericMethod {
public:
    explicit TCVPaintCoreCoverMethod(TCVPaintCoreLink* core);

    void RegisterCaption() override;
    void RegisterSubmethods() override;
    void SelectSubmethod(int32_t index) override;
    uint32_t GetCapabilities(uint32_t categoryCapabilities) override;
    // A flat submethod's tip becomes binary: every non-zero byte 255.
    void PostProcessTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;

    // The paint colour at OpacityRow[coverage]; grainy edge at the working opacity.
    template <TCVCoverageRule Rule>
    void CoverageDab(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category, TCVDabArea& area);

protected:
    // The dab routine of each submethod row; SubmethodCount rows are used.
    std::array<TDabRoutine, 6> Routines{};
    int32_t SubmethodCount = 6;
};

// The routine table of class T from its member template CoverageDab<Rule>,
// one entry for each row of CoverageSubmethods.
template <typename T>
std::array<TCVPaintCoreGenericMethod::TDabRoutine, 6> MakeCoverageRoutines()
{
    using R = TCVPaintCoreGenericMethod::TDabRoutine;
    return {static_cast<R>(&T::template CoverageDab<crPlain>),
            static_cast<R>(&T::template CoverageDab<crPlain>),
            static_cast<R>(&T::template CoverageDab<crGrainyFlat>),
            static_cast<R>(&T::template CoverageDab<crGrainySoft>),
            static_cast<R>(&T::template CoverageDab<crGrainyEdge>),
            static_cast<R>(&T::template CoverageDab<crGrainyHard>)};
}
