// The paint methods' dab routines alone on a 256 x 256 dab (the coverage
// rules of the cover method, mild cover, build-up, each eraser, clone from
// 24- and 32-bit sources, smear and each effect), the relief step per height
// rule, and bristle-brush dabs at two sizes and bristle spacings.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "../tests/paintcore/PaintCoreFakeCore.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Composite.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_CloneMethod.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_EraserMethod.h"
#include "paintcore/PaintCore_HairyBrushCategory.h"
#include "paintcore/PaintCore_Impasto.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_MildCoverMethod.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_OtherMethod.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_Smear.h"
#include "paintcore/PaintCore_SmearMethod.h"
#include "paintcore/PaintCore_UpdateImageView.h"

namespace {

// Times the pixel routines of the paint methods and the relief step without the layer read, undo
// backup and write-back around them. MethodBench copies a layer into a plain buffer once, and
// Area() wraps that buffer for each dab; the buffer is not refilled between iterations, so a
// routine meets whatever earlier dabs left there. BM_HairyBrushDab does not use MethodBench: it
// does its own set-up and paints whole dabs through the category onto a larger layer.
constexpr int32_t kDab = 256;

// Stands in for the open documents of the program. Document 1 exists and document 2 is active, so
// a clone source with id 1 lies in another document than the active one. SourceLayer gives the
// same layer for every id.
class BenchDocuments : public TCVPaintCoreDocuments {
public:
    bool DocumentExists(int32_t id) const override { return id == 1; }
    int32_t ActiveDocumentId() const override { return 2; }
    TCVLayer* SourceLayer(int32_t) const override { return Source; }
    TCVLayer* Source = nullptr;
};

// A 256 x 256 layer (the stroke-start image the routines read), a dab
// area over a copy of it, a soft round mask, and every method registered
// with a fake core.
struct MethodBench {
    TFGELayerCollection layers;
    TCVLayer* layer;
    TCVLayer* source;
    // Declared before the category, smear, clone and methods because they are built with its
    // address; reverse destruction then keeps it alive until they are gone.
    FakePaintCore core;
    TCVPaintCoreGenericCategory category{&core};
    TCVPaintCoreSmear smear{&core};
    TCVPaintCoreClone clone{&core};
    BenchDocuments documents;
    std::vector<std::unique_ptr<TCVPaintCoreGenericMethod>> methods;
    std::vector<uint8_t> pixels;
    TCVTipBuffer mask;
    TCVBrushTip tip;

    MethodBench(uint8_t format, uint8_t sourceFormat = pfRGBA)
    {
        InitCompositeTables();
        InitOpacityTables();
        InitBlendRoutines();
        SelectBlendRoutines(false);
        InitViewUpdate(nullptr);
        layer = layers.Add<TCVLayer>();
        layer->Bitmap()->SetSize(kDab, kDab, format);
        // The 32-bit fills use alpha 200 here and 160 for the source, so the routines meet partly
        // transparent pixels. The 24-bit fills pass 255.
        if (format == pfRGBA)
            layer->Bitmap()->FillRGBA(PackARGB(130, 90, 60, 200));
        else
            layer->Bitmap()->FillRGB(PackARGB(130, 90, 60, 255));
        layer->SetLocation({0, 0, float(kDab), float(kDab)});
        source = layers.Add<TCVLayer>();
        source->Bitmap()->SetSize(kDab, kDab, sourceFormat);
        if (sourceFormat == pfRGBA)
            source->Bitmap()->FillRGBA(PackARGB(10, 200, 30, 160));
        else
            source->Bitmap()->FillRGB(PackARGB(10, 200, 30, 255));
        source->SetLocation({0, 0, float(kDab), float(kDab)});
        documents.Source = source;
        // Hands out a pointer to a member, which the destructor takes back before that member is
        // destroyed.
        SetPaintCoreDocuments(&documents);
        core.Layer = layer;
        core.LayerTiles = layer->Bitmap()->TileManager();
        core.LayerRect = category.LayerRect = {0, 0, kDab, kDab};
        core.DocumentWidth = core.DocumentHeight = kDab;
        core.Working.Opacity = 200;
        core.Working.Grain = 160;
        core.Working.ImpastoDrawTo = 0;
        core.Base.Opacity = 80;
        core.Base.CloneColor = 1;
        core.Base.JitterRate = 0;
        core.Category = &category;
        core.Smear = &smear;
        core.Clone = &clone;
        // The order of these calls fixes the method index used by the benchmark arguments and by
        // kMethodNames: 0 is cover, 5 is clone, 6 is the effects. A new method goes at the end, or
        // those must change too.
        methods.push_back(std::make_unique<TCVPaintCoreCoverMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreMildCoverMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreBuildUpMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreEraserMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreSmearMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreCloneMethod>(&core));
        methods.push_back(std::make_unique<TCVPaintCoreOtherMethod>(&core));
        for (auto& method : methods)
            method->Register();
        // A size of 255 is used to get a 256 x 256 tip. Area() still takes the smaller of tip and
        // kDab, so a larger tip could not push the area past the pixel buffer.
        BuildBrushMask(tip, tsRound, kDab - 1, tpMedium, 0, 100, 0, 1);
        core.Tip = tip;
        category.CurrentPoint.X = (kDab / 2) << 16;
        category.CurrentPoint.Y = (kDab / 2) << 16;
        // The id must be one that DocumentExists accepts, and it is set before the stroke begins,
        // as is the current point that BeginStroke receives.
        clone.SetSourceId(1);
        clone.BeginStroke(category.CurrentPoint);
        const int32_t bpp = layer->Bitmap()->TileManager()->BytesPerPixel;
        // Rows are packed without padding: 256 * 256 * 3 = 196,608 bytes for a 24-bit layer and
        // 262,144 for a 32-bit one.
        pixels.resize(size_t(kDab) * kDab * bpp);
        TileManagerReadRect(layer->Bitmap()->TileManager(), 0, 0, kDab - 1, kDab - 1, pixels.data(), kDab * bpp);
    }
    ~MethodBench()
    {
        SetPaintCoreDocuments(nullptr);
        DoneViewUpdate();
        InitBlendRoutines({});
    }
    // Left and Top keep their defaults and the relief fields are not filled in;
    // BM_ImpastoApplyToDab sets those itself. The opacity row is looked up from Working.Opacity on
    // each call.
    TCVDabArea Area()
    {
        TCVDabArea area;
        area.Right = std::min(kDab, tip.Width);
        area.Bottom = std::min(kDab, tip.Height);
        area.Pixels = pixels.data();
        area.BytesPerPixel = uint8_t(layer->Bitmap()->TileManager()->BytesPerPixel);
        area.OpacityRow = GetProductRow(core.Working.Opacity);
        return area;
    }
};

const char* const kMethodNames[] = {"cover", "mild", "buildup", "eraser", "smear", "clone", "effect"};

void BM_MethodDab(benchmark::State& state)
{
    const int32_t methodIndex = int32_t(state.range(0));
    const int32_t submethod = int32_t(state.range(1));
    const bool bits32 = state.range(2) == 32;
    MethodBench bench(bits32 ? pfRGBA : pfRGB, state.range(3) == 24 ? pfRGB : pfRGBA);
    TCVPaintCoreGenericMethod& method = *bench.methods[size_t(methodIndex)];
    // The submethod is chosen before BeginStroke, so the stroke starts with the rule under test.
    method.SelectSubmethod(submethod);
    uint8_t hard = 0;
    method.BeginStroke(hard);
    int64_t pixels = 0;
    // The mask copy below falls inside the timed loop, so each figure includes copying the tip's
    // pixels as well as the dab routine.
    for (auto _ : state) {
        // The grainy rules write the mask: each dab gets a fresh one.
        bench.mask.Adopt(std::vector<uint8_t>(bench.tip.Pixels), bench.tip.Width, bench.tip.Height);
        TCVDabArea area = bench.Area();
        method.CallDabRoutine(bench.mask, bench.category, area);
        pixels += int64_t(area.Right - area.Left) * (area.Bottom - area.Top);
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    // Only the clone method (index 5) runs with both source depths, so only its label names the
    // depth.
    state.SetLabel(std::string(kMethodNames[methodIndex]) + " " +
                   method.Submethods[size_t(submethod)].Key.toStdString() +
                   (methodIndex == 5 ? (state.range(3) == 24 ? " from 24-bit" : " from 32-bit") : ""));
}

// Lists the cases by hand because the submethods to run differ from method to method; a plain
// product of ranges would add pairs not wanted here. Each depth gives 6 + 3 + 3 + 4 + 1 + 2 + 8 =
// 27 cases, 54 in all. The arguments are method, submethod, layer bits and source bits.
void MethodCases(benchmark::internal::Benchmark* b)
{
    for (int bits : {24, 32}) {
        for (int sub = 0; sub < 6; ++sub)
            b->Args({0, sub, bits, 32});
        for (int sub : {1, 3, 4})
            b->Args({1, sub, bits, 32});
        for (int sub : {1, 3, 4})
            b->Args({2, sub, bits, 32});
        for (int sub = 0; sub < 4; ++sub)
            b->Args({3, sub, bits, 32});
        b->Args({4, 1, bits, 32});
        b->Args({5, 1, bits, 24});
        b->Args({5, 1, bits, 32});
        for (int sub = 0; sub < 8; ++sub)
            b->Args({6, sub, bits, 32});
    }
}
BENCHMARK(BM_MethodDab)->Apply(MethodCases)->ArgNames({"method", "sub", "bits", "src"})->Unit(benchmark::kMicrosecond);

// The relief step per rule: 0 uniform, 1 delete, 2 paper, 3 copy, 4 smear.
void BM_ImpastoApplyToDab(benchmark::State& state)
{
    MethodBench bench(pfRGBA);
    const int32_t rule = int32_t(state.range(0));
    // Overrides the 0 that MethodBench puts in Working, and must come before impasto.Begin.
    bench.core.Base.ImpastoDrawTo = 2;
    bench.core.Working.ImpastoDrawTo = 2;
    // Rule 4 is not an ImpastoMethod value. It is reached by setting Method to 4, the smear index,
    // with ImpastoMethod at 0; rules 0 to 3 go straight into ImpastoMethod with Method at 0.
    bench.core.Base.ImpastoMethod = uint8_t(rule == 4 ? 0 : rule);
    bench.core.Base.Method = rule == 4 ? 4 : 0;
    bench.core.Working.ImpastoDepth = 60;
    bench.core.Working.ImpastoSmoothing = 40;
    TCVPaintCoreImpasto impasto(&bench.core, 4);
    impasto.Begin();
    std::vector<uint8_t> relief(size_t(kDab) * kDab * 3, 0);
    // Only the third byte of each pixel is set, to the pixel index modulo 256. As rows are 256
    // pixels wide, each row holds the same ramp from 0 to 255: pixel 300 is column 44 of the
    // second row and gets 44.
    for (size_t i = 0; i < relief.size(); i += 3)
        relief[i + 2] = uint8_t(i / 3);
    int64_t pixels = 0;
    for (auto _ : state) {
        bench.mask.View(bench.tip.Pixels.data(), bench.tip.Width, bench.tip.Height);
        TCVDabArea area = bench.Area();
        area.Relief = relief.data();
        area.ReliefBytesPerPixel = 3;
        impasto.ApplyToDab(bench.mask, area);
        pixels += int64_t(area.Right - area.Left) * (area.Bottom - area.Top);
    }
    const char* names[] = {"uniform", "delete", "paper", "copy", "smear"};
    state.SetLabel(names[rule]);
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImpastoApplyToDab)->DenseRange(0, 4)->ArgName("rule")->Unit(benchmark::kMicrosecond);

// Bristle-brush dabs along a horizontal line on a 2048 x 1024 layer, one
// dab every tenth of the size.
void BM_HairyBrushDab(benchmark::State& state)
{
    InitCompositeTables();
    InitOpacityTables();
    InitBlendRoutines();
    SelectBlendRoutines(false);
    InitViewUpdate(nullptr);
    // Paired with DestroyInputControllers at the end of the function; no destructor here does it.
    CreateInputControllers();
    TFGELayerCollection layers;
    TCVLayer* layer = layers.Add<TCVLayer>();
    layer->Bitmap()->SetSize(2048, 1024, pfRGBA);
    layer->Bitmap()->FillRGBA(PackARGB(200, 200, 200, 255));
    layer->SetLocation({0, 0, 2048, 1024});
    FakePaintCore core;
    core.Layer = layer;
    core.LayerTiles = layer->Bitmap()->TileManager();
    core.LayerRect = {0, 0, 2048, 1024};
    InitBrushSettings(core.Base);
    core.Base.Size = uint16_t(state.range(0));
    core.Base.Feature = uint8_t(state.range(1));
    core.Base.BristleSize = 6;
    core.Base.Bleed = 30;
    core.Base.Resaturation = 80;
    // Copied only after all Base values are set, or Working would miss the changes made above.
    CopyBrushSettings(core.Base, core.Working);
    TCVPaintCoreHairyBrushCategory category(&core);
    category.Register();
    category.LayerRect = core.LayerRect;
    uint8_t abort = 0;
    category.BuildBaseTip(core.Base, core.Tip, abort);
    // Size 100 gives a step of 10 and size 500 a step of 50. The lower bound of 1 keeps the brush
    // moving for sizes under 10.
    const int32_t step = std::max(1, int32_t(state.range(0)) / 10);
    int64_t dabs = 0;
    int32_t x = 300;
    for (auto _ : state) {
        // Starts a new stroke on the first pass and whenever the line has run out. The check comes
        // before the step, so the last dab may lie past 1700: at step 50 it is at 1750, and a
        // 500-pixel brush there reaches about 2000, still inside the 2048-pixel layer. A line
        // holds 141 timed dabs at step 10 and 29 at step 50.
        if (x > 1700 || dabs == 0) {
            state.PauseTiming();
            x = 300;
            category.CurrentPoint.X = x << 16;
            category.CurrentPoint.Y = 512 << 16;
            category.BeginStroke();
            category.PaintDab();  // the first dab samples
            state.ResumeTiming();
        }
        x += step;
        category.CurrentPoint.X = x << 16;
        category.PaintDab();
        // Counts timed dabs only; the opening dab of each stroke is left out of both the clock and
        // the rate.
        ++dabs;
    }
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    // A plain value, not a rate: the number of bristles at the end of the run, which helps to
    // explain differences between sizes and features.
    state.counters["bristles"] = double(category.Bristles.size());
    DestroyInputControllers();
    DoneViewUpdate();
    InitBlendRoutines({});
}
BENCHMARK(BM_HairyBrushDab)
    ->ArgsProduct({{100, 500}, {0, 20}})
    ->ArgNames({"size", "feature"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
