#pragma once
// Row routines of the dab application: the sub-pixel shift of a mask row,
// the coverage and weights of a row, and the paint methods' blends of a row
// into 3- and 4-byte pixels. Each has a vector version (chosen for the
// processor at run time) and the scalar one it must match byte for byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The weights of a sub-pixel shift (16.16 values, none negative, summing to
// about 1.0): the pixel itself, its left neighbour, the one above and the
// one above left.
struct TCVMaskShiftWeights {
    uint32_t Self;
    uint32_t Left;
    uint32_t Up;
    uint32_t UpLeft;
};

// out[x] = (Self row[x] + Left row[x-1] + Up up[x] + UpLeft up[x-1]) >> 16,
// neighbours outside the row (x = 0, or up null) counting 0.
void ShiftMaskRow(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width, const TCVMaskShiftWeights& w);
void ShiftMaskRowScalar(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width,
                        const TCVMaskShiftWeights& w);

// A weight of kSpanSkip leaves the pixel untouched.
inline constexpr int32_t kSpanSkip = -1;

// The colour (3 bytes blue, green, red) painted into each 4-byte pixel with
// its weight (0..255, or kSpanSkip), as the engine's colour-onto-pixel
// blend does it. keepAlpha is the transparency lock: a clear pixel stays as
// it is and every other pixel keeps its alpha.
void PaintColorSpan32(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                      bool keepAlpha = false);
void PaintColorSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                            bool keepAlpha = false);

// The same with the weights looked up per pixel: weightOf[coverage[i]]
// (256 entries; an entry kSpanSkip leaves the pixel untouched).
void PaintCoverageSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, const int32_t* weightOf,
                         int32_t count, bool keepAlpha = false);
void PaintCoverageSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage,
                               const int32_t* weightOf, int32_t count, bool keepAlpha = false);

// The weight of coverage c at opacity o as the multiply table holds it:
// c o / 255 rounded (never an exact half).
inline constexpr int32_t ProductWeight(int32_t c, int32_t o) { return (c * o + 127) / 255; }

// The same with the weight of each pixel ProductWeight(coverage[i], opacity),
// a coverage of 0 leaving the pixel untouched.
void PaintProductSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                        int32_t count, bool keepAlpha = false);
void PaintProductSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                              int32_t count, bool keepAlpha = false);

// A colour per pixel: colours[i] holds blue in the low byte, then green and
// red (the top byte is not read). Otherwise as PaintColorSpan32.
void PaintColorsSpan32(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count,
                       bool keepAlpha = false);
void PaintColorsSpan32Scalar(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count,
                             bool keepAlpha = false);

// The same into 3-byte pixels, as the engine's colour-onto-colour blend.
void PaintColorSpan24(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count);
void PaintColorSpan24Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count);
void PaintColorsSpan24(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count);
void PaintColorsSpan24Scalar(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count);

// The glaze of the build-up method on 4-byte pixels: each pixel painted with
// the paint colour multiplied into it (BuildUpChannel of its own channels
// and alpha) at its weight.
void BuildUpSpan32(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                   bool keepAlpha = false);
void BuildUpSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                         bool keepAlpha = false);

// The eraser on 4-byte pixels: alpha a becomes (255 - weight) a / 255; a
// pixel whose alpha reaches 0 is cleared whole.
void EraseAlphaSpan32(uint8_t* pixels, const int32_t* weights, int32_t count);
void EraseAlphaSpan32Scalar(uint8_t* pixels, const int32_t* weights, int32_t count);

// The weighted mix of 4-byte source pixels into the pixels, each side
// counting with its own alpha, as MixPixel32Routine mixes one pixel.
void MixSpan32(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count);
void MixSpan32Scalar(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count);

// 4-byte source pixels composited onto the pixels at their weights, as the
// engine's pixel-onto-pixel blend does it; keepAlpha as for the colour
// spans. clearEmpty: a pixel left with alpha 0 is cleared whole (what the
// smear does with each pixel it touches).
void CompositeSpan32(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha,
                     bool clearEmpty = false);
void CompositeSpan32Scalar(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count,
                           bool keepAlpha, bool clearEmpty = false);

// The weight of every coverage. Product is the opacity o when every entry
// is ProductWeight(c, o) (the vector routines then compute the weights
// instead of looking them up), else -1; FindProduct sets it.
struct TCVWeightTable {
    int32_t Of[256] = {};
    int32_t Product = -1;
    void FindProduct()
    {
        Product = Of[255];
        for (int c = 0; c < 256 && Product >= 0; ++c)
            if (Of[c] != ProductWeight(c, Product))
                Product = -1;
    }
};

// A scratch row of count values: on the stack up to N of them (a dab up to
// N pixels wide allocates nothing), else on the heap. Not initialised.
template <typename T, size_t N = 512>
class TCVSpanRow {
public:
    explicit TCVSpanRow(size_t count)
    {
        if (count > N) {
            Heap.resize(count);
            Data = Heap.data();
        }
    }
    TCVSpanRow(const TCVSpanRow&) = delete;
    TCVSpanRow& operator=(const TCVSpanRow&) = delete;
    T* data() { return Data; }
    T& operator[](size_t i) { return Data[i]; }

private:
    T Local[N];
    std::vector<T> Heap;
    T* Data = Local;
};

// The weights of a row of mask bytes: table.Of[mask[i]], a mask byte of 0
// giving kSpanSkip.
void MaskWeightsRow(const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t count);
void MaskWeightsRowScalar(const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t count);

// A row of coverages (0..255, or kSpanSkip) turned into weights in place:
// table.Of[c], kSpanSkip staying.
void CoverageWeightsRow(int32_t* row, const TCVWeightTable& table, int32_t count);
void CoverageWeightsRowScalar(int32_t* row, const TCVWeightTable& table, int32_t count);

// One row of a dab's coverage under a coverage rule (0 plain, 1 grainy
// flat, 2 grainy soft, 3 grainy edge, 4 grainy hard; the paint methods'
// TCVCoverageRule): a pixel is touched when its mask byte is not 0 (and its
// selection byte, when selection is not null), a = m or t[m s], and its
// coverage comes from a, the working grain g and the paper grain of the
// pixel (hardTable[t[a h]] for the grainy hard rule, h being the paper grain
// less threshold, clamped). coverage gets the coverage of each touched
// pixel, kSpanSkip for the others and, under the grainy edge and grainy hard
// rules, for a coverage of 0. maskOut (may be null) gets the coverage of each
// touched pixel over its mask byte.
struct TCVCoverageRowRule {
    uint8_t Rule = 0;
    uint8_t Grain = 0;
    int32_t Threshold = 0;
    const int32_t* HardTable = nullptr;  // 256 entries, for the grainy hard rule
};
void CoverageRow(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection, const uint8_t* grain,
                 uint8_t* maskOut, int32_t* coverage, int32_t count);
void CoverageRowScalar(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection,
                       const uint8_t* grain, uint8_t* maskOut, int32_t* coverage, int32_t count);

// Dabs at least this wide (radius 64 and more) are painted in bands of rows
// on the engine's worker pool.
inline constexpr int32_t kDabBandWidth = 128;
inline constexpr int32_t kDabBandRows = 32;
// Two bands at most: each further band brings the dab's rows into one more
// core's cache and one more helper to wake, which cost more than they saved
// where this was measured.
inline constexpr int32_t kDabMaxBands = 2;

// Whether a dab is wide and long enough for bands; a smaller one is painted
// on this thread (callers then call their rows directly, without wrapping
// them into a std::function).
inline constexpr bool DabWantsBands(int32_t width, int32_t rows)
{
    return width >= kDabBandWidth && rows > kDabBandRows;
}

// Calls band(first, last) for rows first..last - 1 covering 0..rows - 1 once
// each: on the worker pool in bands of kDabBandRows when the dab is wide
// enough and more than kDabBandRows long (at most kDabMaxBands bands), else
// in one call on this thread.
// Bands touch only their own rows, so the pixels are those of one thread.
void RunDabBands(int32_t width, int32_t rows, const std::function<void(int32_t, int32_t)>& band);
