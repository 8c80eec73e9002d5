// The transform and text tools' hot paths.
// - BM_TransformDragFrame: one pointer move of a rotation drag on a
//   4,000 x 4,000 layer: the frame's new values, then the 64 x 64 display
//   tiles of a 1,024 x 768 view area painted through the layer's matrix.
//   Counter: frames/s.
// - BM_ApplyTransform: a 2,000 x 2,000 BGRA layer rendered again through the
//   transformation of the tool's apply: identity, 45 degrees, twice the size
//   (bilinear). Counter: Mpx/s of target pixels.
// - BM_TextKeystroke: one typed character in a text layer of 10, 100 and
//   1,000 lines: the lines set and the layer rendered again. Counter: keys/s.

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/TextRendererLib.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "tools/FGE_TransformationOverlay.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Every pixel is opaque: the OR keeps the top byte at 0xFF whatever the other terms hold. Only one
// row is buffered, and it is reused for each line of the bitmap.
void FillPattern(TFGEBitmap* bitmap)
{
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        // At 4,000 x 4,000, x * 7 + y reaches 31,992, which fits in 15 bits and so ends below the
        // top byte after the shift. x ^ y reaches 4,095 and overlaps the shifted term, so
        // neighbouring pixels differ in more than one channel.
        for (int32_t x = 0; x < w; ++x)
            row[size_t(x)] = 0xFF000000u | uint32_t(x * 7 + y) << 8 | uint32_t(x ^ y);
        // Right and bottom are inclusive, hence w - 1 and the same y twice; the stride is in
        // bytes, four per pixel.
        TileManagerWriteRect(bitmap->TileManager(), 0, y, w - 1, y, row.data(), std::ptrdiff_t(w) * 4);
    }
}

void BM_TransformDragFrame(benchmark::State& state)
{
    InitBlendRoutines();
    TFGEDocument doc(4000, 4000, 72);
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    layer->Bitmap()->SetSize(4000, 4000, pfRGBA);
    FillPattern(layer->Bitmap());
    layer->SetLocation({0, 0, 4000, 4000});
    layer->ResetTransformation();
    layer->SetPivot({2000, 2000});
    layer->SetTransformed(true);
    TFGEBuffer colour;
    colour.SetSize(64, 64, 4);
    float angle = 0;
    for (auto _ : state) {
        angle += 1.5f;
        layer->SetRotation(angle > 180 ? angle - 360 : angle);
        TFGEAffineTransformation frame;
        BuildLayerTransformation(frame, layer, true);
        // The frame is not handed to Paint, so this keeps the compiler from dropping its matrix
        // from the timed work.
        benchmark::DoNotOptimize(frame.Matrix());
        // 12 rows of 16 tiles make 192 paints per frame. The area spans 1,500 to 2,524 by 1,600 to
        // 2,368, and its corners lie less than 700 pixels from the pivot at 2,000, 2,000. A layer
        // reaching 2,000 pixels to each side therefore covers every tile at any angle.
        for (int32_t ty = 0; ty < 768; ty += 64)
            for (int32_t tx = 0; tx < 1024; tx += 64) {
                // One buffer serves all tiles, so it is cleared before each paint to start without
                // the previous tile's pixels.
                colour.Clear();
                layer->Paint(&colour, nullptr, {1500 + tx, 1600 + ty, 1564 + tx, 1664 + ty});
            }
        benchmark::DoNotOptimize(colour.Data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// With UseRealTime the rate counter divides by wall time, not by the CPU time of the benchmark's
// thread.
BENCHMARK(BM_TransformDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyTransform(benchmark::State& state)
{
    InitBlendRoutines();
    TFGEDocument doc(2000, 2000, 72);
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    TFGEBitmap source;
    source.SetSize(2000, 2000, pfRGBA);
    FillPattern(&source);
    layer->ResetTransformation();
    layer->SetPivot({1000, 1000});
    // Argument 0 takes neither branch and keeps the reset transformation, which is the identity
    // case.
    if (state.range(0) == 1)
        layer->SetRotation(45);
    else if (state.range(0) == 2)
        layer->SetScale({2, 2});
    int64_t pixels = 0;
    static constexpr uint8_t kTransparent[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        // The transform replaces the layer's pixels, so each pass starts from a fresh copy of the
        // source, made while the clock is stopped.
        layer->Bitmap()->Assign(&source);
        TFGEAffineTransformation M;
        M.SetSourceRect(0, 0, 1999, 1999);
        BuildLayerTransformation(M, layer, false);
        M.PrepareTransform();
        const TFGERect b = M.GetTransformedBounds();
        // Moves the result's top left corner to 0, 0, where the target bitmap begins: bounds
        // starting at -414 are shifted by +414. The matrix has changed since it was prepared, so
        // it is prepared again.
        M.Translate(-float(b.Left), -float(b.Top));
        M.PrepareTransform();
        state.ResumeTiming();
        TransformBitmapInPlace(layer->Bitmap(), &M, b.Right - b.Left, b.Bottom - b.Top, 1, kTransparent);
        // Counts target pixels, whose number differs between the three cases, not the source's
        // fixed 2,000 x 2,000.
        pixels += int64_t(b.Right - b.Left) * (b.Bottom - b.Top);
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyTransform)->Arg(0)->Arg(1)->Arg(2)->ArgName("identity/45deg/2x")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TextKeystroke(benchmark::State& state)
{
    InitBlendRoutines();
    RegisterTextRenderer();
    TFGEDocument doc(2000, 2000, 72);
    auto* layer = doc.Layers()->Add<TCVTextLayer>();
    layer->SetKind(kLayerKindText);
    layer->SetFontName(QStringLiteral("Tahoma"));
    layer->SetFontSize(24);
    layer->SetLocation({10, 10, 10, 10});
    QStringList lines;
    for (int64_t i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("Zeile %1 mit etwas Text").arg(i));
    layer->SetLines(lines);
    // The first rendering happens outside the loop, so only repeated renderings are timed.
    layer->RenderText();
    for (auto _ : state) {
        // The character is never taken back, so the first line grows by one with every pass while
        // the number of lines stays the same.
        lines[0].append(QLatin1Char('x'));
        layer->SetLines(lines);
        layer->RenderText();
    }
    state.counters["keys/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    SetTextRendererFactory(nullptr);
}
BENCHMARK(BM_TextKeystroke)->Arg(10)->Arg(100)->Arg(1000)->ArgName("lines")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
