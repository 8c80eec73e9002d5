/*
 * Gives tests a flat greyscale image, its conversion to and from a tiled TFGEBitmap, repeatable
 * random masks, and direct references for blur, dilation and erosion. A test can make a
 * RandomImage, pass it through ToBitmap, run a filter, and compare FromBitmap with the reference
 * computed from the same Image. The references take the kernel and the disc shape from
 * MakeBlurKernel and DiscHalfHeights and work out each pixel one by one.
 */
#pragma once
// Plain mask images for the mask filter and selection tests, and the filters'
// formulas evaluated directly as references.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "operations/SelectionMaskLib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace masktest {

// A plain mask image, row by row.
struct Image {
    int32_t W = 0, H = 0;
    std::vector<uint8_t> P;
    Image(int32_t w, int32_t h, uint8_t fill = 0) : W(w), H(h), P(size_t(w) * h, fill) {}
    // Not range-checked: x and y must lie inside the image.
    uint8_t& at(int32_t x, int32_t y) { return P[size_t(y) * W + x]; }
    uint8_t at(int32_t x, int32_t y) const { return P[size_t(y) * W + x]; }
};

inline void ClearTile(TTile* tile, TFGEBitmap*) { std::memset(tile->Data, 0, tile->Size); }

inline std::unique_ptr<TFGEBitmap> ToBitmap(const Image& image)
{
    auto map = std::make_unique<TFGEBitmap>();
    // Set before the bitmap gets its size and pixels, so tile bytes that WriteRect does not reach
    // start at 0.
    map->OnInitTile = ClearTile;
    map->SetSize(image.W, image.H, pfGray);
    TFGEBitmapDataAccess access(map.get(), 0);
    access.WriteRect(0, 0, image.W - 1, image.H - 1, image.W, image.P.data());
    return map;
}

inline Image FromBitmap(TFGEBitmap* map)
{
    Image image(map->Width(), map->Height());
    TFGEBitmapDataAccess access(map, 0);
    access.ReadRect(0, 0, image.W - 1, image.H - 1, image.W, image.P.data());
    return image;
}

inline Image RandomImage(int32_t w, int32_t h, uint32_t seed)
{
    // Runs of equal values with random lengths, as masks have, and noise.
    std::mt19937 random(seed);
    Image image(w, h);
    uint8_t value = 0;
    for (auto& p : image.P) {
        // About one pixel in seven draws a new value: a third of these are anything from 0 to 255,
        // the rest 0 or 255. Runs carry on over row ends.
        if (random() % 7 == 0)
            value = static_cast<uint8_t>(random() % 3 == 0 ? random() % 256 : (random() % 2) * 255);
        p = value;
    }
    return image;
}

// --- references: the formulas evaluated directly ---------------------------------

inline Image ReferenceBlur(Image image, float radius)
{
    const TCVBlurKernel k = MakeBlurKernel(radius);
    const int32_t h = k.HalfWidth;
    auto line = [&](std::vector<int32_t> in) {
        const int32_t L = int32_t(in.size());
        std::vector<int32_t> out(in.size());
        for (int32_t m = 0; m < L; ++m) {
            int64_t sum = 0;
            for (int32_t d = -h; d <= h; ++d)
                sum += int64_t(k.Weights[size_t(d + h)]) * in[size_t(std::clamp(m + d, 0, L - 1))];
            out[size_t(m)] = int32_t(sum / k.Sum);
        }
        return out;
    };
    for (int32_t x = 0; x < image.W; ++x) {
        std::vector<int32_t> column(size_t(image.H));
        for (int32_t y = 0; y < image.H; ++y)
            column[size_t(y)] = image.at(x, y);
        column = line(column);
        for (int32_t y = 0; y < image.H; ++y)
            image.at(x, y) = uint8_t(column[size_t(y)]);
    }
    for (int32_t y = 0; y < image.H; ++y) {
        std::vector<int32_t> row(size_t(image.W));
        for (int32_t x = 0; x < image.W; ++x)
            row[size_t(x)] = image.at(x, y);
        row = line(row);
        for (int32_t x = 0; x < image.W; ++x)
            image.at(x, y) = uint8_t(row[size_t(x)]);
    }
    return image;
}

// Dilate and Erode read 0 outside the image, so Erode eats in from the edges. ErodeBorder repeats
// the edge pixel on the left, top and bottom and reads 255 on the right, which never lowers a
// minimum.
enum class Morph { Dilate, Erode, ErodeBorder };

inline Image ReferenceMorph(const Image& in, int32_t a, Morph kind)
{
    const std::vector<int32_t> hd = DiscHalfHeights(a);
    auto value = [&](int32_t x, int32_t y) -> int32_t {
        if (kind == Morph::ErodeBorder) {
            if (x >= in.W)
                return 255;
            return in.at(std::max(x, 0), std::clamp(y, 0, in.H - 1));
        }
        if (x < 0 || y < 0 || x >= in.W || y >= in.H)
            return 0;
        return in.at(x, y);
    };
    Image out(in.W, in.H);
    for (int32_t y = 0; y < in.H; ++y)
        for (int32_t x = 0; x < in.W; ++x) {
            int32_t best = kind == Morph::Dilate ? 0 : 255;
            for (int32_t dx = -a; dx <= a; ++dx)
                for (int32_t dy = -hd[size_t(std::abs(dx))]; dy <= hd[size_t(std::abs(dx))]; ++dy)
                    best = kind == Morph::Dilate ? std::max(best, value(x + dx, y + dy))
                                                 : std::min(best, value(x + dx, y + dy));
            out.at(x, y) = uint8_t(best);
        }
    return out;
}

}  // namespace masktest
