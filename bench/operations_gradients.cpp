// Gradient rendering over a 4,000 x 4,000 layer through the area iterator:
// every shape and blend, with 2 and 50 segments, on one worker and on as
// many as the machine and MaxNumberOfCores allow. Counter: Mpx/s.

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Layers.h"
#include "engine/ThreadedAreaIterator.h"
#include "operations/GradientRenderLib.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int32_t Side = 4000;

// Passed to every block as user data. The blocks only read it, so several workers can use one
// instance.
struct TBlockData {
    TCVGradientGeometry Geometry;
};

// Renders the gradient into a BGRA block, one row at a time, with the
// block's own segment cache.
void GradientBlock(const TFGERect& block, uint8_t* buffer, uint32_t, void* userData)
{
    const auto* data = static_cast<const TBlockData*>(userData);
    // Starts out null for each block and is carried from row to row. Being local, it is not shared
    // between blocks that run at the same time.
    TCVGradientSegment* cache = nullptr;
    // Room for a single row: a block wider than kAreaBlockSize would overrun this array.
    TCVGradientColor colours[kAreaBlockSize];
    const int32_t width = block.Right - block.Left;
    for (int32_t y = block.Top; y < block.Bottom; ++y) {
        GradientColorRow(data->Geometry, block.Left, y, width, colours, cache);
        // The buffer pointer moves on by 4 bytes a pixel and skips nothing at the end of a row, so
        // the rows must be packed, width * 4 bytes each.
        for (int32_t x = 0; x < width; ++x, buffer += 4) {
            // The lowest byte is stored first: 0x80FF0040 becomes 40, 00, FF, 80, with alpha last.
            const uint32_t c = GradientColorToColor(colours[x]);
            buffer[0] = static_cast<uint8_t>(c);
            buffer[1] = static_cast<uint8_t>(c >> 8);
            buffer[2] = static_cast<uint8_t>(c >> 16);
            buffer[3] = static_cast<uint8_t>(c >> 24);
        }
    }
}

void BM_Gradient(benchmark::State& state)
{
    const auto type = static_cast<uint8_t>(state.range(0));
    const auto blend = static_cast<uint8_t>(state.range(1));
    const int32_t segments = static_cast<int32_t>(state.range(2));
    const bool multi = state.range(3) != 0;

    TFGELayerCollection layers;
    auto* layer = layers.Add<TFGEBitmapLayer>();
    layer->Bitmap()->SetSize(Side, Side, pfRGBA);
    layer->Bitmap()->FillRGBA(0);
    layer->SetLocation({0, 0, float(Side), float(Side)});
    TCVGradientRecord gradient;
    GradientInitSegments(gradient, gkSegments);
    for (int32_t i = 0; i < segments; ++i) {
        // The segments split 0..1 evenly. With 50 of them, segment 1 runs from 0.02 to 0.04 with
        // its middle at 0.03. A segment's end is computed by the same division as the next one's
        // start, so no gap opens between them.
        const float s = float(i) / segments, e = float(i + 1) / segments;
        // The remainders repeat after 3, 5 and 4 segments, and the divisors keep each channel
        // within 0..1. Neighbours do not share a colour: segment 0 ends with red 0.9 and segment 1
        // starts with red 0.5.
        GradientAddSegment(gradient, MakeGradientColor(float(i % 3) / 2, 0.3f, 1.0f - float(i % 5) / 4, 1.0f), s,
                           (s + e) / 2, e, MakeGradientColor(0.9f, float(i % 4) / 3, 0.1f, 0.8f), blend);
    }
    TBlockData data;
    // Computed once before the loop, so the timing covers only the rendering of the blocks.
    GradientGeometry(&gradient, 0, 0, 0, type, 30, Side, Side, data.Geometry);
    TCVAreaIteratorForm form;
    form.HasViewer = true;
    TCVMultiThreadedAreaIterator iterator(form, multi);
    for (auto _ : state)
        iterator.IterateLayer(layer, GradientBlock, kAreaLayerBitmap, &data);
    state.counters["Mpx/s"] = benchmark::Counter(double(Side) * Side * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
    state.counters["threads"] = iterator.LastRunThreads();
}

void Arguments(benchmark::internal::Benchmark* b)
{
    // Six types, five blends, two segment counts and two thread modes give 120 benchmarks. The
    // order in Args must match the range indices that BM_Gradient reads.
    for (int64_t type : {0, 1, 2, 3, 5, 7})
        for (int64_t blend : {0, 1, 2, 3, 4})
            for (int64_t segments : {2, 50})
                for (int64_t multi : {0, 1})
                    b->Args({type, blend, segments, multi});
    b->ArgNames({"type", "blend", "segments", "multi"});
    b->Unit(benchmark::kMillisecond);
    // One iteration means that each combination renders the layer a single time.
    b->Iterations(1);
    b->UseRealTime();
}

BENCHMARK(BM_Gradient)->Apply(Arguments);

}  // namespace
