/*
 * Runs one of eight pixel effects under the brush, picked from a table that pairs each submethod
 * with its dab routine and kernel. SelectSubmethod copies the entry into DabRoutine and Kernel, so
 * it must run before the dab it is meant for. Darken, lighten, difference and contrast share
 * StartPixelEffect, which computes a colour from the stroke-start pixel and paints it at the
 * coverage's opacity. Sharpen and blur share Convolve, also over stroke-start pixels. Reduce
 * saturation and add grain work on the current pixels instead.
 */
#include "paintcore/PaintCore_OtherMethod.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore_LowLevel.h"

// Grain up to 110 becomes 0 and leaves bare spots, while 255 becomes 145, so grain never passes
// the full coverage on.
const std::array<uint8_t, 256> GrainShift = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max(0, i - 110));
    return table;
}();

namespace {

using R = TCVPaintCoreGenericMethod::TDabRoutine;
using M = TCVPaintCoreOtherMethod;

// Kernel is read by ConvolveDabRoutine alone; the other effects carry KernelNone so that no
// earlier kernel lingers after a change.
struct TEffectSubmethod {
    const char* Caption;
    const char* Key;
    R Routine;
    const M::TKernel* Kernel;
};

// The position in this table is the submethod index used by SelectSubmethod, so the order here
// must match the order of registration.
const TEffectSubmethod kSubmethods[8] = {
    {"Abdunkeln", "Darken Other", static_cast<R>(&M::DarkenDabRoutine), &M::KernelNone},
    {"Aufhellen", "Lighten Other", static_cast<R>(&M::LightenDabRoutine), &M::KernelNone},
    {"Scharfzeichnen", "Sharpen Other", static_cast<R>(&M::ConvolveDabRoutine), &M::KernelSharpen},
    {"Weichzeichnen", "Blur Other", static_cast<R>(&M::ConvolveDabRoutine), &M::KernelBlur},
    {"Struktur hinzufügen", "Add Grain Other", static_cast<R>(&M::AddGrainDabRoutine), &M::KernelNone},
    {"Differenz", "Difference Other", static_cast<R>(&M::DifferenceDabRoutine), &M::KernelNone},
    {"Sättigung verringern", "Reduce Saturation Other", static_cast<R>(&M::ReduceSaturationDabRoutine),
     &M::KernelNone},
    {"Kontrast anheben", "Add Contrast Other", static_cast<R>(&M::AddContrastDabRoutine), &M::KernelNone},
};

// The stroke-start pixels of the area, zero where the layer had no tile.
std::vector<uint8_t> StrokeStart(const TCVPaintCoreGenericMethod& method, const TCVDabArea& area)
{
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(area.Right - area.Left) * area.BytesPerPixel;
    // Negative extents count as 0, since a cast to size_t would turn them into a huge allocation.
    // Rows are packed without padding, which lets callers find a pixel as index times bytes per
    // pixel.
    std::vector<uint8_t> start(static_cast<size_t>(std::max<std::ptrdiff_t>(stride, 0)) *
                                   static_cast<size_t>(std::max(area.Bottom - area.Top, 0)),
                               0);
    if (!start.empty())
        method.ReadOriginalRect(area.Left, area.Top, area.Right - 1, area.Bottom - 1, start.data(), stride);
    return start;
}

bool Usable(const TCVDabArea& area)
{
    return area.Right > area.Left && area.Bottom > area.Top && (area.BytesPerPixel == 3 || area.BytesPerPixel == 4);
}

// Paints the colour effect(s) of each touched pixel's stroke-start pixel s
// at OpacityRow[coverage]; on 4 bytes a pixel, only where s has alpha
// unless keepAlpha, which paints everywhere and then gives the pixel s's
// alpha.
template <typename Effect>
void StartPixelEffect(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
                      TCVPaintCoreGenericCategory& category, TCVDabArea& area, bool keepAlpha, Effect&& effect)
{
    if (!Usable(area))
        return;
    const std::vector<uint8_t> start = StrokeStart(method, area);
    const uint8_t* opacity = area.OpacityRow;
    const int32_t bpp = area.BytesPerPixel;
    const TCVBlendPixelProc paint = bpp == 4 ? CurPaintColor32 : CurPaintColor24;
    CoverageWalk<crPlain>(method, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t index) {
        const uint8_t* s = start.data() + index * static_cast<size_t>(bpp);
        // A pixel that was transparent when the stroke began has no meaningful colour to derive an
        // effect from.
        if (bpp == 4 && !keepAlpha && s[3] == 0)
            return;
        uint8_t x[3];
        effect(s, x);
        // The target x comes from the stroke start while the blend lands on the current pixel, so
        // repeated dabs move toward the same x and do not apply the effect twice.
        paint(x, pixel, opacity[c]);
        // Painting may have raised the alpha, so the stroke-start value is put back; a transparent
        // pixel stays transparent.
        if (bpp == 4 && keepAlpha)
            pixel[3] = s[3];
    });
}

// Each channel of the stroke-start pixel through the curve; the pixel keeps
// the stroke-start alpha.
void CurveEffect(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
                 TCVPaintCoreGenericCategory& category, TCVDabArea& area, const uint8_t* curve)
{
    StartPixelEffect(method, mask, category, area, true, [curve](const uint8_t* s, uint8_t* x) {
        x[0] = curve[s[0]];
        x[1] = curve[s[1]];
        x[2] = curve[s[2]];
    });
}

}  // namespace

void TCVPaintCoreOtherMethod::RegisterCaption()
{
    Caption = TranslateText(QStringLiteral("Sonstige"));
    Key = QStringLiteral("Other");
}

void TCVPaintCoreOtherMethod::RegisterSubmethods()
{
    TCVPaintCoreGenericMethod::RegisterSubmethods();
    // The captions contain umlauts and are read as UTF-8; the keys are plain ASCII, for which
    // Latin-1 is enough.
    for (const TEffectSubmethod& entry : kSubmethods)
        AddSubmethod(TranslateText(QString::fromUtf8(entry.Caption)), QString::fromLatin1(entry.Key), 0);
    // Set directly, because SelectSubmethod(0) returns early when Submethod is already 0 and would
    // leave the routine unset.
    DabRoutine = kSubmethods[0].Routine;
    Kernel = KernelNone;
}

void TCVPaintCoreOtherMethod::SelectSubmethod(int32_t index)
{
    if (index == Submethod)
        return;
    Submethod = index;
    // Any other index is recorded in Submethod, but the routine and kernel of the last valid
    // effect stay in force.
    if (index < 0 || index > 7)
        return;
    DabRoutine = kSubmethods[index].Routine;
    Kernel = *kSubmethods[index].Kernel;
}

uint32_t TCVPaintCoreOtherMethod::GetCapabilities(uint32_t categoryCapabilities)
{
    // Masks out bits 3, 4, 5 and 21 and passes the rest through, so the method can only remove
    // capabilities: 0xFF becomes 0xC7.
    return categoryCapabilities & ~((1u << 3) | (1u << 4) | (1u << 5) | (1u << 21));
}

void TCVPaintCoreOtherMethod::DarkenDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                               TCVDabArea& area)
{
    // The opacity picks the curve: at 0 the exponent is 1 and colours stay as they are, at 255 it
    // is about 1.333 and a channel of 128 falls to about 102.
    CurveEffect(*this, mask, category, area, GetDarkenRow(category.WorkingSettings->Opacity));
}

void TCVPaintCoreOtherMethod::LightenDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                TCVDabArea& area)
{
    // At opacity 255 the exponent is 0.5, which lifts a channel of 64 to about 128.
    CurveEffect(*this, mask, category, area, GetLightenRow(category.WorkingSettings->Opacity));
}

void TCVPaintCoreOtherMethod::DifferenceDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                   TCVDabArea& area)
{
    if (PaintColor == nullptr)
        return;
    const uint8_t* P = PaintColor;
    // The channels are subtracted as int, so a negative difference survives until abs: 50 against
    // 200 gives 150. Black paint leaves the stroke-start colour unchanged.
    StartPixelEffect(*this, mask, category, area, false, [P](const uint8_t* s, uint8_t* x) {
        for (int k = 0; k < 3; ++k)
            x[k] = static_cast<uint8_t>(std::abs(s[k] - P[k]));
    });
}

void TCVPaintCoreOtherMethod::AddContrastDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                    TCVDabArea& area)
{
    StartPixelEffect(*this, mask, category, area, false, [](const uint8_t* s, uint8_t* x) {
        x[0] = ContrastRamp[s[0]];
        x[1] = ContrastRamp[s[1]];
        x[2] = ContrastRamp[s[2]];
    });
}

void TCVPaintCoreOtherMethod::ReduceSaturationDabRoutine(const TCVTipBuffer& mask,
                                                         TCVPaintCoreGenericCategory& category, TCVDabArea& area)
{
    if (!Usable(area))
        return;
    const uint8_t* opacity = area.OpacityRow;
    const bool four = area.BytesPerPixel == 4;
    const TCVBlendPixelProc paint = four ? CurPaintColor32 : CurPaintColor24;
    CoverageWalk<crPlain>(*this, mask, category, area, [&](uint8_t* q, uint8_t c, size_t) {
        if (four && q[3] == 0)
            return;
        // The grey weights add up to 256, so a pixel that is already grey maps to itself. This is
        // why the current pixel can serve as the source without a stroke-start copy.
        const uint8_t g = ReducedSaturationGrey(q);
        const uint8_t x[3] = {g, g, g};
        paint(x, q, opacity[c]);
    });
}

void TCVPaintCoreOtherMethod::AddGrainDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                 TCVDabArea& area)
{
    if (!Usable(area) || mask.Pixels == nullptr)
        return;
    static const uint8_t black[3] = {0, 0, 0};
    const TCVBlendPixelProc paint = area.BytesPerPixel == 4 ? CurPaintColor32 : CurPaintColor24;
    // The grained coverage is written back only into a mask that holds its own pixels; with empty
    // Storage they belong elsewhere and must stay unchanged.
    uint8_t* writable = mask.Storage.empty() ? nullptr : const_cast<uint8_t*>(mask.Pixels);
    const int32_t width = area.Right - area.Left;
    std::vector<uint8_t> grain(static_cast<size_t>(width));
    const uint8_t* selection = SelectionActive ? area.Selection : nullptr;
    const uint8_t* opacity = area.OpacityRow;
    const int32_t bpp = area.BytesPerPixel;
    uint8_t* pixel = area.Pixels;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        // The area may be a clipped part of the tip, so the row starts at MaskY and MaskX within
        // the mask, whose rows are mask.Width long.
        const std::ptrdiff_t maskRow =
            static_cast<std::ptrdiff_t>(area.MaskY + y - area.Top) * mask.Width + area.MaskX;
        const uint8_t* m = mask.Pixels + maskRow;
        uint8_t* out = writable != nullptr ? writable + maskRow : nullptr;
        // The grain is looked up at the area's position plus the layer's offset, not at a position
        // within the dab, so it does not travel with the brush.
        PaintCoreGrainRow(area.Left + category.LayerRect.Left, y + category.LayerRect.Top, width, grain.data());
        // The pixel pointer advances in the loop header so that skipped pixels still move it on.
        for (int32_t i = 0; i < width; ++i, pixel += bpp) {
            uint8_t a;
            if (!TouchDabPixel(selection, m[i], a))
                continue;
            // Coverage 200 with grain 180 gives 200 * 70 / 255, about 55. The mask value m[i] has
            // been read by now, so out[i] may overwrite the same byte.
            const uint8_t c = Div255Table[a * GrainShift[grain[i]]];
            if (out != nullptr)
                out[i] = c;
            paint(black, pixel, opacity[c]);
        }
    }
    EndBlend();
}

namespace {

// The kernel over the stroke-start pixels, the alpha convolved too on 4
// bytes a pixel (Bpp).
template <int Bpp>
void Convolve(const TCVPaintCoreGenericMethod& method, const TCVTipBuffer& mask,
              TCVPaintCoreGenericCategory& category, TCVDabArea& area, const TCVPaintCoreOtherMethod::TKernel& kernel)
{
    const std::vector<uint8_t> start = StrokeStart(method, area);
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    // A zero divisor counts as 1, which avoids a division by zero.
    const int32_t divisor = kernel[9] != 0 ? kernel[9] : 1;
    // Division truncating toward zero; a power-of-two divisor (every kernel
    // here) by a shift with the negative sums biased up.
    int32_t shift = -1;
    if (divisor > 0 && (divisor & (divisor - 1)) == 0)
        shift = std::countr_zero(static_cast<uint32_t>(divisor));
    const auto divide = [divisor, shift](int32_t sum) {
        // For a sum of -9 and divisor 8 the bias gives (-9 + 7) >> 3 = -1, as division does; a
        // bare shift would give -2. The clamp then turns negative results into 0 and caps
        // overshoot from sharpening at 255.
        const int32_t v = shift < 0 ? sum / divisor : (sum + (sum < 0 ? divisor - 1 : 0)) >> shift;
        return static_cast<uint8_t>(std::clamp(v, 0, 255));
    };
    const uint8_t* opacity = area.OpacityRow;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * Bpp;
    int32_t weights[9];
    std::copy(kernel.begin(), kernel.begin() + 9, weights);
    CoverageWalk<crPlain>(method, mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t, int32_t x, int32_t y) {
        // The neighbours, clamped into the area.
        const uint8_t* rows[3] = {start.data() + std::max(y - 1, 0) * stride, start.data() + y * stride,
                                  start.data() + std::min(y + 1, height - 1) * stride};
        // Byte offsets within a row. In the first column they are 0, 0 and Bpp, so the edge pixel
        // stands in for its missing neighbour and nothing outside the buffer is read.
        const std::ptrdiff_t columns[3] = {std::max(x - 1, 0) * Bpp, static_cast<std::ptrdiff_t>(x) * Bpp,
                                           std::min(x + 1, width - 1) * Bpp};
        // Separate accumulators: a summed array would go through memory.
        int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const uint8_t* s = rows[r] + columns[col];
                const int32_t weight = weights[r * 3 + col];
                // The sharpen and blur weights each add up to their divisor, so flat colour is
                // preserved: sharpening an even 100 gives (1600 - 800) / 8 = 100.
                s0 += weight * s[0];
                s1 += weight * s[1];
                s2 += weight * s[2];
                if constexpr (Bpp == 4)
                    s3 += weight * s[3];
            }
        // On 3 bytes a pixel s3 stays 0 and v[3] is not used; on 4 bytes it is the convolved
        // alpha, which decides between compositing and clearing.
        uint8_t v[4] = {divide(s0), divide(s1), divide(s2), divide(s3)};
        if constexpr (Bpp == 3)
            CurPaintColor24(v, pixel, opacity[c]);
        else if (v[3] != 0)
            CurCompositePixel32(v, pixel, opacity[c]);
        else
            std::memset(pixel, 0, 4);
    });
}

}  // namespace

void TCVPaintCoreOtherMethod::ConvolveDabRoutine(const TCVTipBuffer& mask, TCVPaintCoreGenericCategory& category,
                                                 TCVDabArea& area)
{
    if (!Usable(area))
        return;
    // Usable has admitted only 3 or 4 bytes, so the other branch is always 4. The size is a
    // template argument to keep the test out of the pixel loop.
    if (area.BytesPerPixel == 3)
        Convolve<3>(*this, mask, category, area, Kernel);
    else
        Convolve<4>(*this, mask, category, area, Kernel);
}
