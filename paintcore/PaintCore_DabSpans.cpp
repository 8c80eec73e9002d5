// This file is compiled once per instruction set by Highway's
// foreach_target: the scalar part and the entry points exist once; the
// vector part lives in a namespace per target.

#ifndef CORVENNA_DAB_SPANS_ONCE
#define CORVENNA_DAB_SPANS_ONCE

#include "paintcore/PaintCore_DabSpans.h"

#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_TileWorkers.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_LowLevel.h"

#include <algorithm>
#include <cstring>

// Splits the rows into half-open ranges [first, last) and hands each to band, possibly on several
// threads at once. The callback must therefore write nothing outside its own rows and keep its
// scratch buffers to itself, as CoverageRowWalk does by creating its coverage and grain rows
// inside the lambda.
void RunDabBands(int32_t width, int32_t rows, const std::function<void(int32_t, int32_t)>& band)
{
    if (rows <= 0)
        return;
    // A small dab, or a pool of one thread, is done in a single call on the calling thread, so
    // band always sees the whole range in that case.
    if (!DabWantsBands(width, rows) || TileWorkerCount() == 1) {
        band(0, rows);
        return;
    }
    // One band a thread, and few threads: the pool wakes a helper per job,
    // which costs about as much as a band's work on a busy machine.
    const int32_t count = std::min({(rows + kDabBandRows - 1) / kDabBandRows, TileWorkerCount(), kDabMaxBands});
    // Rounding up can leave the last jobs without rows. With 5 rows and 4 jobs the size is 2: the
    // jobs take 0-2, 2-4 and 4-5, and the fourth would start at 6, which the test against rows
    // turns into nothing.
    const int32_t size = (rows + count - 1) / count;
    RunTileJobs(count, [&](int32_t job) {
        const int32_t first = job * size;
        if (first < rows)
            band(first, std::min(rows, first + size));
    });
}

// Moves a mask row by a fraction of a pixel: each output byte is a weighted sum of the pixel, its
// left neighbour and the two above them, with weights in 1/65536. With Self and Left at 32768 and
// no row above, the bytes 100, 200 become 50, 150. The output must not be the input row, because
// column x still reads row[x - 1] after out[x - 1] was written.
void ShiftMaskRowScalar(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width,
                        const TCVMaskShiftWeights& w)
{
    if (width <= 0)
        return;
    // Column 0 has no left neighbour, so the Left and UpLeft terms drop out as if the mask were
    // empty there. A null up means the same for the row above.
    out[0] = static_cast<uint8_t>((w.Self * row[0] + (up ? w.Up * up[0] : 0)) >> 16);
    if (up != nullptr) {
        for (int32_t x = 1; x < width; ++x)
            out[x] = static_cast<uint8_t>(
                (w.Self * row[x] + w.Left * row[x - 1] + w.Up * up[x] + w.UpLeft * up[x - 1]) >> 16);
    } else {
        for (int32_t x = 1; x < width; ++x)
            out[x] = static_cast<uint8_t>((w.Self * row[x] + w.Left * row[x - 1]) >> 16);
    }
}

namespace {

// With the alpha locked, a clear pixel is left alone, since its alpha would stay 0 anyway. For
// other pixels the blend runs with the true alpha, which it may change, and the saved value is put
// back afterwards.
inline void PaintOntoRGBA(const uint8_t* colour, uint8_t* pixel, int32_t weight, bool keepAlpha)
{
    if (!keepAlpha) {
        BlendOpaqueOntoRGBA(colour, pixel, weight);
        return;
    }
    const uint8_t alpha = pixel[3];
    if (alpha == 0)
        return;
    BlendOpaqueOntoRGBA(colour, pixel, weight);
    pixel[3] = alpha;
}

// The first channel sits in the lowest byte and the top byte is ignored: 0x00112233 gives 0x33,
// 0x22, 0x11. TPixelColours takes the same layout apart in vectors, so the two must change
// together.
inline void Unpack(uint32_t value, uint8_t* colour)
{
    colour[0] = static_cast<uint8_t>(value);
    colour[1] = static_cast<uint8_t>(value >> 8);
    colour[2] = static_cast<uint8_t>(value >> 16);
}

}  // namespace

// The skip test compares with kSpanSkip and not with 0, because a weight of 0 is still handed to
// the blend. The vector version sends its last few pixels here, so both must produce the same
// bytes or a seam would show inside a row.
void PaintColorSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                            bool keepAlpha)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip)
            PaintOntoRGBA(colour, pixels + 4 * i, weights[i], keepAlpha);
}

// weightOf is indexed by the coverage byte and so needs 256 entries. Whether coverage 0 is painted
// is up to its entry 0: kSpanSkip leaves the pixel alone, any other value is used as a weight.
void PaintCoverageSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage,
                               const int32_t* weightOf, int32_t count, bool keepAlpha)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t weight = weightOf[coverage[i]];
        if (weight != kSpanSkip)
            PaintOntoRGBA(colour, pixels + 4 * i, weight, keepAlpha);
    }
}

// Here coverage 0 is left alone without asking a table. Other coverages are multiplied by the
// opacity and rounded: 128 at opacity 128 gives (16384 + 127) div 255 = 64.
void PaintProductSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                              int32_t count, bool keepAlpha)
{
    for (int32_t i = 0; i < count; ++i)
        if (coverage[i] != 0)
            PaintOntoRGBA(colour, pixels + 4 * i, ProductWeight(coverage[i], opacity), keepAlpha);
}

// The colours run in step with the pixels, one packed value each; the value of a skipped pixel is
// never looked at.
void PaintColorsSpan32Scalar(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count,
                             bool keepAlpha)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip) {
            uint8_t colour[3];
            Unpack(colours[i], colour);
            PaintOntoRGBA(colour, pixels + 4 * i, weights[i], keepAlpha);
        }
}

void PaintColorSpan24Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip)
            BlendOpaqueOntoRGB(colour, pixels + 3 * i, weights[i]);
}

void PaintColorsSpan24Scalar(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip) {
            uint8_t colour[3];
            Unpack(colours[i], colour);
            BlendOpaqueOntoRGB(colour, pixels + 3 * i, weights[i]);
        }
}

// The colour painted depends on what the pixel already holds. All three glaze channels are worked
// out before the blend writes to the pixel, since a channel computed later would build on changed
// colour or alpha.
void BuildUpSpan32Scalar(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count,
                         bool keepAlpha)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip) {
            uint8_t* q = pixels + 4 * i;
            const uint8_t glaze[3] = {BuildUpChannel(q[0], colour[0], q[3]), BuildUpChannel(q[1], colour[1], q[3]),
                                      BuildUpChannel(q[2], colour[2], q[3])};
            PaintOntoRGBA(glaze, q, weights[i], keepAlpha);
        }
}

// Scales the alpha by the part the weight leaves over and rounds down: weight 128 on alpha 200
// gives 127 * 200 div 255 = 99. Colour bytes survive while some alpha is left. When the result is
// 0 the whole pixel is zeroed, so no colour stays behind in a clear pixel; weight 1 on alpha 1
// already does that.
void EraseAlphaSpan32Scalar(uint8_t* pixels, const int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip) {
            uint8_t* pixel = pixels + 4 * i;
            const uint8_t alpha = Div255Table[(255 - weights[i]) * pixel[3]];
            if (alpha == 0)
                std::memset(pixel, 0, 4);
            else
                pixel[3] = alpha;
        }
}

// The skip test has to come before the cast, because kSpanSkip squeezed into a byte would pass for
// an ordinary weight.
void MixSpan32Scalar(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (weights[i] != kSpanSkip)
            MixPixel32Routine(sources + 4 * i, pixels + 4 * i, static_cast<uint8_t>(weights[i]));
}

void CompositeSpan32Scalar(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count,
                           bool keepAlpha, bool clearEmpty)
{
    // The blend routine for RGBA onto RGBA is looked up once for the span instead of per pixel.
    const TFGEPixelBlendProc composite = PixelBlendTable[pfRGBA][pfRGBA][bmBlend];
    for (int32_t i = 0; i < count; ++i) {
        if (weights[i] == kSpanSkip)
            continue;
        uint8_t* pixel = pixels + 4 * i;
        const uint8_t alpha = pixel[3];
        // Under a locked alpha a clear pixel is not composited, and other pixels get their old
        // alpha back after the blend has used it.
        if (!keepAlpha || alpha != 0) {
            composite(sources + 4 * i, pixel, static_cast<uint8_t>(weights[i]));
            if (keepAlpha)
                pixel[3] = alpha;
        }
        // This test also reaches pixels that were clear before and were not composited above. With
        // clearEmpty set, a pixel that is not skipped and ends at alpha 0 becomes four zero bytes.
        if (clearEmpty && pixel[3] == 0)
            std::memset(pixel, 0, 4);
    }
}

// Mask byte 0 means the dab does not touch the pixel and becomes kSpanSkip, whatever the table
// holds at 0. A non-zero mask byte whose weight is 0 is still passed on as a weight.
void MaskWeightsRowScalar(const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        weights[i] = mask[i] != 0 ? table.Of[mask[i]] : kSpanSkip;
}

// Turns coverages into weights in place. Skipped entries must not be used as an index into the
// table. The row may be converted once only, as a second pass would take the weights for
// coverages.
void CoverageWeightsRowScalar(int32_t* row, const TCVWeightTable& table, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (row[i] != kSpanSkip)
            row[i] = table.Of[row[i]];
}

void CoverageRowScalar(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection,
                       const uint8_t* grain, uint8_t* maskOut, int32_t* coverage, int32_t count)
{
    const uint8_t g = rule.Grain;
    // Under these two rules coverage 0 means that nothing lands. Under the others a touched pixel
    // of coverage 0 is still painted: grainy flat at grain 255 over paper value 0 gives 0, and
    // that pixel takes the weight of coverage 0.
    const bool leavesZeroAlone = rule.Rule == crGrainyEdge || rule.Rule == crGrainyHard;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t a;
        if (!TouchDabPixel(selection, mask[i], a)) {
            coverage[i] = kSpanSkip;
            continue;
        }
        uint8_t c = a;
        switch (rule.Rule) {
        case crGrainyFlat: c = CoverageRules::GrainyFlat(g, grain[i]); break;
        case crGrainySoft: c = CoverageRules::GrainySoft(g, grain[i], a); break;
        case crGrainyEdge: c = CoverageRules::GrainyEdge(g, grain[i], a); break;
        case crGrainyHard: {
            // The clamp keeps a * h within 255 * 255, the largest product of two bytes. At
            // threshold 80 a paper value of 180 gives 100 and one of 60 gives 0; at threshold -118
            // a paper value of 200 would give 318 and is held at 255.
            int32_t h = grain[i] - rule.Threshold;
            h = h < 0 ? 0 : (h > 255 ? 255 : h);
            c = static_cast<uint8_t>(rule.HardTable[Div255Table[a * h]]);
            break;
        }
        default: break;
        }
        // The coverage is written back even when it is 0, so the relief step sees no mask where
        // the grain kept the paint off. Untouched pixels left the loop earlier and keep their mask
        // byte.
        if (maskOut != nullptr)
            maskOut[i] = c;
        coverage[i] = (c != 0 || !leavesZeroAlone) ? c : kSpanSkip;
    }
}

#endif  // CORVENNA_DAB_SPANS_ONCE

#undef HWY_TARGET_INCLUDE
// Highway includes the file named here again for each instruction set, so this path must remain
// the path of this very file. The guard above keeps the scalar routines to the first pass, and
// they must stand before the vector part because its loops call them for leftover pixels.
#define HWY_TARGET_INCLUDE "paintcore/PaintCore_DabSpans.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// From here to HWY_AFTER_NAMESPACE functions are compiled for the current target's instruction
// set. Code using the vector types has to stay between the two, inside HWY_NAMESPACE, so that each
// target gets its own copy under its own name.
HWY_BEFORE_NAMESPACE();
namespace pc_dabspans {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Shifts columns x.. of the row in vectors of the tag's size; returns the
// first column left over.
template <class D32>
HWY_INLINE int32_t ShiftColumns(D32 d32, const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t x,
                                int32_t width, const TCVMaskShiftWeights& w)
{
    // The sums are kept unsigned. After the shift by 16 they are below 65536, so viewing them as
    // signed for the narrowing step does not change them. Narrowing saturates where the scalar
    // code truncates; the two agree as long as the weights add up to at most 65536.
    const hn::RebindToSigned<D32> di32;
    const hn::Rebind<uint8_t, D32> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
    const auto self = hn::Set(d32, w.Self);
    const auto left = hn::Set(d32, w.Left);
    const auto upw = hn::Set(d32, w.Up);
    const auto upLeft = hn::Set(d32, w.UpLeft);
    // The caller must start at x = 1 or later, since each vector also loads the bytes one column
    // to the left.
    for (; x + n <= width; x += n) {
        auto sum = hn::Mul(self, hn::PromoteTo(d32, hn::LoadU(d8, row + x)));
        sum = hn::Add(hn::Mul(left, hn::PromoteTo(d32, hn::LoadU(d8, row + x - 1))), sum);
        if (up != nullptr) {
            sum = hn::Add(hn::Mul(upw, hn::PromoteTo(d32, hn::LoadU(d8, up + x))), sum);
            sum = hn::Add(hn::Mul(upLeft, hn::PromoteTo(d32, hn::LoadU(d8, up + x - 1))), sum);
        }
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di32, hn::ShiftRight<16>(sum))), d8, out + x);
    }
    return x;
}

void ShiftMaskRowVec(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width,
                     const TCVMaskShiftWeights& w)
{
    if (width <= 0)
        return;
    // Column 0 is done by hand because the vectors would read the byte before the row.
    out[0] = static_cast<uint8_t>((w.Self * row[0] + (up ? w.Up * up[0] : 0)) >> 16);
    // Wide vectors go first, then vectors of at most four, then single columns. With 8 lanes and
    // width 30, the wide pass covers columns 1 to 24, the narrow one 25 to 28 and the loop column
    // 29. Where a full vector holds four lanes already, the second pass finds nothing to do.
    int32_t x = ShiftColumns(hn::ScalableTag<uint32_t>(), row, up, out, 1, width, w);
    x = ShiftColumns(hn::CappedTag<uint32_t, 4>(), row, up, out, x, width, w);
    for (; x < width; ++x) {
        uint32_t sum = w.Self * row[x] + w.Left * row[x - 1];
        if (up != nullptr)
            sum += w.Up * up[x] + w.UpLeft * up[x - 1];
        out[x] = static_cast<uint8_t>(sum >> 16);
    }
}

// floor(v / 255) for 0 <= v < 65535, as the division table gives it.
template <class DI>
HWY_INLINE hn::Vec<DI> Div255(DI di, hn::Vec<DI> v)
{
    // Checked at the edges: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1, and 65025 gives (65026
    // + 254) >> 8 = 255. It has to match Div255Table exactly, because the last pixels of the same
    // row go through the scalar routines and that table.
    return hn::ShiftRight<8>(hn::Add(hn::Add(v, hn::Set(di, 1)), hn::ShiftRight<8>(v)));
}

// floor(n / d) for n >= 0, d >= 1 and n + d < 2^24: both are exact in
// float, and a quotient k + f (f >= 1 / d) stays more than half a float step
// below k + 1, so the rounded quotient truncates to k.
template <class DI>
HWY_INLINE hn::Vec<DI> DivExact(DI di, hn::Vec<DI> n, hn::Vec<DI> d)
{
    const hn::Rebind<float, DI> df;
    // The conversion back to integers cuts off the fraction, which is the floor for values that
    // are not negative: 32768 / 192 = 170.67 becomes 170. A divisor of 0 is not handled here, so
    // callers put 1 into the lanes whose result they throw away.
    return hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, n), hn::ConvertTo(df, d)));
}

// The weights of pixels i.. : read from a row of weights, looked up by
// coverage byte, or computed as the product of coverage and opacity.
struct TRowWeights {
    const int32_t* Weights;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        return hn::LoadU(di, Weights + i);
    }
};

// Entries equal to kSpanSkip come through the lookup unchanged, so the table alone decides which
// coverages are left unpainted. The table must hold 32-bit entries, the width of the lanes the
// gather fills.
struct TCoverageWeights {
    const uint8_t* Coverage;
    const int32_t* WeightOf;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        const hn::Rebind<uint8_t, DI> d8;
        return hn::GatherIndex(di, WeightOf, hn::PromoteTo(di, hn::LoadU(d8, Coverage + i)));
    }
};

struct TProductWeights {
    const uint8_t* Coverage;
    int32_t Opacity;
    template <class DI>
    HWY_INLINE hn::Vec<DI> Load(DI di, int32_t i) const
    {
        const hn::Rebind<uint8_t, DI> d8;
        const auto c = hn::PromoteTo(di, hn::LoadU(d8, Coverage + i));
        // The largest value is 255 * 255 + 127 = 65152, still inside the range Div255 accepts.
        // Adding 127 rounds to nearest, as ProductWeight does.
        const auto w = Div255(di, hn::Add(hn::Mul(c, hn::Set(di, Opacity)), hn::Set(di, 127)));
        // Coverage 0 would come out as weight 0, which still counts as painting. The skip mark is
        // therefore put in explicitly, matching the zero test of PaintProductSpan32Scalar.
        return hn::IfThenElse(hn::Eq(c, hn::Zero(di)), hn::Set(di, kSpanSkip), w);
    }
};

// The colour painted into pixels i.. from the pixels' own channels: one
// colour, a colour per pixel, or the build-up glaze of the paint colour.
struct TOneColour {
    // True promises that Get ignores the pixels passed to it. PaintPixels relies on this to store
    // a fully covered vector without loading what lies under it.
    static constexpr bool kConstant = true;
    const uint8_t* Colour;
    template <class DI, class V>
    HWY_INLINE void Get(DI di, int32_t, V, V, V, V, V& b, V& g, V& r) const
    {
        b = hn::Set(di, Colour[0]);
        g = hn::Set(di, Colour[1]);
        r = hn::Set(di, Colour[2]);
    }
};

struct TPixelColours {
    static constexpr bool kConstant = false;
    const uint32_t* Colours;
    template <class DI, class V>
    HWY_INLINE void Get(DI di, int32_t i, V, V, V, V, V& b, V& g, V& r) const
    {
        const hn::RebindToUnsigned<DI> du;
        // The shifts below work on signed lanes and may drag the sign bit in from the top byte;
        // masking with 0xFF after each shift removes it.
        const auto v = hn::BitCast(di, hn::LoadU(du, Colours + i));
        const auto byteMask = hn::Set(di, 0xFF);
        b = hn::And(v, byteMask);
        g = hn::And(hn::ShiftRight<8>(v), byteMask);
        r = hn::And(hn::ShiftRight<16>(v), byteMask);
    }
};

// The glaze goes from the paint colour itself on a clear pixel to the product of both colours on
// an opaque one. For channel 128 under paint 200 the product is 100: alpha 255 gives 100, alpha
// 128 gives (-100 * 128 + 51000) div 255 = 149, and alpha 0 gives 200. Since it depends on the
// pixel, kConstant must stay false.
struct TGlaze {
    static constexpr bool kConstant = false;
    const uint8_t* Colour;
    template <class DI, class V>
    HWY_INLINE void Get(DI di, int32_t, V db, V dg, V dr, V da, V& b, V& g, V& r) const
    {
        // t[(t[q P] - P) A + 255 P], never negative.
        auto channel = [&](V q, int32_t p) {
            const auto pv = hn::Set(di, p);
            const auto m = Div255(di, hn::Mul(q, pv));
            return Div255(di, hn::Add(hn::Mul(hn::Sub(m, pv), da), hn::Set(di, 255 * p)));
        };
        b = channel(db, Colour[0]);
        g = channel(dg, Colour[1]);
        r = channel(dr, Colour[2]);
    }
};

// What the pixels are: 4 bytes with alpha, the same with the alpha locked,
// or 3-byte pixels laid out in 4 bytes (the fourth not read or written).
enum TSpanLayer { kOntoRGBA, kOntoRGBAKeepAlpha, kOntoRGB };

// Paints pixels i.. in vectors of the tag's size; returns the first pixel
// left over.
template <int Layer, class DI, class Weights, class Colour>
HWY_INLINE int32_t PaintPixels(DI di, uint8_t* pixels, const Weights& weights, const Colour& colour, int32_t i,
                               int32_t count)
{
    const hn::RebindToUnsigned<DI> du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto full = hn::Set(di, 255);
    const auto zero = hn::Zero(di);
    const auto skip = hn::Set(di, kSpanSkip);
    const auto byteMask = hn::Set(di, 0xFF);
    const auto whole = hn::Set(di, 256);
    // Here w runs from 0 to 256, where 256 gives exactly c. From d = 100 to c = 200 at w = 128 the
    // result is (12800 + 25600) >> 8 = 150. It stays within a byte for byte inputs, so the
    // channels can be shifted and joined without masking.
    auto lerp = [&](auto d, auto c, auto w) {
        // ((c - d) w + 256 d) >> 8 = (c w + d (256 - w)) >> 8, never negative.
        return hn::ShiftRight<8>(hn::Add(hn::Mul(hn::Sub(c, d), w), hn::ShiftLeft<8>(d)));
    };
    for (; i + n <= count; i += n) {
        uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(i);
        const auto o = weights.Load(di, i);
        // The test is "greater than skip", which works because weights start at 0 and kSpanSkip
        // lies below them. Lanes holding the skip mark still run through the arithmetic that
        // follows; their results are dropped at the final store.
        auto paint = hn::Gt(o, skip);
        if (hn::AllFalse(di, paint))
            continue;
        const auto isFull = hn::Eq(o, full);
        // The shortcut is limited to unlocked RGBA with one constant colour. A locked alpha has to
        // be read from the pixel first, and for 3-byte pixels the fourth byte must not be replaced
        // by 255.
        if constexpr (Layer == kOntoRGBA && Colour::kConstant) {
            if (hn::AllTrue(di, isFull)) {
                // Full coverage at full opacity: the colour, opaque.
                hn::Vec<DI> cb, cg, cr;
                colour.Get(di, i, zero, zero, zero, zero, cb, cg, cr);
                const auto laid = hn::Or(hn::Or(cb, hn::ShiftLeft<8>(cg)),
                                         hn::Or(hn::ShiftLeft<16>(cr), hn::Set(di, int32_t(0xFF000000u))));
                hn::StoreU(hn::BitCast(du, laid), du, reinterpret_cast<uint32_t*>(p));
                continue;
            }
        }
        const auto px = hn::BitCast(di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(p)));
        const auto db = hn::And(px, byteMask);
        const auto dg = hn::And(hn::ShiftRight<8>(px), byteMask);
        const auto dr = hn::And(hn::ShiftRight<16>(px), byteMask);
        // The alpha is shifted down as an unsigned value. A signed shift would turn alphas of 128
        // and more into negative numbers.
        const auto da = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, px)));
        hn::Vec<DI> cb, cg, cr;
        colour.Get(di, i, db, dg, dr, da, cb, cg, cr);
        hn::Vec<DI> result;
        if constexpr (Layer == kOntoRGB) {
            // d + (c - d) o / 256 through the division by 255, at most 255.
            auto channel = [&](auto d, auto c) {
                // With d = 100, c = 200 and o = 128 this gives 38400 div 255 = 150. White on white
                // gives 65280 div 255 = 256, hence the limit of 255. At full weight the formula
                // can land one above c when d is 255, so those lanes take c directly.
                const auto mixed = hn::Min(Div255(di, hn::Add(hn::ShiftLeft<8>(d), hn::Mul(hn::Sub(c, d), o))), full);
                return hn::IfThenElse(isFull, c, mixed);
            };
            result = hn::Or(hn::Or(channel(db, cb), hn::ShiftLeft<8>(channel(dg, cg))),
                            hn::Or(hn::ShiftLeft<16>(channel(dr, cr)), hn::And(px, hn::Set(di, int32_t(0xFF000000u)))));
        } else {
            // AndNot(x, y) keeps y where x is false, so this takes the clear pixels out of the
            // paint mask, just as PaintOntoRGBA returns early for them.
            if constexpr (Layer == kOntoRGBAKeepAlpha)
                paint = hn::AndNot(hn::Eq(da, zero), paint);
            // Laid: full weight or a clear pixel; blended: an opaque pixel;
            // the rest are half transparent.
            const auto laid = hn::Or(isFull, hn::Eq(da, zero));
            // Opaque excludes lanes already counted as laid, and partial is further limited to
            // lanes that are really painted. Each painted lane thus falls into exactly one of the
            // three cases.
            const auto opaque = hn::AndNot(laid, hn::Eq(da, full));
            const auto partial = hn::AndNot(hn::Or(laid, opaque), paint);
            // A clear pixel takes the colour whole whatever the weight, and its new alpha carries
            // the weight instead. Mixing with the colour bytes of a clear pixel would let
            // invisible colour show through.
            auto w = hn::IfThenElse(laid, whole, o);
            // The division is the costly step and is left out when no lane needs it. Example with
            // o = 128 on alpha 128: the share is 128 + 64 = 192 and the weight 32768 div 192 =
            // 170, so the new colour counts for about two thirds. A partial pixel has alpha 1 or
            // more, which keeps the share from being 0.
            if (!hn::AllFalse(di, partial)) {
                // The colour counts against the pixel's alpha: o 256 / (o + da (256 - o) / 256).
                const auto share = hn::Add(o, hn::ShiftRight<8>(hn::Mul(da, hn::Sub(whole, o))));
                const auto divisor = hn::IfThenElse(partial, share, hn::Set(di, 1));
                w = hn::IfThenElse(partial, DivExact(di, hn::ShiftLeft<8>(o), divisor), w);
            }
            hn::Vec<DI> alpha;
            // Unlocked, alpha 128 under weight 128 grows to 128 + (128 * 128 >> 8) = 192. An
            // opaque pixel stays at 255, because (256 - 255) * o >> 8 is 0. The sum cannot pass
            // 255, so the shift into the top byte loses nothing.
            if constexpr (Layer == kOntoRGBAKeepAlpha)
                alpha = da;
            else
                alpha = hn::IfThenElse(laid, o, hn::Add(da, hn::ShiftRight<8>(hn::Mul(hn::Sub(whole, da), o))));
            result = hn::Or(hn::Or(lerp(db, cb, w), hn::ShiftLeft<8>(lerp(dg, cg, w))),
                            hn::Or(hn::ShiftLeft<16>(lerp(dr, cr, w)), hn::ShiftLeft<24>(alpha)));
        }
        // Unpainted lanes are written back with the value just loaded. A pixel that is skipped may
        // therefore still be stored to, so two threads must not work on the same row at once.
        hn::StoreU(hn::BitCast(du, hn::IfThenElse(paint, result, px)), du, reinterpret_cast<uint32_t*>(p));
    }
    return i;
}

// Whole vectors, then a vector of four, then the scalar routine for the rest.
template <int Layer, class Weights, class Colour, class Rest>
HWY_INLINE void PaintSpan(uint8_t* pixels, const Weights& weights, const Colour& colour, int32_t count,
                          const Rest& rest)
{
    // Each pass returns the index where the next one continues. The rest callback receives that
    // index counted from the start of the span and has to move its own pointers on by it.
    int32_t i = PaintPixels<Layer>(hn::ScalableTag<int32_t>(), pixels, weights, colour, 0, count);
    i = PaintPixels<Layer>(hn::CappedTag<int32_t, 4>(), pixels, weights, colour, i, count);
    if (i < count)
        rest(i);
}

template <class Weights, class Colour, class Rest>
HWY_INLINE void PaintSpan32(uint8_t* pixels, const Weights& weights, const Colour& colour, int32_t count,
                            bool keepAlpha, const Rest& rest)
{
    // The alpha lock becomes a template argument here, so the choice is made once per span and not
    // inside the pixel loop.
    if (keepAlpha)
        PaintSpan<kOntoRGBAKeepAlpha>(pixels, weights, colour, count, rest);
    else
        PaintSpan<kOntoRGBA>(pixels, weights, colour, count, rest);
}

void PaintColorSpan32Vec(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha)
{
    // The leftover pixels go to the scalar routine with the pointers moved on together: four bytes
    // a pixel, one entry a weight. The colour pointer stays, since one colour serves the whole
    // span.
    PaintSpan32(pixels, TRowWeights{weights}, TOneColour{colour}, count, keepAlpha, [&](int32_t i) {
        PaintColorSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), weights + i, count - i, keepAlpha);
    });
}

void PaintCoverageSpan32Vec(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, const int32_t* weightOf,
                            int32_t count, bool keepAlpha)
{
    // For the tail the coverage pointer moves on, but weightOf does not: it is indexed by the
    // coverage value and not by the pixel's position.
    PaintSpan32(pixels, TCoverageWeights{coverage, weightOf}, TOneColour{colour}, count, keepAlpha, [&](int32_t i) {
        PaintCoverageSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), coverage + i, weightOf,
                                  count - i, keepAlpha);
    });
}

void PaintProductSpan32Vec(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                           int32_t count, bool keepAlpha)
{
    PaintSpan32(pixels, TProductWeights{coverage, opacity}, TOneColour{colour}, count, keepAlpha, [&](int32_t i) {
        PaintProductSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), coverage + i, opacity,
                                 count - i, keepAlpha);
    });
}

void PaintColorsSpan32Vec(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count,
                          bool keepAlpha)
{
    // The colours belong to pixel positions, so in the tail they advance along with the weights.
    PaintSpan32(pixels, TRowWeights{weights}, TPixelColours{colours}, count, keepAlpha, [&](int32_t i) {
        PaintColorsSpan32Scalar(colours + i, pixels + 4 * static_cast<std::ptrdiff_t>(i), weights + i, count - i,
                                keepAlpha);
    });
}

void BuildUpSpan32Vec(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha)
{
    // TGlaze and BuildUpSpan32Scalar must compute the same glaze, as both may paint pixels of one
    // row.
    PaintSpan32(pixels, TRowWeights{weights}, TGlaze{colour}, count, keepAlpha, [&](int32_t i) {
        BuildUpSpan32Scalar(colour, pixels + 4 * static_cast<std::ptrdiff_t>(i), weights + i, count - i, keepAlpha);
    });
}

// 3-byte pixels are painted in chunks spread out to 4 bytes a pixel, with
// one colour or a colour per pixel (the other null).
HWY_INLINE void PaintSpan24(uint8_t* pixels, const int32_t* weights, int32_t count, const uint8_t* one,
                            const uint32_t* colours)
{
    // Working in chunks keeps the scratch buffer at 1024 bytes on the stack whatever the width of
    // the row. A row of 600 pixels is done as 256, 256 and 88.
    constexpr int32_t kChunk = 256;
    alignas(64) uint8_t spread[kChunk * 4];
    const hn::ScalableTag<uint8_t> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(d8));
    for (int32_t first = 0; first < count; first += kChunk) {
        const int32_t size = std::min(kChunk, count - first);
        uint8_t* packed = pixels + 3 * static_cast<std::ptrdiff_t>(first);
        int32_t j = 0;
        // Whole vectors of n pixels are spread out while they fit into the chunk. The loop after
        // it copies the remaining pixels three bytes at a time, so nothing past the end of the
        // packed row is read.
        for (; j + n <= size; j += n) {
            hn::Vec<decltype(d8)> b, g, r;
            hn::LoadInterleaved3(d8, packed + 3 * j, b, g, r);
            hn::StoreInterleaved4(b, g, r, hn::Zero(d8), d8, spread + 4 * j);
        }
        // The fourth byte of these pixels is not set. That does no harm: kOntoRGB carries it along
        // without using it for a colour, and packing drops it again.
        for (; j < size; ++j)
            std::memcpy(spread + 4 * j, packed + 3 * j, 3);
        const int32_t* w = weights + first;
        // The leftover pixels are still in the spread buffer, so they are addressed in steps of 4
        // although the 3-byte blend is used. The index i counts within the chunk, which is why the
        // colour is taken from first + i.
        const auto rest = [&](int32_t i) {
            for (; i < size; ++i)
                if (w[i] != kSpanSkip) {
                    uint8_t c[3];
                    if (one == nullptr)
                        Unpack(colours[first + i], c);
                    BlendOpaqueOntoRGB(one != nullptr ? one : c, spread + 4 * i, w[i]);
                }
        };
        // The choice goes by the one pointer, so colours must not be null when one is. Both kinds
        // of source are read from the chunk's first pixel on.
        if (one != nullptr)
            PaintSpan<kOntoRGB>(spread, TRowWeights{w}, TOneColour{one}, size, rest);
        else
            PaintSpan<kOntoRGB>(spread, TRowWeights{w}, TPixelColours{colours + first}, size, rest);
        // The whole chunk is packed back, including pixels that were skipped; these get the bytes
        // they had. As in PaintPixels, a row must therefore belong to one thread at a time.
        for (j = 0; j + n <= size; j += n) {
            hn::Vec<decltype(d8)> b, g, r, a;
            hn::LoadInterleaved4(d8, spread + 4 * j, b, g, r, a);
            hn::StoreInterleaved3(b, g, r, d8, packed + 3 * j);
        }
        for (; j < size; ++j)
            std::memcpy(packed + 3 * j, spread + 4 * j, 3);
    }
}

// Rows too short to spread out are painted pixel by pixel.
constexpr int32_t kShortRow24 = 16;

void PaintColorSpan24Vec(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    // The two paths must give the same bytes, because the row length alone decides which one a
    // pixel goes through.
    if (count < kShortRow24)
        PaintColorSpan24Scalar(colour, pixels, weights, count);
    else
        PaintSpan24(pixels, weights, count, colour, nullptr);
}

void PaintColorsSpan24Vec(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    if (count < kShortRow24)
        PaintColorsSpan24Scalar(colours, pixels, weights, count);
    else
        PaintSpan24(pixels, weights, count, nullptr, colours);
}

// Vector form of EraseAlphaSpan32Scalar with the same rounding. It changes alpha and leaves the
// colour bytes alone, except where the alpha falls to 0.
template <class DI>
HWY_INLINE int32_t ErasePixels(DI di, uint8_t* pixels, const int32_t* weights, int32_t i, int32_t count)
{
    const hn::RebindToUnsigned<DI> du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto full = hn::Set(di, 255);
    const auto zero = hn::Zero(di);
    for (; i + n <= count; i += n) {
        uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(i);
        const auto o = hn::LoadU(di, weights + i);
        const auto paint = hn::Gt(o, hn::Set(di, kSpanSkip));
        if (hn::AllFalse(di, paint))
            continue;
        const auto px = hn::BitCast(di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(p)));
        const auto da = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, px)));
        // Lanes with the skip mark yield a meaningless alpha here, as 255 - o is then above 255.
        // The store below picks the old pixel for them.
        const auto alpha = Div255(di, hn::Mul(hn::Sub(full, o), da));
        const auto kept = hn::Or(hn::And(px, hn::Set(di, 0xFFFFFF)), hn::ShiftLeft<24>(alpha));
        // A pixel erased to alpha 0 becomes zero in all four bytes, the same as the memset in the
        // scalar routine.
        const auto result = hn::IfThenElse(hn::Eq(alpha, zero), zero, kept);
        hn::StoreU(hn::BitCast(du, hn::IfThenElse(paint, result, px)), du, reinterpret_cast<uint32_t*>(p));
    }
    return i;
}

void EraseAlphaSpan32Vec(uint8_t* pixels, const int32_t* weights, int32_t count)
{
    int32_t i = ErasePixels(hn::ScalableTag<int32_t>(), pixels, weights, 0, count);
    i = ErasePixels(hn::CappedTag<int32_t, 4>(), pixels, weights, i, count);
    if (i < count)
        EraseAlphaSpan32Scalar(pixels + 4 * static_cast<std::ptrdiff_t>(i), weights + i, count - i);
}

// Averages source and pixel with each side weighted by its alpha, so the colour of a nearly clear
// pixel counts for little. Unlike painting, the alpha is averaged as well and can go down.
template <class DI>
HWY_INLINE int32_t MixPixels(DI di, const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t i,
                             int32_t count)
{
    const hn::RebindToUnsigned<DI> du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto zero = hn::Zero(di);
    const auto byteMask = hn::Set(di, 0xFF);
    const auto whole = hn::Set(di, 256);
    for (; i + n <= count; i += n) {
        uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(i);
        const auto o = hn::LoadU(di, weights + i);
        auto paint = hn::Gt(o, hn::Set(di, kSpanSkip));
        if (hn::AllFalse(di, paint))
            continue;
        const auto px = hn::BitCast(di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(p)));
        const auto sx = hn::BitCast(
            di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(sources + 4 * static_cast<std::ptrdiff_t>(i))));
        const auto da = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, px)));
        const auto sa = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, sx)));
        // Each side counts with its weight times its alpha; the sum is at
        // most 257 x 255, so the mixed channels stay below 2^24.
        const auto wd = hn::Mul(hn::Sub(whole, o), da);
        // The weights 256 - o and o + 1 add up to 257, so two opaque pixels give 257 * 255 =
        // 65535, and shifted down by 8 the alpha is again 255. At o = 128, channels 100 and 200
        // mix to (32640 * 100 + 32895 * 200) div 65535 = 150.
        const auto ws = hn::Mul(hn::Add(o, hn::Set(di, 1)), sa);
        const auto sum = hn::Add(wd, ws);
        // A clear source leaves the pixel as it is. Without this test it would pull the alpha
        // down: at o = 255 an alpha of 200 would end at 200 >> 8 = 0.
        paint = hn::AndNot(hn::Or(hn::Eq(sa, zero), hn::Eq(sum, zero)), paint);
        if (hn::AllFalse(di, paint))
            continue;
        const auto divisor = hn::IfThenElse(paint, sum, hn::Set(di, 1));
        const auto db = hn::And(px, byteMask), sb = hn::And(sx, byteMask);
        const auto dg = hn::And(hn::ShiftRight<8>(px), byteMask), sg = hn::And(hn::ShiftRight<8>(sx), byteMask);
        const auto dr = hn::And(hn::ShiftRight<16>(px), byteMask), sr = hn::And(hn::ShiftRight<16>(sx), byteMask);
        // The limits of DivExact are just met: the largest sum is 65535 * 255 = 16711425, and with
        // the divisor 65535 added it is 16776960, below 2^24 = 16777216. Larger weights would
        // break the exact result.
        auto mix = [&](auto d, auto s) { return DivExact(di, hn::Add(hn::Mul(wd, d), hn::Mul(ws, s)), divisor); };
        const auto result = hn::Or(hn::Or(mix(db, sb), hn::ShiftLeft<8>(mix(dg, sg))),
                                   hn::Or(hn::ShiftLeft<16>(mix(dr, sr)), hn::ShiftLeft<24>(hn::ShiftRight<8>(sum))));
        hn::StoreU(hn::BitCast(du, hn::IfThenElse(paint, result, px)), du, reinterpret_cast<uint32_t*>(p));
    }
    return i;
}

void MixSpan32Vec(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    // Sources, pixels and weights advance together from pass to pass, and the scalar tail gets all
    // three moved on by the same number of pixels.
    int32_t i = MixPixels(hn::ScalableTag<int32_t>(), sources, pixels, weights, 0, count);
    i = MixPixels(hn::CappedTag<int32_t, 4>(), sources, pixels, weights, i, count);
    if (i < count)
        MixSpan32Scalar(sources + 4 * static_cast<std::ptrdiff_t>(i), pixels + 4 * static_cast<std::ptrdiff_t>(i),
                        weights + i, count - i);
}

template <bool KeepAlpha, bool ClearEmpty, class DI>
HWY_INLINE int32_t CompositePixels(DI di, const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t i,
                                   int32_t count)
{
    const hn::RebindToUnsigned<DI> du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto zero = hn::Zero(di);
    const auto full = hn::Set(di, 255);
    const auto whole = hn::Set(di, 256);
    const auto byteMask = hn::Set(di, 0xFF);
    auto lerp = [&](auto d, auto c, auto w) {
        return hn::ShiftRight<8>(hn::Add(hn::Mul(hn::Sub(c, d), w), hn::ShiftLeft<8>(d)));
    };
    for (; i + n <= count; i += n) {
        uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(i);
        const auto o = hn::LoadU(di, weights + i);
        // touched and paint are kept apart on purpose. A pixel can be touched without being
        // painted, for instance under a clear source, and ClearEmpty still has to look at it.
        const auto touched = hn::Gt(o, hn::Set(di, kSpanSkip));
        if (hn::AllFalse(di, touched))
            continue;
        const auto px = hn::BitCast(di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(p)));
        const auto sx = hn::BitCast(
            di, hn::LoadU(du, reinterpret_cast<const uint32_t*>(sources + 4 * static_cast<std::ptrdiff_t>(i))));
        const auto da = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, px)));
        const auto sa = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, sx)));
        auto paint = hn::AndNot(hn::Eq(sa, zero), touched);
        if constexpr (KeepAlpha)
            paint = hn::AndNot(hn::Eq(da, zero), paint);
        // The source's share: its alpha, scaled by the weight below full.
        const auto e = hn::IfThenElse(hn::Eq(o, full), sa, hn::ShiftRight<8>(hn::Mul(sa, o)));
        // At weight 255 the source alpha is taken as it is, because 200 * 255 >> 8 would lose one
        // and give 199. At weight 128 an alpha of 200 counts as 100.
        const auto clear = hn::Eq(da, zero);
        const auto opaque = hn::Eq(da, full);
        const auto partial = hn::AndNot(hn::Or(clear, opaque), paint);
        // A full source at full weight is copied.
        const auto copy = hn::And(hn::Eq(o, full), hn::Eq(sa, full));
        // The whole source colour is taken on a clear pixel or for an exact copy. An opaque pixel
        // uses e as its weight, and half-transparent ones are replaced just below.
        auto w = hn::IfThenElse(hn::Or(clear, copy), whole, e);
        if (!hn::AllFalse(di, partial)) {
            // e 256 / (e + da (256 - e) / 256), which is 256 for a copy.
            const auto share = hn::Add(hn::ShiftRight<8>(hn::Mul(hn::Sub(whole, e), da)), e);
            // Lanes that are not partial divide by 1 and their quotient is dropped. In partial
            // lanes the share is at least 1: even when e is 0 it equals the pixel's alpha, and the
            // weight 0 then leaves the colour unchanged.
            const auto divisor = hn::IfThenElse(partial, share, hn::Set(di, 1));
            w = hn::IfThenElse(partial, DivExact(di, hn::ShiftLeft<8>(e), divisor), w);
        }
        hn::Vec<DI> alpha;
        // With the alpha locked, the old value goes straight into the result. Otherwise a clear
        // pixel takes e, and the others grow toward 255 without passing it.
        if constexpr (KeepAlpha)
            alpha = da;
        else
            alpha = hn::IfThenElse(clear, e, hn::Add(da, hn::ShiftRight<8>(hn::Mul(hn::Sub(whole, da), e))));
        const auto db = hn::And(px, byteMask), sb = hn::And(sx, byteMask);
        const auto dg = hn::And(hn::ShiftRight<8>(px), byteMask), sg = hn::And(hn::ShiftRight<8>(sx), byteMask);
        const auto dr = hn::And(hn::ShiftRight<16>(px), byteMask), sr = hn::And(hn::ShiftRight<16>(sx), byteMask);
        const auto result = hn::Or(hn::Or(lerp(db, sb, w), hn::ShiftLeft<8>(lerp(dg, sg, w))),
                                   hn::Or(hn::ShiftLeft<16>(lerp(dr, sr, w)), hn::ShiftLeft<24>(alpha)));
        auto out = hn::IfThenElse(paint, result, px);
        // A source alpha of 1 at weight 128 has share 0, so a clear pixel would receive the
        // source's colour with alpha 0. Clearing by the final alpha removes such leftovers, and
        // using touched covers the pixels that were not painted too.
        if constexpr (ClearEmpty) {
            const auto outAlpha = hn::BitCast(di, hn::ShiftRight<24>(hn::BitCast(du, out)));
            const auto empty = hn::And(touched, hn::Eq(outAlpha, zero));
            out = hn::IfThenElse(empty, zero, out);
        }
        hn::StoreU(hn::BitCast(du, out), du, reinterpret_cast<uint32_t*>(p));
    }
    return i;
}

template <bool KeepAlpha, bool ClearEmpty>
HWY_INLINE void CompositeSpan(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    // KeepAlpha and ClearEmpty are fixed at compile time in the vector passes, but the scalar tail
    // takes them as ordinary arguments. Both must receive the same pair in the same order.
    int32_t i = CompositePixels<KeepAlpha, ClearEmpty>(hn::ScalableTag<int32_t>(), sources, pixels, weights, 0, count);
    i = CompositePixels<KeepAlpha, ClearEmpty>(hn::CappedTag<int32_t, 4>(), sources, pixels, weights, i, count);
    if (i < count)
        CompositeSpan32Scalar(sources + 4 * static_cast<std::ptrdiff_t>(i), pixels + 4 * static_cast<std::ptrdiff_t>(i),
                              weights + i, count - i, KeepAlpha, ClearEmpty);
}

void CompositeSpan32Vec(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha,
                        bool clearEmpty)
{
    // Picks one of four compiled loops by the two flags, so neither is tested per vector.
    if (keepAlpha)
        clearEmpty ? CompositeSpan<true, true>(sources, pixels, weights, count)
                   : CompositeSpan<true, false>(sources, pixels, weights, count);
    else
        clearEmpty ? CompositeSpan<false, true>(sources, pixels, weights, count)
                   : CompositeSpan<false, false>(sources, pixels, weights, count);
}

// The weights of coverages c (0..255): computed as products, or looked up.
template <class DI>
HWY_INLINE hn::Vec<DI> WeightsOf(DI di, const TCVWeightTable& table, hn::Vec<DI> c)
{
    // A negative Product says the weights follow no simple product and must be looked up.
    // Otherwise they are computed, which spares the gather. The scalar tail reads Of in both
    // cases, so whoever fills the table must keep Of[c] equal to (c * Product + 127) div 255 when
    // Product is set.
    if (table.Product < 0)
        return hn::GatherIndex(di, table.Of, c);
    // ProductWeight: (c o + 127) div 255.
    return Div255(di, hn::Add(hn::Mul(c, hn::Set(di, table.Product)), hn::Set(di, 127)));
}

template <class DI>
HWY_INLINE int32_t MaskWeights(DI di, const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t i,
                               int32_t count)
{
    const hn::Rebind<uint8_t, DI> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    for (; i + n <= count; i += n) {
        const auto m = hn::PromoteTo(di, hn::LoadU(d8, mask + i));
        const auto w = WeightsOf(di, table, m);
        // The zero test is made on the mask byte and not on the weight, so a touched pixel of
        // weight 0 stays distinct from an untouched one.
        hn::StoreU(hn::IfThenElse(hn::Eq(m, hn::Zero(di)), hn::Set(di, kSpanSkip), w), di, weights + i);
    }
    return i;
}

void MaskWeightsRowVec(const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t count)
{
    int32_t i = MaskWeights(hn::ScalableTag<int32_t>(), mask, table, weights, 0, count);
    i = MaskWeights(hn::CappedTag<int32_t, 4>(), mask, table, weights, i, count);
    // The table is passed on whole to the tail, since it is indexed by mask value; mask and
    // weights move on.
    if (i < count)
        MaskWeightsRowScalar(mask + i, table, weights + i, count - i);
}

template <class DI>
HWY_INLINE int32_t CoverageWeights(DI di, int32_t* row, const TCVWeightTable& table, int32_t i, int32_t count)
{
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto skip = hn::Set(di, kSpanSkip);
    for (; i + n <= count; i += n) {
        const auto c = hn::LoadU(di, row + i);
        const auto skipped = hn::Eq(c, skip);
        // Skipped lanes are set to coverage 0 before the lookup. The gather reads memory for each
        // lane, and the negative skip mark would make it read in front of the table. The mark is
        // put back in the store below.
        const auto w = WeightsOf(di, table, hn::IfThenZeroElse(skipped, c));
        hn::StoreU(hn::IfThenElse(skipped, skip, w), di, row + i);
    }
    return i;
}

void CoverageWeightsRowVec(int32_t* row, const TCVWeightTable& table, int32_t count)
{
    // The passes work in place on neighbouring parts of the row and do not overlap, so no entry is
    // converted twice.
    int32_t i = CoverageWeights(hn::ScalableTag<int32_t>(), row, table, 0, count);
    i = CoverageWeights(hn::CappedTag<int32_t, 4>(), row, table, i, count);
    if (i < count)
        CoverageWeightsRowScalar(row + i, table, count - i);
}

// Rule is a template argument, so each rule gets its own loop without a switch per pixel. The
// results have to match CoverageRowScalar, which finishes the same row.
template <int Rule, class DI>
HWY_INLINE int32_t CoveragePixels(DI di, const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection,
                                  const uint8_t* grain, uint8_t* maskOut, int32_t* coverage, int32_t i, int32_t count)
{
    const hn::Rebind<uint8_t, DI> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const auto zero = hn::Zero(di);
    const auto skip = hn::Set(di, kSpanSkip);
    const auto full = hn::Set(di, 255);
    const int32_t g = rule.Grain;
    for (; i + n <= count; i += n) {
        const auto m = hn::PromoteTo(di, hn::LoadU(d8, mask + i));
        auto touched = hn::Not(hn::Eq(m, zero));
        auto a = m;
        if (selection != nullptr) {
            const auto sv = hn::PromoteTo(di, hn::LoadU(d8, selection + i));
            touched = hn::AndNot(hn::Eq(sv, zero), touched);
            // Mask and selection are multiplied: mask 200 under selection 128 gives 25600 div 255
            // = 100. touched is taken from the two inputs and not from the product, so a pixel
            // whose product rounds down to 0 still counts as touched.
            a = Div255(di, hn::Mul(m, sv));
        }
        // With nothing touched, maskOut needs no write: CoverageRowWalk passes the mask row itself
        // there, and untouched bytes keep their value.
        if (hn::AllFalse(di, touched)) {
            hn::StoreU(skip, di, coverage + i);
            continue;
        }
        hn::Vec<DI> c = a;
        if constexpr (Rule != crPlain) {
            const auto p = hn::PromoteTo(di, hn::LoadU(d8, grain + i));
            if constexpr (Rule == crGrainyFlat) {
                // Paper value 255 gives full coverage at any grain, and paper value 0 gives 255 -
                // g. For g = 100, paper value 128 gives (12800 + 39525) div 255 = 205. The mask
                // value does not enter beyond deciding what is touched.
                c = Div255(di, hn::Add(hn::Mul(hn::Set(di, g), p), hn::Set(di, (255 - g) * 255)));
            } else if constexpr (Rule == crGrainySoft) {
                // Example with g = 128, paper value 200 and a = 128: the first product gives 100,
                // the second 12800 div 255 = 50. Each product is rounded down by itself, as in the
                // scalar rule, so the two divisions must not be merged.
                c = Div255(di, hn::Mul(Div255(di, hn::Mul(hn::Set(di, g), p)), a));
            } else if constexpr (Rule == crGrainyEdge) {
                const auto v = Div255(di, hn::Mul(Div255(di, hn::Mul(hn::Set(di, 255 - g), p)), a));
                // Greater than 19 is the whole-number form of the scalar rule's limit of 20. With
                // g = 128, paper value 200 and a = 255 the value is 99, so the pixel gets 255.
                c = hn::IfThenElseZero(hn::Gt(v, hn::Set(di, 19)), full);
            } else {
                const auto h = hn::Min(hn::Max(hn::Sub(p, hn::Set(di, rule.Threshold)), zero), full);
                // HardTable has to be set for this rule; CoverageRowWalk fills it in for grainy
                // hard and leaves it null for the others, which do not reach this branch.
                c = hn::GatherIndex(di, rule.HardTable, Div255(di, hn::Mul(a, h)));
            }
        }
        // Untouched lanes store their own mask byte again, because a vector store cannot leave
        // single lanes out. Touched lanes store the coverage, even a 0 that is skipped below.
        if (maskOut != nullptr)
            hn::StoreU(hn::DemoteTo(d8, hn::IfThenElse(touched, c, m)), d8, maskOut + i);
        auto paint = touched;
        if constexpr (Rule == crGrainyEdge || Rule == crGrainyHard)
            paint = hn::AndNot(hn::Eq(c, zero), paint);
        hn::StoreU(hn::IfThenElse(paint, c, skip), di, coverage + i);
    }
    return i;
}

template <int Rule>
HWY_INLINE void CoverageRowOf(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection,
                              const uint8_t* grain, uint8_t* maskOut, int32_t* coverage, int32_t count)
{
    int32_t i = CoveragePixels<Rule>(hn::ScalableTag<int32_t>(), rule, mask, selection, grain, maskOut, coverage, 0,
                                     count);
    i = CoveragePixels<Rule>(hn::CappedTag<int32_t, 4>(), rule, mask, selection, grain, maskOut, coverage, i, count);
    // Selection, grain and maskOut may be null, which tells the scalar routine that there is none.
    // They are moved on only when set, so that null stays null.
    if (i < count)
        CoverageRowScalar(rule, mask + i, selection != nullptr ? selection + i : nullptr,
                          grain != nullptr ? grain + i : nullptr, maskOut != nullptr ? maskOut + i : nullptr,
                          coverage + i, count - i);
}

void CoverageRowVec(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection, const uint8_t* grain,
                    uint8_t* maskOut, int32_t* coverage, int32_t count)
{
    // Turns the rule known at run time into the compiled loop for it. A rule added to the enum
    // needs its own case here, or it would run as the plain rule in the vector passes.
    switch (rule.Rule) {
    case crGrainyFlat: CoverageRowOf<crGrainyFlat>(rule, mask, selection, grain, maskOut, coverage, count); break;
    case crGrainySoft: CoverageRowOf<crGrainySoft>(rule, mask, selection, grain, maskOut, coverage, count); break;
    case crGrainyEdge: CoverageRowOf<crGrainyEdge>(rule, mask, selection, grain, maskOut, coverage, count); break;
    case crGrainyHard: CoverageRowOf<crGrainyHard>(rule, mask, selection, grain, maskOut, coverage, count); break;
    default: CoverageRowOf<crPlain>(rule, mask, selection, grain, maskOut, coverage, count); break;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace pc_dabspans
// Ends the region compiled for a special instruction set. The entry points below are compiled once
// for the base target, so they can run on a processor without the newer instructions.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace pc_dabspans {
// Each export makes a table of the routine's versions, one per compiled target, which
// HWY_DYNAMIC_DISPATCH reads. A new vector routine needs its line here as well as an entry point
// below.
HWY_EXPORT(ShiftMaskRowVec);
HWY_EXPORT(PaintColorSpan32Vec);
HWY_EXPORT(PaintCoverageSpan32Vec);
HWY_EXPORT(PaintProductSpan32Vec);
HWY_EXPORT(PaintColorsSpan32Vec);
HWY_EXPORT(BuildUpSpan32Vec);
HWY_EXPORT(PaintColorSpan24Vec);
HWY_EXPORT(PaintColorsSpan24Vec);
HWY_EXPORT(EraseAlphaSpan32Vec);
HWY_EXPORT(MixSpan32Vec);
HWY_EXPORT(CompositeSpan32Vec);
HWY_EXPORT(MaskWeightsRowVec);
HWY_EXPORT(CoverageWeightsRowVec);
HWY_EXPORT(CoverageRowVec);
}  // namespace pc_dabspans

// Calls the version for the best instruction set the running processor offers. The entry points
// below work the same way, and the result must not depend on which version is chosen.
void ShiftMaskRow(const uint8_t* row, const uint8_t* up, uint8_t* out, int32_t width, const TCVMaskShiftWeights& w)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::ShiftMaskRowVec)(row, up, out, width, w);
}

void PaintColorSpan32(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintColorSpan32Vec)(colour, pixels, weights, count, keepAlpha);
}

void PaintCoverageSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, const int32_t* weightOf,
                         int32_t count, bool keepAlpha)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintCoverageSpan32Vec)(colour, pixels, coverage, weightOf, count, keepAlpha);
}

void PaintProductSpan32(const uint8_t* colour, uint8_t* pixels, const uint8_t* coverage, int32_t opacity,
                        int32_t count, bool keepAlpha)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintProductSpan32Vec)(colour, pixels, coverage, opacity, count, keepAlpha);
}

// Colours, pixels and weights must each hold count entries, since the vector loops load whole
// groups without looking at the skip marks first.
void PaintColorsSpan32(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintColorsSpan32Vec)(colours, pixels, weights, count, keepAlpha);
}

void BuildUpSpan32(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::BuildUpSpan32Vec)(colour, pixels, weights, count, keepAlpha);
}

void PaintColorSpan24(const uint8_t* colour, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintColorSpan24Vec)(colour, pixels, weights, count);
}

void PaintColorsSpan24(const uint32_t* colours, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::PaintColorsSpan24Vec)(colours, pixels, weights, count);
}

// Weights must be 0 to 255 or kSpanSkip: the scalar tail uses 255 - weight to form an index into
// the division table.
void EraseAlphaSpan32(uint8_t* pixels, const int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::EraseAlphaSpan32Vec)(pixels, weights, count);
}

void MixSpan32(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::MixSpan32Vec)(sources, pixels, weights, count);
}

void CompositeSpan32(const uint8_t* sources, uint8_t* pixels, const int32_t* weights, int32_t count, bool keepAlpha,
                     bool clearEmpty)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::CompositeSpan32Vec)(sources, pixels, weights, count, keepAlpha, clearEmpty);
}

void MaskWeightsRow(const uint8_t* mask, const TCVWeightTable& table, int32_t* weights, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::MaskWeightsRowVec)(mask, table, weights, count);
}

// The row holds coverages on entry and weights on return, so it must be passed through once only.
void CoverageWeightsRow(int32_t* row, const TCVWeightTable& table, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::CoverageWeightsRowVec)(row, table, count);
}

// grain may be null for the plain rule only. maskOut is either null or the very row given as mask,
// because the vector version writes the old bytes back for untouched pixels.
void CoverageRow(const TCVCoverageRowRule& rule, const uint8_t* mask, const uint8_t* selection, const uint8_t* grain,
                 uint8_t* maskOut, int32_t* coverage, int32_t count)
{
    HWY_DYNAMIC_DISPATCH(pc_dabspans::CoverageRowVec)(rule, mask, selection, grain, maskOut, coverage, count);
}

#endif  // HWY_ONCE
