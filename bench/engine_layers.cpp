// Layer painting and map drawing: tiles per second of a document's tile
// paint (with and without relief), megapixels per second of scaled and
// transformed drawing, beside pixman's nearest-neighbour transform of the
// same sizes in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_Transformation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <memory>
#include <vector>

namespace {

void Fill(TFGEBitmap* b, uint32_t seed)
{
    const int w = b->Width(), h = b->Height();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = PackARGB(uint8_t(x + seed), uint8_t(y), uint8_t(x ^ y), uint8_t(96 + (x + y + seed) % 160));
        TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w * 4);
    }
}

// Relief of varied normals and weights over the whole bitmap.
void PaintRelief(TFGEBitmap* b, int seed)
{
    const int w = b->Width(), h = b->Height();
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row.data() + size_t(x) * 3;
            p[0] = uint8_t(96 + (x * 3 + seed) % 64);
            p[1] = uint8_t(96 + (y * 5 + x) % 64);
            p[2] = uint8_t(64 + (x + y + seed) % 192);
        }
        TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w * 3);
    }
}

// Relief as strokes leave it: wavy bands 30 pixels wide, 200 apart, highest
// along their middle and of weight 0 beside them; tiles no band touches stay
// never painted.
void PaintReliefStrokes(TFGEBitmap* b, int seed)
{
    const int w = b->Width(), h = b->Height();
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        bool any = false;
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row.data() + size_t(x) * 3;
            const double middle = 100 + seed + 20 * std::sin(x / 50.0);
            const double off = std::fmod(std::fabs(y - middle), 200.0);
            const double dist = std::min(off, 200.0 - off);
            if (dist < 15) {
                const double slope = (y - middle) - 200.0 * std::round((y - middle) / 200.0);
                p[0] = uint8_t(128 + 3 * slope);
                p[1] = uint8_t(128 + std::cos(x / 50.0) * 40);
                p[2] = uint8_t(std::lround(255 * (1 - dist * dist / 225.0)));
                any = true;
            } else {
                p[0] = 128, p[1] = 128, p[2] = 0;
            }
        }
        if (any)
            TileManagerWriteRect(b->TileManager(), 0, y, w - 1, y, row.data(), w * 3);
    }
}

// A 1024 x 1024 document of `layers` half-transparent layers, with relief
// unless told otherwise (relief 2: painted over every layer, 3: painted in
// strokes on every other layer, 1: made but never painted); with
// `transformed`, the top layer is turned by 30 degrees.
std::unique_ptr<TFGEDocument> MakeDocument(int layers, bool transformed, int relief = 1)
{
    auto doc = std::make_unique<TFGEDocument>(1024, 1024, 72);
    for (int i = 0; i < layers; ++i) {
        auto* layer = doc->Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(1024, 1024, pfRGBA);
        Fill(layer->Bitmap(), uint32_t(i * 13));
        if (relief)
            layer->AllocateImpasto();
        if (relief == 2)
            PaintRelief(layer->ReliefBitmap(), i * 17);
        if (relief == 3 && i % 2 == 1)
            PaintReliefStrokes(layer->ReliefBitmap(), i * 37);
        layer->SetLocation({0, 0, 1024, 1024});
    }
    if (transformed) {
        auto* top = static_cast<TFGEBitmapLayer*>(doc->Layers()->GetItem(layers - 1));
        top->SetPivot({512, 512});
        top->SetRotation(30);
        top->SetTransformed(true);
    }
    return doc;
}

void BM_DocumentTilePaint(benchmark::State& state)
{
    const auto doc = MakeDocument(int(state.range(0)), state.range(1) != 0);
    TFGEBuffer colour, relief;
    colour.SetSize(64, 64, 4);
    relief.SetSize(64, 64, 3);
    int tile = 0;
    for (auto _ : state) {
        // Tiles of the middle of the canvas, where every layer covers them.
        const int tx = 4 + tile % 8, ty = 4 + (tile / 8) % 8;
        ++tile;
        const TFGERect rect{tx * 64, ty * 64, tx * 64 + 64, ty * 64 + 64};
        colour.Clear();
        relief.Clear();
        for (TFGECustomLayer* layer : doc->Layers()->Items())
            if (layer->Visible())
                layer->Paint(&colour, &relief, rect);
        benchmark::DoNotOptimize(colour.Data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocumentTilePaint)->ArgNames({"layers", "transformed"})->Args({1, 0})->Args({5, 0})->Args({20, 0})
    ->Args({1, 1})->Args({5, 1})->Args({20, 1});

// A display tile of the projection composited anew from a 5-layer document,
// the way a view gets it: without relief, with relief made but never painted,
// with relief of mixed weights painted everywhere (relief buffer, layers'
// relief and the shading), and with relief painted in strokes.
void BM_ProjectionTile(benchmark::State& state)
{
    const int relief = int(state.range(0));
    const auto doc = MakeDocument(5, false, relief);
    TFGEImpasto model;
    CurrentImpasto.store(&model);
    TFGEImageProjection projection(doc.get(), pfRGBA);
    TTileManager* tiles = projection.GetFullTiles();
    int tile = 0;
    for (auto _ : state) {
        const int index = (4 + tile % 8) + (4 + (tile / 8) % 8) * tiles->Columns;
        ++tile;
        TileManagerInvalidateTile(tiles, index);
        pTile t = TileManagerGetTile(tiles, index, true, false);
        benchmark::DoNotOptimize(t->Data);
        TileUnlock(t, false);
    }
    CurrentImpasto.store(nullptr);
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectionTile)->ArgName("none0_unpainted1_painted2_strokes3")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// DrawBitmapRect into a 1024 x 1024 back buffer at a scale (per mille).
void BM_DrawBitmapRect(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 1000.0;
    const int32_t side = 1024;
    const int32_t sourceSide = int32_t(side / scale);
    TFGEBitmap source;
    source.SetSize(sourceSide, sourceSide, pfRGBA);
    Fill(&source, 1);
    TFGEBackBuffer back(true);
    back.SetSize(side, side, pfRGBA);
    MagnifyingDraw = scale >= 1.0;
    const TFGEDrawRecord record{{0, 0, side, side}, {0, 0, side, side}, {0, 0, sourceSide, sourceSide},
                                SpanBlendTable[pfRGBA][pfRGBA][bmBlend]};
    for (auto _ : state) {
        DrawBitmapRect(&back, &source, record);
        benchmark::DoNotOptimize(back.Pixels());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * side * side / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawBitmapRect)->ArgName("scale_permille")->Arg(250)->Arg(1000)->Arg(4000);

// A 1024 x 1024 bitmap turned by 30 degrees into a 1024 x 1024 back buffer.
void CopyPixel(void*, int32_t, int32_t, uint8_t alpha, uint32_t* dest, const uint8_t* source)
{
    PixelBlendTable[pfRGBA][pfRGBA][bmBlend](source, dest, alpha);
}

void BlendRow(void*, int32_t, int32_t, int32_t count, uint8_t alpha, uint32_t* dest, const uint8_t* source)
{
    SpanBlendTable[pfRGBA][pfRGBA][bmBlend](source, dest, count, alpha);
}

// mode 0: onto the back buffer with a blend call per pixel; 1: into a
// composing buffer through the span routine; 2: onto the back buffer
// through a row routine.
void BM_TransformedDraw30(benchmark::State& state)
{
    TFGEBitmap source;
    source.SetSize(1024, 1024, pfRGBA);
    Fill(&source, 2);
    TFGEBackBuffer back(true);
    back.SetSize(1024, 1024, pfRGBA);
    TFGEAffineTransformation t;
    t.SetSourceRect(0, 0, 1023, 1023);
    t.Rotate(512, 512, 30);
    t.PrepareTransform();
    const int64_t mode = state.range(0);
    TFGEBuffer buffer;
    buffer.SetSize(1024, 1024, 4);
    const TFGERect all{0, 0, 1024, 1024};
    for (auto _ : state) {
        if (mode == 1)
            TransformBitmapToBuffer(&buffer, &source,
                                    {&t, all, all, all, {0, 0, 1023, 1023}, 0, 0,
                                     PixelBlendTable[pfRGBA][pfRGBA][bmBlend], SpanBlendTable[pfRGBA][pfRGBA][bmBlend]});
        else
            TransformBitmapToMap(&back, &source, {&t, all, &CopyPixel, nullptr, 0, mode == 2 ? &BlendRow : nullptr});
        benchmark::DoNotOptimize(back.Pixels());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * 1024 * 1024 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TransformedDraw30)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2);

// pixman's counterparts: OVER through a nearest-neighbour transform from a
// source of the same pixels into a 1024 x 1024 destination, turned by 30
// degrees about the middle, or reduced from a source 1/scale as wide.
struct PixmanImages {
    std::vector<uint32_t> src, dst;
    pixman_image_t* source = nullptr;
    pixman_image_t* dest = nullptr;
    PixmanImages(int sourceSide, int destSide, uint32_t seed)
        : src(size_t(sourceSide) * sourceSide), dst(size_t(destSide) * destSide, 0xFF808080u)
    {
        for (int y = 0; y < sourceSide; ++y)
            for (int x = 0; x < sourceSide; ++x)
                src[size_t(y) * sourceSide + x] =
                    PackARGB(uint8_t(x + seed), uint8_t(y), uint8_t(x ^ y), uint8_t(96 + (x + y + seed) % 160));
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, sourceSide, sourceSide, src.data(), sourceSide * 4);
        dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, destSide, destSide, dst.data(), destSide * 4);
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanImages()
    {
        pixman_image_unref(source);
        pixman_image_unref(dest);
    }
    // OVER through the transform into the whole 1024 x 1024 destination.
    void Run(benchmark::State& state, const pixman_f_transform& f)
    {
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(source, &t);
        for (auto _ : state) {
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, 1024, 1024);
            benchmark::ClobberMemory();
        }
        state.counters["Mpx/s"] =
            benchmark::Counter(double(state.iterations()) * 1024 * 1024 / 1e6, benchmark::Counter::kIsRate);
    }
};

void BM_PixmanRotate30(benchmark::State& state)
{
    PixmanImages images(1024, 1024, 2);
    // Destination to source: the inverse of the turn about (512, 512).
    pixman_f_transform f;
    pixman_f_transform_init_translate(&f, -512, -512);
    pixman_f_transform_rotate(&f, nullptr, std::cos(30.0 * M_PI / 180.0), std::sin(30.0 * M_PI / 180.0));
    pixman_f_transform_translate(&f, nullptr, 512, 512);
    images.Run(state, f);
}
BENCHMARK(BM_PixmanRotate30);

void BM_PixmanScale(benchmark::State& state)
{
    const double scale = double(state.range(0)) / 1000.0;
    const int sourceSide = int(1024 / scale);
    PixmanImages images(sourceSide, 1024, 1);
    pixman_f_transform f;
    pixman_f_transform_init_scale(&f, 1.0 / scale, 1.0 / scale);
    images.Run(state, f);
}
BENCHMARK(BM_PixmanScale)->ArgName("scale_permille")->Arg(250)->Arg(1000)->Arg(4000);

}  // namespace
