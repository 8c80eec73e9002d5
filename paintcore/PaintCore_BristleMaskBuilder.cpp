/*
 * Scatters small round dabs over a golden-angle spiral and lets an ordinary brush mask, the base
 * tip, decide where they land and how strong they are. Both generators pass a callback to
 * WalkSpiral and drop points where the base is 0. The captured tip adds its dabs into one 8-bit
 * image and takes its size variation from a fixed table. The bristle set instead keeps each dab as
 * a separate item with its own mask, whose size comes from the random generator when clumpiness is
 * above 0.
 */
#include "paintcore/PaintCore_BristleMaskBuilder.h"

#include "foundation/CVUtilsLib.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/FastRoutines.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/RandomLib.h"

namespace {

constexpr int kSpiralPoints = 7000;

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Each byte 0..3 from a fixed integer mix of the position: the four values
// about equally frequent, the same table in every run.
std::array<uint16_t, 256 * 256> MakeVariationTable()
{
    std::array<uint16_t, 256 * 256> table{};
    for (uint32_t i = 0; i < table.size(); ++i) {
        uint32_t h = i * 0x9E3779B1u;
        h ^= h >> 15;
        h *= 0x85EBCA77u;
        h ^= h >> 13;
        table[i] = static_cast<uint16_t>((((h >> 20) & 3) << 8) | ((h >> 7) & 3));
    }
    return table;
}

// The golden-angle spiral around (L, L); calls place(x, y) for each point closer than L.
template <class F>
void WalkSpiral(int32_t L, float spread, F&& place)
{
    const float step = 360.0f / ((FastSqrt(5.0f) + 1.0f) / 2.0f);
    float a = 0.0f;
    for (int i = 0; i < kSpiralPoints; ++i, a += step) {
        // The angle is not wrapped at 360 because its growing total also sets the radius. With
        // spread 100 the last point has an angle near 1557000 degrees and lies about 125 pixels
        // out. A small spread rounds several points to the same pixel, and place is called for
        // each of them.
        const float distance = FastSqrt(a) * spread / 1000.0f;
        const float rad = FastDegToRad(a);
        const int32_t x = L + RoundToInt(std::cos(rad) * distance);
        const int32_t y = L + RoundToInt(std::sin(rad) * distance);
        if (PointsWithinDistance(QPoint(x, y), QPoint(L, L), L))
            place(x, y);
    }
}

uint8_t MaskAt(const TCVBrushTip& mask, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= mask.Width || y >= mask.Height)
        return 0;
    return mask.Pixels[static_cast<size_t>(y) * mask.Width + x];
}

}  // namespace

// Masking with 255 also wraps negative indices, so -1 reads entry 255. The table is built once, on
// the first call.
uint16_t BristleVariation(int32_t row, int32_t column)
{
    static const std::array<uint16_t, 256 * 256> table = MakeVariationTable();
    return table[static_cast<size_t>(row & 255) * 256 + (column & 255)];
}

void GenerateCapturedTip(TCVBrushTip& tip, int32_t size, int32_t baseProfile, int32_t bristleProfile,
                         int32_t clumpiness, int32_t bristleSize, int32_t count)
{
    TCVBrushSettings settings;
    InitGeneratorSettings(settings);
    // Clamped before narrowing, since 65536 would otherwise become 0.
    settings.Size = static_cast<uint16_t>(std::clamp(size, 0, 0xFFFF));
    const int32_t margin = bristleSize / 2;
    const int32_t side = std::clamp(size + 2 * margin, 0, 255);
    ClearTip(tip);
    SetTipPixels(tip, side, side, nullptr);
    // ClearTip zeroed this field and SetTipPixels leaves it alone, so it has to be set here.
    tip.BytesPerPixel = 1;

    TCVBrushTip base;
    settings.Profile = static_cast<uint8_t>(baseProfile);
    BuildTipFromSettings(settings, base, 75);

    TCVBristleTipCache cache;
    TCVBrushTip dab;
    settings.Profile = static_cast<uint8_t>(bristleProfile);
    const int32_t L = size / 2;
    WalkSpiral(L, static_cast<float>(count), [&](int32_t x, int32_t y) {
        const int32_t b = MaskAt(base, x, y);
        if (b == 0)
            return;
        const int32_t hardness = b >= 128 ? 85 : (b > 64 ? 90 : (b > 20 ? 95 : 100));
        // The offset puts the spiral centre at table entry (128, 128) for every tip size. The high
        // byte, 0..3, turns into the factors 1, 0, -1 and -2 below.
        const int32_t noise = BristleVariation(128 - L + y, 128 - L + x) >> 8;
        const float h = (1.0f - static_cast<float>(noise)) * 0.3f * static_cast<float>(clumpiness);
        const int32_t m = RoundToInt(static_cast<float>(bristleSize) / 25.0f * h / 4.0f);
        // Half the bristle size, plus up to an eighth where the base is strong, plus the
        // variation. Bristle size 40 with clumpiness 50 on a base value of 255 gives 25 + 6 = 31
        // for noise 0 and 25 - 12 = 13 for noise 3.
        const int32_t dabSize = std::clamp(
            std::max(1, RoundToInt(static_cast<float>(m) + static_cast<float>(bristleSize) / 2.0f +
                                   static_cast<float>(bristleSize) / 8.0f * static_cast<float>(b) / 255.0f)),
            0, 255);
        if (dabSize != cache.Size || cache.Pixels.empty()) {
            settings.Size = static_cast<uint16_t>(dabSize);
            BuildTipFromSettings(settings, dab, dabSize < 10 ? 0 : hardness);
            cache.Size = dabSize;
            cache.Width = dab.Width;
            cache.Height = dab.Height;
            cache.Pixels = dab.Pixels;
        }
        // x and y are positions in the base tip; the margin moves them into the larger captured
        // tip. The loop bounds then cut off whatever part of the dab falls outside it.
        const int32_t left = margin + x - cache.Width / 2;
        const int32_t top = margin + y - cache.Height / 2;
        for (int32_t j = std::max(0, -top); j < cache.Height && top + j < tip.Height; ++j) {
            const uint8_t* src = cache.Pixels.data() + static_cast<size_t>(j) * cache.Width;
            uint8_t* dst = tip.Pixels.data() + static_cast<size_t>(top + j) * tip.Width;
            for (int32_t i = std::max(0, -left); i < cache.Width && left + i < tip.Width; ++i) {
                const float p = src[i];
                // Adds the square of the dab value, so soft rims build up slowly: 128 adds 64
                // while 255 adds 255. Overlapping dabs saturate at 255.
                dst[left + i] = static_cast<uint8_t>(
                    std::clamp(RoundToInt(p / 255.0f * p + static_cast<float>(dst[left + i])), 0, 255));
            }
        }
    });
}

void BuildBristleTip(TCVBrushTip& tip, int32_t size, int32_t clumpiness, int32_t bristleProfile)
{
    if (clumpiness > 0) {
        const int32_t k = RoundToInt(static_cast<float>(clumpiness) / 25.0f * static_cast<float>(size));
        // Above clumpiness 25 the range k exceeds the size, as with size 10 and clumpiness 50,
        // where k is 20. The lower limit of 2 catches the zero or negative sizes this can give.
        size = std::max(2, size + RandomRangeInt(-k, k + 1));
    }
    BuildBrushMask(tip, tsRound, size, bristleProfile, 0, 100, 0, 1);
}

void BuildBristleSet(TCVPaintCoreBristleSet& set, int32_t size, int32_t profile, int32_t angle,
                     int32_t ratio, int32_t bristleProfile, int32_t clumpiness, int32_t bristleTipSize,
                     int32_t spacing)
{
    set.clear();
    TCVBrushSettings settings;
    InitGeneratorSettings(settings);
    settings.Size = static_cast<uint16_t>(std::clamp(size, 0, 0xFFFF));
    settings.Profile = static_cast<uint8_t>(std::clamp(profile, 0, 255));
    settings.Angle = static_cast<uint16_t>(std::clamp(angle, 0, 0xFFFF));
    settings.AngleRatio = static_cast<uint8_t>(std::clamp(ratio, 0, 255));

    TCVBrushTip base;
    if (ratio >= 100) {
        BuildTipFromSettings(settings, base, 75);
    } else {
        TCVBrushTip stretched;
        BuildTipFromSettings(settings, stretched, 75);
        // A flattened mask has fewer rows than the square that the spiral walks. Size 40 with
        // ratio 50 at angle 0 gives about 13 rows, so reading it at the spiral centre, row 20,
        // would return 0. Centring it in a size x size tip brings the two into line.
        SetTipPixels(base, size, size, nullptr);
        CopyTipCentred(stretched, base);
    }

    const int32_t L = size / 2;
    WalkSpiral(L, static_cast<float>(spacing), [&](int32_t x, int32_t y) {
        const uint8_t value = MaskAt(base, x, y);
        if (value == 0)
            return;
        // The reference holds only until the next emplace_back, which may move the items.
        TCVPaintCoreBristleItem& item = set.emplace_back();
        item.OffsetX = x - size / 2;
        item.OffsetY = y - size / 2;
        item.Strength = value;
        BuildBristleTip(item.Tip, bristleTipSize, clumpiness, bristleProfile);
    });

    std::stable_sort(set.begin(), set.end(),
                     [](const TCVPaintCoreBristleItem& a, const TCVPaintCoreBristleItem& b) {
                         return a.OffsetX < b.OffsetX;
                     });
}
