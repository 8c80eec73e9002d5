// Compositing speed: every filled cell of the span table, at opacity 255 and
// 128, with opaque, random and transparent source alpha, over 64 x 64,
// 512 x 512 and 4096 x 4096 pixels; beside them pixman compositing the same pixels with its
// counterpart operators, and a plain read-modify-write loop as the memory
// ceiling. Destinations are opaque (a layer composited onto the backdrop);
// 4-byte destinations are also transparent (the first layer composited into
// a cleared tile) and half transparent, restored from a kept copy a few rows
// at a time before they are composited onto, for ours and pixman alike.
//
// Each of our 4-byte-onto-4-byte modes that pixman also has reports
// "x_pixman", its speed as a multiple of pixman's on the same case, and a
// table of these ratios (medians over the repetitions) is printed when the
// run ends.

#include "bench/DenseDocument.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_CompositeBlendHelper.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_TileTypes.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "bench/BlendCeiling-inl.h"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "bench/BlendCeiling-inl.h"

#if HWY_ONCE
namespace bench_ceiling {
HWY_EXPORT(XorInto);
}  // namespace bench_ceiling
#endif

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const kAlphaNames[] = {"opaque", "random", "transparent"};
const char* const kDestNames[] = {"opaque", "transparent", "half"};

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Pixels = std::unique_ptr<uint8_t[], AlignedFree>;

Pixels Allocate(size_t bytes)
{
    return Pixels(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~size_t(63))));
}

uint32_t NextRandom(uint64_t& state)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 16);
}

// Source pixels of a format, alpha kind and size, made once and shared.
const uint8_t* SourcePixels(int bytes, int alphaKind, int side)
{
    static std::map<std::tuple<int, int, int>, Pixels> cache;
    auto& slot = cache[{bytes, alphaKind, side}];
    if (!slot) {
        const size_t count = size_t(side) * side;
        slot = Allocate(count * bytes);
        uint64_t state = 0x9E3779B97F4A7C15ull + bytes * 31 + alphaKind;
        for (size_t i = 0; i < count * bytes; ++i)
            slot[i] = static_cast<uint8_t>(NextRandom(state));
        const int alphaByte = bytes == 4 ? 3 : 2;  // relief weight is byte 2
        if (bytes >= 3)
            for (size_t i = 0; i < count; ++i) {
                uint8_t& a = slot[i * bytes + alphaByte];
                if (alphaKind == 0)
                    a = 255;
                else if (alphaKind == 2)
                    a = 0;
            }
    }
    return slot.get();
}

// A destination of random colours: opaque (alpha or relief weight 255),
// transparent (alpha 0) or half transparent (alpha 1..254 at random).
Pixels DestinationPixels(int bytes, int side, int alphaByte, int destKind = 0)
{
    const size_t count = size_t(side) * side;
    Pixels p = Allocate(count * bytes);
    uint64_t state = 0x2545F4914F6CDD1Dull + bytes;
    for (size_t i = 0; i < count * bytes; ++i)
        p[i] = static_cast<uint8_t>(NextRandom(state));
    if (alphaByte >= 0)
        for (size_t i = 0; i < count; ++i)
            p[i * bytes + alphaByte] = destKind == 0 ? 255 : destKind == 1 ? 0 : uint8_t(1 + p[i * bytes + alphaByte] % 254);
    return p;
}

// Rows composited between two restores of a destination that is not opaque:
// about 32 KB, so that the restored rows are still in the cache.
int RestoreRows(int side) { return std::max(1, 8192 / side); }

// Mpx/s of the runs so far, keyed by operator, opacity, alpha kind, size and
// destination kind; every run is kept with its iteration count.
using Key = std::tuple<std::string, int, int, int, int>;
struct Sample {
    int64_t iterations;
    double mpx;
};
using Samples = std::vector<Sample>;
// Kept until the process ends (never freed), so the summary printed by a
// static destructor can still read them.
std::map<Key, Samples>& PixmanResults()
{
    static auto* results = new std::map<Key, Samples>;
    return *results;
}

// The median over the repetitions: the runs of the final iteration count
// (the library's shorter runs that look for that count are left out).
double Median(const Samples& samples)
{
    int64_t most = 0;
    for (const Sample& s : samples)
        most = std::max(most, s.iterations);
    std::vector<double> v;
    for (const Sample& s : samples)
        if (s.iterations == most)
            v.push_back(s.mpx);
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

size_t Repetitions(const Samples& samples)
{
    int64_t most = 0;
    size_t count = 0;
    for (const Sample& s : samples)
        if (s.iterations > most) {
            most = s.iterations;
            count = 1;
        } else if (s.iterations == most) {
            ++count;
        }
    return count;
}

struct Ratio {
    Samples ours, pixman;
};
std::map<Key, Ratio>& Ratios()
{
    static auto* ratios = new std::map<Key, Ratio>;
    return *ratios;
}

// Prints the ratio table when the program ends.
struct Summary {
    ~Summary()
    {
        if (Ratios().empty())
            return;
        std::printf("\nSpeed as a multiple of pixman (4 bytes onto 4 bytes; medians of %zu "
                    "repetition(s))\n",
                    Repetitions(Ratios().begin()->second.ours));
        std::printf("%-14s %4s %-12s %5s %-12s %12s %12s %8s\n", "operator", "O", "source", "size", "destination",
                    "ours Mpx/s", "pixman Mpx/s", "ratio");
        for (const auto& [key, r] : Ratios()) {
            const double ours = Median(r.ours), pixman = Median(r.pixman);
            std::printf("%-14s %4d %-12s %5d %-12s %12.1f %12.1f %8.2f\n", std::get<0>(key).c_str(),
                        std::get<1>(key), kAlphaNames[std::get<2>(key)], std::get<3>(key),
                        kDestNames[std::get<4>(key)], ours, pixman, ours / pixman);
        }
    }
} summary;

template <typename Body>
double RunTimed(benchmark::State& state, size_t pixels, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mpx = double(pixels) * double(state.iterations()) / seconds / 1e6;
    state.SetItemsProcessed(int64_t(pixels) * state.iterations());
    state.counters["Mpx/s"] = mpx;
    return mpx;
}

int DestBytes(int s, int d) { return s == pfRelief && d == pfRGBA ? 4 : FormatBytesPerPixel(d); }

int AlphaByteOf(int format) { return format == pfRGBA ? 3 : (format == pfRelief ? 2 : -1); }

const std::map<int, std::string>& PixmanNames()
{
    static const std::map<int, std::string> names = {
        {bmBlend, "OVER"},         {bmMultiply, "MULTIPLY"}, {bmScreen, "SCREEN"},
        {bmOverlay, "OVERLAY"},    {bmDarken, "DARKEN"},     {bmLighten, "LIGHTEN"},
        {bmDifference, "DIFFERENCE"}, {bmSoftLight, "SOFT_LIGHT"}, {bmColorDodge, "COLOR_DODGE"},
        {bmHue, "HSL_HUE"},        {bmSaturation, "HSL_SATURATION"}, {bmColor, "HSL_COLOR"},
        {bmLuminance, "HSL_LUMINOSITY"}};
    return names;
}

void BM_Span(benchmark::State& state, int s, int d, int mode)
{
    const int opacity = int(state.range(0)), alphaKind = int(state.range(1)), side = int(state.range(2));
    const int destKind = int(state.range(3));
    const int sb = FormatBytesPerPixel(s), db = DestBytes(s, d);
    const uint8_t* src = SourcePixels(sb, alphaKind, side);
    Pixels dst = DestinationPixels(db, side, s == pfRelief ? 2 : AlphaByteOf(d), destKind);
    Pixels kept = DestinationPixels(db, side, s == pfRelief ? 2 : AlphaByteOf(d), destKind);
    const TFGESpanBlendProc span = SpanBlendTable[s][d][mode];
    const size_t pixels = size_t(side) * side;
    const int step = RestoreRows(side);
    const size_t rowBytes = size_t(side) * db;
    // Whole rows, as layers are composited.
    const double mpx = RunTimed(state, pixels, [&] {
        if (destKind == 0) {
            for (int y = 0; y < side; ++y)
                span(src + size_t(y) * side * sb, dst.get() + size_t(y) * rowBytes, side, uint8_t(opacity));
        } else {
            for (int y0 = 0; y0 < side; y0 += step) {
                const int rows = std::min(step, side - y0);
                std::memcpy(dst.get() + size_t(y0) * rowBytes, kept.get() + size_t(y0) * rowBytes, rows * rowBytes);
                for (int y = y0; y < y0 + rows; ++y)
                    span(src + size_t(y) * side * sb, dst.get() + size_t(y) * rowBytes, side, uint8_t(opacity));
            }
        }
        benchmark::ClobberMemory();
    });
    if (s == pfRGBA && d == pfRGBA) {
        const auto name = PixmanNames().find(mode);
        if (name != PixmanNames().end()) {
            const Key key{name->second, opacity, alphaKind, side, destKind};
            const auto p = PixmanResults().find(key);
            if (p != PixmanResults().end() && !p->second.empty()) {
                // Against pixman's latest repetition; the summary pairs the
                // medians of all of them.
                state.counters["x_pixman"] = mpx / p->second.back().mpx;
                Ratio& r = Ratios()[key];
                r.ours.push_back({int64_t(state.iterations()), mpx});
                r.pixman = p->second;
            }
        }
    }
}

void BM_Pixman(benchmark::State& state, pixman_op_t op, std::string name)
{
    const int opacity = int(state.range(0)), alphaKind = int(state.range(1)), side = int(state.range(2));
    const int destKind = int(state.range(3));
    const size_t pixels = size_t(side) * side;
    // The same pixels, premultiplied as pixman keeps them.
    const uint8_t* straight = SourcePixels(4, alphaKind, side);
    Pixels src = Allocate(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = straight + 4 * i;
        uint8_t* q = src.get() + 4 * i;
        for (int k = 0; k < 3; ++k)
            q[k] = uint8_t((p[k] * p[3] + 127) / 255);
        q[3] = p[3];
    }
    Pixels dst = DestinationPixels(4, side, 3, destKind);
    // pixman keeps destinations premultiplied too.
    Pixels kept = DestinationPixels(4, side, 3, destKind);
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* q = kept.get() + 4 * i;
        for (int k = 0; k < 3; ++k)
            q[k] = uint8_t((q[k] * q[3] + 127) / 255);
    }
    std::memcpy(dst.get(), kept.get(), pixels * 4);
    const int step = RestoreRows(side);
    const size_t rowBytes = size_t(side) * 4;
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side,
                                                      reinterpret_cast<uint32_t*>(src.get()), side * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side,
                                                    reinterpret_cast<uint32_t*>(dst.get()), side * 4);
    pixman_image_t* mask = nullptr;
    if (opacity < 255) {
        const uint16_t a = uint16_t(opacity * 257);
        const pixman_color_t c{0, 0, 0, a};
        mask = pixman_image_create_solid_fill(&c);
    }
    const double mpx = RunTimed(state, pixels, [&] {
        if (destKind == 0) {
            pixman_image_composite32(op, source, mask, dest, 0, 0, 0, 0, 0, 0, side, side);
        } else {
            for (int y0 = 0; y0 < side; y0 += step) {
                const int rows = std::min(step, side - y0);
                std::memcpy(dst.get() + size_t(y0) * rowBytes, kept.get() + size_t(y0) * rowBytes, rows * rowBytes);
                pixman_image_composite32(op, source, mask, dest, 0, y0, 0, 0, 0, y0, side, rows);
            }
        }
        benchmark::ClobberMemory();
    });
    PixmanResults()[{name, opacity, alphaKind, side, destKind}].push_back({int64_t(state.iterations()), mpx});
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(source);
    pixman_image_unref(dest);
}

// The memory ceiling: every destination pixel read, changed and written, row
// by row as the spans run, on the instruction set the engine's spans use.
void BM_ReadModifyWrite(benchmark::State& state)
{
    const int side = int(state.range(2));
    const size_t pixels = size_t(side) * side;
    const auto* src = reinterpret_cast<const uint32_t*>(SourcePixels(4, 1, side));
    Pixels dstPixels = DestinationPixels(4, side, 3);
    auto* dst = reinterpret_cast<uint32_t*>(dstPixels.get());
    RunTimed(state, pixels, [&] {
        for (int y = 0; y < side; ++y)
            HWY_DYNAMIC_DISPATCH(bench_ceiling::XorInto)(src + size_t(y) * side, dst + size_t(y) * side, size_t(side));
        benchmark::ClobberMemory();
    });
}

// The dense 4-layer 4096 x 4096 document composited by tiles: every display
// tile of its projection made anew as a view gets it (cleared to
// transparent, then each layer blended onto it), beside pixman compositing
// the same 64 x 64 tiles, each a block of its own, from the same pixels
// (premultiplied, as pixman keeps them) with OVER.
TFGEDocument& DenseDocument()
{
    static std::unique_ptr<TFGEDocument> doc = MakeDenseDocument();
    return *doc;
}

Samples& DensePixmanResults()
{
    static auto* samples = new Samples;
    return *samples;
}

constexpr int kDenseSide = 4096;

void BM_DenseTilesPixman(benchmark::State& state)
{
    TFGEDocument& doc = DenseDocument();
    const size_t pixels = size_t(kDenseSide) * kDenseSide;
    std::vector<Pixels> layers;
    std::vector<pixman_image_t*> sources;
    for (TFGECustomLayer* item : doc.Layers()->Items()) {
        auto* layer = static_cast<TFGEBitmapLayer*>(item);
        Pixels p = Allocate(pixels * 4);
        TileManagerReadRect(layer->Bitmap()->TileManager(), 0, 0, kDenseSide - 1, kDenseSide - 1, p.get(),
                            kDenseSide * 4);
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* q = p.get() + 4 * i;
            for (int k = 0; k < 3; ++k)
                q[k] = uint8_t((q[k] * q[3] + 127) / 255);
        }
        sources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kDenseSide, kDenseSide,
                                                   reinterpret_cast<uint32_t*>(p.get()), kDenseSide * 4));
        layers.push_back(std::move(p));
    }
    constexpr int kTile = 64;
    const int perRow = kDenseSide / kTile;
    Pixels tiles = Allocate(pixels * 4);
    std::vector<pixman_image_t*> dests;
    for (int t = 0; t < perRow * perRow; ++t)
        dests.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, kTile, kTile,
                                                 reinterpret_cast<uint32_t*>(tiles.get() + size_t(t) * kTile * kTile * 4),
                                                 kTile * 4));
    const double mpx = RunTimed(state, pixels, [&] {
        for (int t = 0; t < perRow * perRow; ++t) {
            std::memset(tiles.get() + size_t(t) * kTile * kTile * 4, 0, kTile * kTile * 4);
            const int x = (t % perRow) * kTile, y = (t / perRow) * kTile;
            for (pixman_image_t* source : sources)
                pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dests[size_t(t)], x, y, 0, 0, 0, 0, kTile,
                                         kTile);
        }
        benchmark::ClobberMemory();
    });
    DensePixmanResults().push_back({int64_t(state.iterations()), mpx});
    for (pixman_image_t* image : dests)
        pixman_image_unref(image);
    for (pixman_image_t* image : sources)
        pixman_image_unref(image);
}

void BM_DenseTiles(benchmark::State& state)
{
    TFGEImageProjection projection(&DenseDocument(), pfRGBA);
    TTileManager* tiles = projection.GetFullTiles();
    const int32_t count = tiles->Columns * tiles->Rows;
    const double mpx = RunTimed(state, size_t(kDenseSide) * kDenseSide, [&] {
        for (int32_t index = 0; index < count; ++index) {
            TileManagerInvalidateTile(tiles, index);
            pTile t = TileManagerGetTile(tiles, index, true, false);
            benchmark::DoNotOptimize(t->Data);
            TileUnlock(t, false);
        }
    });
    if (!DensePixmanResults().empty())
        state.counters["x_pixman"] = mpx / Median(DensePixmanResults());
}

// Registers a benchmark twice: the small sizes, and 4096 x 4096 with a
// longer minimum time so that each repetition runs a few dozen iterations.
// 4-byte destinations (allDests) are also transparent and half transparent.
template <typename... Args>
void Register(const std::string& name, bool allDests, Args&&... args)
{
    const std::vector<int64_t> dests = allDests ? std::vector<int64_t>{0, 1, 2} : std::vector<int64_t>{0};
    for (const bool large : {false, true}) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), args...);
        b->ArgNames({"O", "alpha", "size", "dest"})
            ->ArgsProduct({{255, 128}, {0, 1, 2}, large ? std::vector<int64_t>{4096} : std::vector<int64_t>{64, 512},
                           dests})
            ->UseRealTime()
            ->MinTime(large ? 0.5 : 0.05)
            ->Unit(benchmark::kMicrosecond);
    }
}

const char* FormatName(int f)
{
    static const char* const names[] = {"none", "gray", "rgb", "rgba", "relief"};
    return names[f];
}

const char* const kModeNames[] = {
    "Raw",        "Blend",     "Multiply",  "Darken",     "ColorBurn",   "LinearBurn", "Lighten",
    "Screen",     "ColorDodge", "LinearDodge", "Overlay", "SoftLight",   "HardLight",  "VividLight",
    "LinearLight", "PinLight", "HardMix",   "Difference", "Exclusion",   "Additive",   "Reflect",
    "Glow",       "Heat",      "Freeze",    "Average",    "BrightLight", "Negation",   "Substractive",
    "Color",      "Hue",       "Saturation", "Luminance", "BlendPreMult", "Custom"};

[[maybe_unused]] const bool registered = [] {
    // This may run before the engine's own start-up code: fill the tables
    // here (filling them again later does no harm).
    InitBlendLookupTables();
    InitCompositeTables();
    const std::pair<pixman_op_t, const char*> ops[] = {
        {PIXMAN_OP_OVER, "OVER"},       {PIXMAN_OP_MULTIPLY, "MULTIPLY"}, {PIXMAN_OP_SCREEN, "SCREEN"},
        {PIXMAN_OP_OVERLAY, "OVERLAY"}, {PIXMAN_OP_DARKEN, "DARKEN"},     {PIXMAN_OP_LIGHTEN, "LIGHTEN"},
        {PIXMAN_OP_DIFFERENCE, "DIFFERENCE"}, {PIXMAN_OP_SOFT_LIGHT, "SOFT_LIGHT"},
        {PIXMAN_OP_COLOR_DODGE, "COLOR_DODGE"}, {PIXMAN_OP_HSL_HUE, "HSL_HUE"},
        {PIXMAN_OP_HSL_SATURATION, "HSL_SATURATION"}, {PIXMAN_OP_HSL_COLOR, "HSL_COLOR"},
        {PIXMAN_OP_HSL_LUMINOSITY, "HSL_LUMINOSITY"}};
    // pixman first, so that our runs can report their ratio to it.
    for (const auto& [op, name] : ops)
        Register(std::string("pixman/") + name, true, BM_Pixman, op, std::string(name));
    Register("ceiling/read_modify_write", false, BM_ReadModifyWrite);
    benchmark::RegisterBenchmark("dense_tiles/pixman", BM_DenseTilesPixman)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dense_tiles/ours", BM_DenseTiles)->UseRealTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
    for (int s = 1; s < kPixelFormatCount; ++s)
        for (int d = 1; d < kPixelFormatCount; ++d)
            for (int m = 0; m < kBlendModeCount; ++m)
                if (SpanBlendTable[s][d][m] != CompositeNothingSpan) {
                    const std::string name =
                        std::string("span/") + FormatName(s) + "->" + FormatName(d) + "/" + kModeNames[m];
                    Register(name, s == pfRGBA && d == pfRGBA, BM_Span, s, d, m);
                }
    return true;
}();

}  // namespace
