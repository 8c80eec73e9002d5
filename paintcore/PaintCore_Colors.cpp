/*
 * Works out the colour and opacity of each dab. BeginStroke takes the foreground, prepares the
 * stroke's counters, builds the table of colour variations and samples the layer under the press.
 * ComputeDabColor then picks a base colour and applies resaturation, bleed and dryout in that
 * order. The remaining well, the paint load and the previous bleed colour carry over from dab to
 * dab, so dabs must be computed once each and in stroke order.
 */
#include "paintcore/PaintCore_Colors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/CVLayers.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/ColorConversionLib.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_Settings.h"

namespace {

constexpr int32_t kGradientEntries = 255;

// Raises the fraction to the exponent through exp and log and rounds to a byte. The fraction must
// be above 0, as log(0) is not finite; callers set their zero entries themselves.
uint8_t PowerByte(long double fraction, long double exponent)
{
    return static_cast<uint8_t>(std::floor(std::exp(std::log(fraction) * exponent) * 255.0L + 0.5L));
}

void SetTriple(uint8_t* target, const TRGBTriple& c)
{
    target[0] = c.Blue;
    target[1] = c.Green;
    target[2] = c.Red;
}

// Entries 0..m run from start to centre (k / m), entries m..n - 1 from the
// centre to end (k / (n - m - 1)), m = Round(n / 2); a zero divisor counts
// as the segment's first value. store(entry, three values) writes an entry.
template <typename Store>
void FillLinear(int32_t n, const long double (&start)[3], const long double (&centre)[3], const long double (&end)[3],
                Store&& store)
{
    const int32_t m = static_cast<int32_t>(std::nearbyint(n / 2.0L));
    const auto segment = [&](int32_t first, int32_t steps, int32_t count, const long double (&a)[3],
                             const long double (&b)[3]) {
        for (int32_t k = 0; k < count; ++k) {
            const long double t = steps > 0 ? static_cast<long double>(k) / steps : 0.0L;
            const long double v[3] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
            store(first + k, v);
        }
    };
    // Both segments write entry m, each time with the centre value. For n = 5, m is 2: entries 0,
    // 1, 2 lie at 0, 0.5 and 1 of the first segment, entries 2, 3, 4 at the same fractions of the
    // second.
    segment(0, m, std::min(m + 1, n), start, centre);
    segment(m, n - m - 1, n - m, centre, end);
}

}  // namespace

// Averages by plain truncating division over the counted pixels. Fully transparent 4-byte pixels
// do not count, so alphas 200 and 0 average to 200, not 100. When nothing counts, all four bytes
// are 0, and callers read alpha 0 as no colour found.
void AverageLayerPixels(const uint8_t* pixels, int64_t count, int32_t bytesPerPixel, uint8_t* average)
{
    uint64_t sum[4] = {0, 0, 0, 0};
    int64_t counted = 0;
    for (int64_t i = 0; i < count; ++i, pixels += bytesPerPixel) {
        switch (bytesPerPixel) {
        case 1:
            sum[0] += pixels[0];
            sum[1] += pixels[0];
            sum[2] += pixels[0];
            sum[3] += 255;
            break;
        case 3:
            sum[0] += pixels[0];
            sum[1] += pixels[1];
            sum[2] += pixels[2];
            sum[3] += 255;
            break;
        case 4:
            // Jumps to the loop's step, so the pointer still advances but the pixel is not
            // counted.
            if (pixels[3] == 0)
                continue;
            sum[0] += pixels[0];
            sum[1] += pixels[1];
            sum[2] += pixels[2];
            sum[3] += pixels[3];
            break;
        default:
            continue;
        }
        ++counted;
    }
    for (int c = 0; c < 4; ++c)
        average[c] = counted > 0 ? static_cast<uint8_t>(sum[c] / static_cast<uint64_t>(counted)) : 0;
}

TCVPaintCoreColorManager::TCVPaintCoreColorManager(TCVPaintCoreLink* core) : Core(core) { BuildGamma(1.5); }

// The ends are fixed by hand because PowerByte cannot take 0. An exponent above 1 lowers the
// values between: with 1.5, entry 128 becomes 91.
void TCVPaintCoreColorManager::BuildGamma(double exponent)
{
    Gamma[0] = 0;
    Gamma[255] = 255;
    for (int i = 1; i < 255; ++i)
        Gamma[i] = PowerByte(i / 255.0L, exponent);
}

bool TCVPaintCoreColorManager::HasColorVariation() const
{
    const TCVBrushSettings* s = Settings != nullptr ? Settings : Core->GetWorkingSettings();
    if (s == nullptr)
        return false;
    switch (s->ColorVariation) {
    case 0:
    case 1: return s->ColorRange1 != 0 || s->ColorRange2 != 0 || s->ColorRange3 != 0;
    case 2: {
        const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
        return sources != nullptr && sources->ColorSetCount() > 0;
    }
    // Says yes without trying the gradient; if rendering fails, BuildVariationTable empties the
    // table and dabs fall back to the foreground.
    case 3: return true;
    default: return false;
    }
}

// Averages a square reaching a quarter of the size to each side of the point: size 40 at x = 100,
// well inside the layer, reads columns 90 to 109. A point outside the layer is moved to the
// nearest edge first. Every early return leaves the sample all 0.
void TCVPaintCoreColorManager::SampleLayer(const TCVPaintCorePoint& point, int32_t size, uint8_t* sample) const
{
    std::memset(sample, 0, 4);
    TCVLayer* layer = Core->GetLayer();
    if (layer == nullptr || layer->Bitmap()->IsEmpty())
        return;
    TFGEBitmap* bitmap = layer->Bitmap();
    const TFGERect layerRect = Core->GetLayerRect();
    const int32_t lastX = bitmap->Width() - 1, lastY = bitmap->Height() - 1;
    const int32_t x = std::clamp(FixedToInt(point.X) - layerRect.Left, 0, lastX);
    const int32_t y = std::clamp(FixedToInt(point.Y) - layerRect.Top, 0, lastY);
    const int32_t r = std::max(1, size >> 2);
    const int32_t left = std::max(x - r, 0), top = std::max(y - r, 0);
    const int32_t right = std::min(x + r, lastX), bottom = std::min(y + r, lastY);
    if (right <= left || bottom <= top)
        return;
    const int32_t bpp = bitmap->TileManager()->BytesPerPixel;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(right - left) * bpp;
    std::vector<uint8_t> block(static_cast<size_t>(stride) * (bottom - top));
    // The reader takes inclusive corners, while right and bottom are exclusive here.
    TileManagerReadRect(bitmap->TileManager(), left, top, right - 1, bottom - 1, block.data(), stride);
    AverageLayerPixels(block.data(), static_cast<int64_t>(right - left) * (bottom - top), bpp, sample);
}

void TCVPaintCoreColorManager::BeginStroke(const TCVPaintCorePoint& down)
{
    Settings = Core->GetWorkingSettings();
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    // Set before the settings check and before the variation table, which uses it as the centre
    // colour.
    SetTriple(Foreground, sources != nullptr ? sources->Foreground() : TRGBTriple{0, 0, 0});
    if (Settings == nullptr)
        return;

    // The well runs down by WellStep per dab. Resaturation 40 gives a well of 153 and a step of
    // 20, which lasts 8 dabs. The minimum step of 1 makes it drain at resaturation 0 and 1 too.
    Well = 255 * (100 - Settings->Resaturation) / 100;
    WellStep = std::max(Settings->Resaturation >> 1, 1);
    OpacityDivisor = 255;

    HasPrevious = 0;
    std::memcpy(PreviousColor, Foreground, 3);
    // The ends bypass PowerByte, which cannot take 0. The exponent below 1 strengthens middle
    // values: bleed 50 gives c = 127 and a weight of 157.
    const int32_t c = static_cast<int32_t>(std::nearbyint(Settings->Bleed * 2.54L));
    BleedWeight = c >= 255 ? 255 : c <= 0 ? 0 : PowerByte(c / 255.0L, 0.7L);

    // Written back to the working settings; a 0 would otherwise divide by zero in LoadStep.
    if (Settings->Dryout == 0)
        Settings->Dryout = 1;
    TCVPaintCoreGenericCategory* category = Core->GetCategory();
    DryoutActive = Settings->Dryout < kDryoutNever && category != nullptr &&
                   (category->GetCapabilities() & kCapabilityDryout) != 0;
    if (DryoutActive) {
        Load = 1.0f;
        LoadStep = 1.0f / Settings->Dryout;
    }

    // Cleared first, so a stroke without variation cannot pick colours from the last stroke's
    // table.
    Random.reset();
    VariationTable.clear();
    VariationCount = 0;
    if (HasColorVariation()) {
        BuildVariationTable();
        if (VariationCount > 0)
            Random = std::make_unique<TCVIntRandomGenerator>(0, VariationCount - 1);
    }

    // Taken at the press point before the stroke's dabs are computed; resaturation blends this one
    // sample into the early dabs.
    SampleLayer(down, Settings->Size, StartSample);

    const TRGBTriple paper = Core->GetPaperColor();
    SetTriple(PaperColor, paper);
}

void TCVPaintCoreColorManager::BuildVariationTable()
{
    const TCVBrushSettings& s = *Settings;
    const TCVPaintCoreColorSources* sources = PaintCoreColorSources();
    const auto resize = [&](int32_t n) {
        VariationCount = std::max(n, 0);
        VariationTable.assign(static_cast<size_t>(VariationCount) * 3, 0);
    };
    switch (s.ColorVariation) {
    case 0:
    case 1: {
        const int32_t largest = std::max({s.ColorRange1, s.ColorRange2, s.ColorRange3});
        if (largest == 0)
            return;
        // The widest range sets the table length: 50 gives 256 entries, 100 gives 512.
        resize(static_cast<int32_t>(std::nearbyint(largest * 5.12L)));
        const long double r1 = s.ColorRange1, r2 = s.ColorRange2, r3 = s.ColorRange3;
        if (s.ColorVariation == 0) {
            float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
            if (sources != nullptr)
                sources->ForegroundHSL(hue, saturation, lightness);
            else
                RGBToHSL(TEngineColor{0}, hue, saturation, lightness);
            const long double centre[3] = {hue, saturation, lightness};
            long double start[3], end[3];
            const long double range[3] = {r1, r2, r3}, top[3] = {360.0L, 1.0L, 1.0L};
            for (int i = 0; i < 3; ++i) {
                // Ranges are percentages of the component itself: hue 200 with range 10 runs from
                // 180 to 220. A component of 0 therefore does not vary, and hue stops at 0 and 360
                // instead of wrapping.
                start[i] = std::clamp(centre[i] - range[i] * centre[i] / 100.0L, 0.0L, top[i]);
                end[i] = std::clamp(centre[i] + range[i] * centre[i] / 100.0L, 0.0L, top[i]);
            }
            FillLinear(VariationCount, start, centre, end, [&](int32_t k, const long double (&v)[3]) {
                SetTriple(&VariationTable[static_cast<size_t>(k) * 3],
                          HSLToRGB(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])));
            });
        } else {
            const long double c[3] = {static_cast<long double>(Foreground[0]), static_cast<long double>(Foreground[1]),
                                      static_cast<long double>(Foreground[2])};
            // The first byte follows the third range, the third byte the first.
            const long double range[3] = {r3, r2, r1};
            long double start[3], end[3];
            for (int i = 0; i < 3; ++i) {
                // A byte of 100 with range 20 runs from 80 to 120. A byte of 0 has nothing to take
                // a percentage of, so the range is applied to itself: range 50 reaches 25.
                const long double unit = c[i] != 0 ? c[i] / 100.0L : range[i] / 100.0L;
                start[i] = std::clamp<long double>(std::nearbyint(c[i] - range[i] * unit), 0.0L, 255.0L);
                end[i] = std::clamp<long double>(std::nearbyint(c[i] + range[i] * unit), 0.0L, 255.0L);
            }
            FillLinear(VariationCount, start, c, end, [&](int32_t k, const long double (&v)[3]) {
                for (int i = 0; i < 3; ++i)
                    VariationTable[static_cast<size_t>(k) * 3 + i] =
                        static_cast<uint8_t>(std::clamp<long double>(std::nearbyint(v[i]), 0.0L, 255.0L));
            });
        }
        break;
    }
    case 2:
        if (sources == nullptr)
            return;
        resize(sources->ColorSetCount());
        for (int32_t i = 0; i < VariationCount; ++i)
            SetTriple(&VariationTable[static_cast<size_t>(i) * 3], sources->ColorSetColor(i));
        break;
    case 3: {
        TCVPaintCoreColorSources* gradients = PaintCoreColorSources();
        resize(kGradientEntries);
        if (gradients == nullptr || !gradients->RenderGradient(VariationTable.data(), kGradientEntries,
                                                               SessionEventPlayback()))
            resize(0);
        break;
    }
    default:
        break;
    }
}

void TCVPaintCoreColorManager::GetTableColor(int32_t index, uint8_t* color) const
{
    if (VariationCount <= 0) {
        std::memcpy(color, Foreground, 3);
        return;
    }
    int32_t entry = 0;
    // A single entry would make the divisor 0. Negative indices wrap upwards: with 5 entries, -1
    // becomes 3.
    if (VariationCount > 1) {
        entry = index % (VariationCount - 1);
        if (entry < 0)
            entry += VariationCount - 1;
    }
    std::memcpy(color, &VariationTable[static_cast<size_t>(entry) * 3], 3);
}

void TCVPaintCoreColorManager::ComputeDabColor(const TCVPaintCorePoint& point)
{
    TCVBrushSettings* s = Settings != nullptr ? Settings : Core->GetWorkingSettings();
    if (s == nullptr)
        return;

    TCVPaintCoreClone* clone = Core->GetClone();
    if (s->CloneColor != 0 && clone != nullptr) {
        // The clone routine leaves the colour untouched when it finds no source pixel, so the
        // paper colour is what remains then.
        std::memcpy(DabColor, PaperColor, 3);
        clone->CallColorRoutine(FixedToInt(point.X), FixedToInt(point.Y), DabColor);
    } else if (VariationCount > 0 && Random != nullptr) {
        const int32_t entry = std::clamp(Random->Next(), 0, VariationCount - 1);
        std::memcpy(DabColor, &VariationTable[static_cast<size_t>(entry) * 3], 3);
    } else {
        std::memcpy(DabColor, Foreground, 3);
    }

    // Fades the colour found at the press out of the dabs as the well drains. If that spot had no
    // colour, the dab is made more transparent instead: a well of 153 gives w = 119, and opacity
    // 200 becomes 107.
    if (s->Resaturation < 100 && Well > 0) {
        const uint8_t w = Gamma[std::min(Well, 255)];
        if (StartSample[3] != 0)
            CompositePixel24(StartSample, DabColor, w);
        else
            s->Opacity = static_cast<uint8_t>(
                std::nearbyint((1.0L - static_cast<long double>(w) / OpacityDivisor) * s->Opacity));
        Well -= WellStep;
    }

    if (s->Bleed != 0) {
        uint8_t sample[4];
        SampleLayer(point, s->Size, sample);
        // Later dabs mix the previous sample about half and half with the new one before it goes
        // into the dab, which smooths jumps along the stroke. The first has no predecessor, so it
        // composites its sample directly and leaves its own result as the previous colour.
        if (HasPrevious) {
            uint8_t t[3];
            std::memcpy(t, PreviousColor, 3);
            PaintColor24(sample, t, 128);
            PaintColor24(t, DabColor, BleedWeight);
            // Keeps the raw sample, not the mixture, so the smoothing reaches back one dab only.
            std::memcpy(PreviousColor, sample, 3);
        } else {
            CompositePixel24(sample, DabColor, BleedWeight);
            std::memcpy(PreviousColor, DabColor, 3);
            HasPrevious = 1;
        }
    }

    EndBlend();

    if (DryoutActive) {
        // The load is applied before it drops, so the first dab keeps its full opacity: a dryout
        // of 4 gives factors 1, 0.75, 0.5, 0.25 and then 0. It scales the opacity already in the
        // settings, so it multiplies with the resaturation fade above.
        s->Opacity = static_cast<uint8_t>(std::nearbyint(static_cast<long double>(s->Opacity) * Load));
        Load = std::max(Load - LoadStep, 0.0f);
    }
}
