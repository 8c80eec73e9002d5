// The methods' dab routines paint through the row routines of
// PaintCore_DabSpans when the engine's blends are in place. With blends that
// only wrap the engine's, they take the pixel-by-pixel road; both must leave
// the same pixels and the same mask.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "PaintCoreDabRig.h"
#include "PaintCoreStrokeFakes.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_TileWorkers.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_CloneMethod.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_EraserMethod.h"
#include "paintcore/PaintCore_MildCoverMethod.h"
#include "paintcore/PaintCore_Smear.h"
#include "paintcore/PaintCore_SmearMethod.h"

namespace {

// Each wrapper looks up the engine's own blend at the moment of the call, so it leaves the same
// bytes as the engine's routine. It is still a different function, and UseBlends asserts that the
// spans are refused once the wrappers are installed.
void Engine24(const void* s, void* d, uint8_t w) { PixelBlendTable[pfRGB][pfRGB][bmBlend](s, d, w); }
void Engine32(const void* s, void* d, uint8_t w) { PixelBlendTable[pfRGB][pfRGBA][bmBlend](s, d, w); }
void Composite24(const void* s, void* d, uint8_t w) { PixelBlendTable[pfRGBA][pfRGB][bmBlend](s, d, w); }
void Composite32(const void* s, void* d, uint8_t w) { PixelBlendTable[pfRGBA][pfRGBA][bmBlend](s, d, w); }
void Mix32(const void* s, void* d, uint8_t w) { MixPixel32Routine(s, d, w); }

// A paper whose grain changes from pixel to pixel and row to row.
class VariedGrainPresets : public FlatGrainPresets {
public:
    // The value depends only on x + i and y, so a pixel gets the same grain wherever the requested
    // row starts. At y = 3, column 10 gives 370 + 303 + 3 = 676, stored as 164, and column 11
    // gives 714, stored as 202.
    void GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const override
    {
        for (int32_t i = 0; i < count; ++i)
            grain[i] = uint8_t(((x + i) * 37 + y * 101 + (((x + i) * y) >> 3)) & 255);
    }
};

struct MethodSpansTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        // Set after the rig's own SetUp so that the varied paper is the one in force during the
        // test.
        SetPaintCorePresets(&varied);
        core.DabColor[0] = 30;
        core.DabColor[1] = 140;
        core.DabColor[2] = 250;
        core.Working.Opacity = 180;
        core.Working.Grain = 150;
        core.Base.Opacity = 80;
        colours.BackgroundColor = {20, 230, 120};
        SetPaintCoreColorSources(&colours);
    }
    // Runs even when an ASSERT has left the test body early. The documents object is a local of
    // that body and the colours belong to this fixture, so both global pointers are cleared here.
    void TearDown() override
    {
        SetTileWorkerCount(0);
        SetPaintCoreColorSources(nullptr);
        SetPaintCoreDocuments(nullptr);
        PaintCoreDabRig::TearDown();
    }
    // The engine's blends (the spans' road) or wrappers of them (the pixel road).
    static void UseBlends(bool engine, bool keepAlpha)
    {
        if (engine)
            InitBlendRoutines();
        else
            InitBlendRoutines({Engine24, Engine32, Composite24, Composite32});
        SelectBlendRoutines(keepAlpha);
        // Installed last, so neither call above can replace it. Nothing here puts the engine's mix
        // back on the next engine turn; the calls above have to do that, and the SpansMix32
        // assertion checks it.
        if (!engine)
            MixPixel32 = Mix32;
        // Without these checks the test could compare one road with itself and pass. A failing
        // ASSERT leaves only this function, so the caller goes on, but the test is marked as
        // failed.
        ASSERT_EQ(engine, SpansPaintColor32());
        ASSERT_EQ(engine, SpansPaintColor24());
        ASSERT_EQ(engine, SpansMix32());
    }
    // What the eraser's alpha removal does to each pixel, one at a time.
    void RemoveAlphaPixelByPixel(TCVPaintCoreEraserMethod& m, const std::vector<uint8_t>& maskBytes,
                                 std::vector<uint8_t>* selectionBytes)
    {
        // The mask takes a fresh copy because the walk may change it, while the caller needs the
        // same bytes again for the second dab.
        Mask.Adopt(std::vector<uint8_t>(maskBytes), Width, Height);
        TCVDabArea area;
        area.Right = Width;
        area.Bottom = Height;
        area.Pixels = Work.data();
        area.BytesPerPixel = 4;
        area.Selection = selectionBytes != nullptr ? selectionBytes->data() : nullptr;
        area.OpacityRow = GetProductRow(core.Working.Opacity);
        m.SelectionActive = selectionBytes != nullptr ? 1 : 0;
        CoverageWalk<crPlain>(m, Mask, category, area, [&](uint8_t* pixel, uint8_t c, size_t) {
            // With opacity 180 and full coverage, alpha 255 becomes 75 * 255 / 255 = 75, and a
            // second dab leaves 22. When alpha reaches 0 the colour bytes are cleared too, so no
            // colour stays behind in a transparent pixel.
            const uint8_t alpha = Div255Table[(255 - area.OpacityRow[c]) * pixel[3]];
            if (alpha == 0)
                std::memset(pixel, 0, 4);
            else
                pixel[3] = alpha;
        });
    }
    VariedGrainPresets varied;
    FakeStrokeColors colours;
};

// All random input is drawn outside the loop over the two roads, so both get identical pixels,
// mask, selection and source. The seed is fixed, which makes a failing case repeatable.
TEST_F(MethodSpansTest, EveryMethodPaintsThroughTheSpansWhatItPaintsPixelByPixel)
{
    TCVPaintCoreCoverMethod cover{&core};
    TCVPaintCoreMildCoverMethod mild{&core};
    TCVPaintCoreBuildUpMethod buildUp{&core};
    TCVPaintCoreEraserMethod eraser{&core};
    TCVPaintCoreSmearMethod smearMethod{&core};
    TCVPaintCoreCloneMethod cloneMethod{&core};
    std::vector<std::pair<const char*, TCVPaintCoreGenericMethod*>> methods = {
        {"cover", &cover},        {"mild cover", &mild},  {"build-up", &buildUp},
        {"eraser", &eraser},      {"smear", &smearMethod}, {"clone", &cloneMethod}};
    // The smear picks up around the dab with a margin (jitter), so some of
    // the dab's columns have nothing picked up; the clone's source is
    // narrower and lower than the dab, so some pixels have no source.
    core.Base.JitterRate = 1;
    core.Working.ImpastoDrawTo = 0;
    TFGELayerCollection sourceLayers;
    TCVLayer* source = sourceLayers.Add<TCVLayer>();
    FakeDocuments documents;
    // This must be the id that is passed to clone.SetSourceId below.
    documents.Layers[4] = source;
    SetPaintCoreDocuments(&documents);
    TCVPaintCoreClone clone{&core};
    core.Clone = &clone;
    // Registered before the loops below count and select the submethods.
    for (auto& [name, m] : methods)
        m->Register();
    eraser.PaperColor[0] = 240, eraser.PaperColor[1] = 7, eraser.PaperColor[2] = 99;
    std::mt19937 random(850);
    // Narrow, odd widths (vector tails) on one thread; a wide dab in bands.
    for (const auto& [w, h, workers] : {std::tuple{37, 9, 1}, std::tuple{301, 70, 4}}) {
        SetTileWorkerCount(workers);
        std::vector<uint8_t> mask(size_t(w) * h);
        // Each group of 11 has four full pixels, one empty and six random, so whole runs and mixed
        // stretches both occur. Both widths leave 4 when divided by 11, so the pattern moves four
        // columns from one row to the next.
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = i % 11 < 4 ? 255 : i % 11 == 4 ? 0 : uint8_t(random());
        core.Tip.Width = w;
        core.Tip.Height = h;
        core.Tip.BytesPerPixel = 1;
        core.Tip.Pixels.assign(mask.size(), 255);
        // The integer halves put the centre in the middle of a pixel: width 37 gives 18.5, inside
        // column 18 of 0 to 36, and height 70 gives 35.5, in the first row of the lower half.
        PlaceDab(w / 2 + 0.5, h / 2 + 0.5);
        std::vector<uint8_t> sourcePixels(size_t(w - 5) * (h - 2) * 4);
        // About a third of the alpha bytes take the first branch and half of those become 0, so
        // roughly one source pixel in six is fully transparent.
        for (size_t i = 0; i < sourcePixels.size(); ++i)
            sourcePixels[i] =
                i % 4 == 3 && random() % 3 == 0 ? uint8_t(random() % 2 ? 0 : random()) : uint8_t(random());
        source->Bitmap()->SetSize(w - 5, h - 2, pfRGBA);
        // The right and bottom arguments are the last column and row, not one past them: a 37 x 9
        // dab has a 32 x 7 source, written from 0, 0 to 31, 6 with 128 bytes per row.
        TileManagerWriteRect(source->Bitmap()->TileManager(), 0, 0, w - 6, h - 3, sourcePixels.data(), (w - 5) * 4);
        source->SetLocation({0, 0, float(w - 5), float(h - 2)});
        clone.SetSourceId(4);
        // Begun again for each size, once the source has its new pixels and location.
        clone.BeginStroke(TCVPaintCorePoint{});
        std::vector<uint8_t> selection(mask.size());
        // About a third of the selection is 0, a third 255 and a third any value.
        for (auto& s : selection)
            s = uint8_t(random() % 3 == 0 ? 0 : random() % 2 ? 255 : random());
        for (uint8_t format : {uint8_t(pfRGBA), uint8_t(pfRGB)}) {
            const int32_t bpp = format == pfRGBA ? 4 : 3;
            std::vector<uint8_t> start(mask.size() * size_t(bpp));
            for (size_t i = 0; i < start.size(); ++i) {
                // Only alpha bytes use the pick: a quarter become 0, a quarter 255 and the rest
                // any value. Colour stays random even under alpha 0, so the roads must also agree
                // on colour that cannot be seen.
                const int pick = int(random() % 4);
                start[i] = bpp == 4 && i % 4 == 3 ? (pick == 0 ? 0 : pick == 1 ? 255 : uint8_t(random()))
                                                   : uint8_t(random());
            }
            for (auto& [name, m] : methods) {
                for (int32_t sub = 0; sub < int32_t(m->Submethods.size()); ++sub) {
                    m->SelectSubmethod(sub);
                    for (bool keep : {false, true}) {
                        // A 3-byte pixel has no alpha to keep.
                        if (keep && bpp == 3)
                            continue;
                        // Full opacity (whole weights) and opacities between.
                        for (const auto& [withSelection, working, base] :
                             {std::tuple{false, 180, 80}, std::tuple{true, 180, 80}, std::tuple{false, 255, 100},
                              std::tuple{true, 97, 37}}) {
                            core.Working.Opacity = uint8_t(working);
                            core.Base.Opacity = uint8_t(base);
                            SCOPED_TRACE(::testing::Message() << name << " " << sub << " " << w << "x" << h << " bpp "
                                                              << bpp << " keep " << keep << " selection "
                                                              << withSelection << " opacity " << working);
                            // Indexed by the engine flag: 1 holds the spans' result, 0 the pixel
                            // road's.
                            std::vector<uint8_t> pixels[2], masks[2];
                            for (bool engine : {true, false}) {
                                UseBlends(engine, keep);
                                Start(w, h, format, start);
                                // Each road starts with nothing picked up.
                                TCVPaintCoreSmear smear{&core};
                                core.Smear = &smear;
                                // Two dabs: the second paints over what the first left.
                                for (int dab = 0; dab < 2; ++dab) {
                                    // For this submethod on 32-bit pixels the reference is the
                                    // hand-written loop, not the method's own output under wrapped
                                    // blends.
                                    if (!engine && m == &eraser && sub == 1 && bpp == 4)
                                        RemoveAlphaPixelByPixel(eraser, mask, withSelection ? &selection : nullptr);
                                    else
                                        Dab(*m, mask, withSelection ? &selection : nullptr);
                                }
                                pixels[engine] = Work;
                                masks[engine] = std::vector<uint8_t>(Mask.Pixels, Mask.Pixels + mask.size());
                            }
                            // The smear it pointed to ended with the loop body above.
                            core.Smear = nullptr;
                            // Two roads that both painted nothing would also agree, so each case
                            // must change at least one byte.
                            ASSERT_NE(start, pixels[1]);
                            ASSERT_EQ(pixels[0], pixels[1]);
                            ASSERT_EQ(masks[0], masks[1]);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
