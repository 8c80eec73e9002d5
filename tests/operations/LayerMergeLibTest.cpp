/*
 * Checks that the layer merge operations leave the right stack, pixels, position and relief
 * behind. The tests build a small document through Doc, run an operation on it and read the result
 * back, mostly by stack index, because merged layers disappear and indices shift. Colours go in as
 * 0xAARRGGBB numbers, while pixels come back as bytes with blue first, three for a background and
 * four with alpha. The impasto tests share ImpastoDoc, which keeps the bytes it wrote so that it
 * can work out the expected shading itself.
 */
#include "operations/LayerMergeLib.h"

#include "engine/FGE_Impasto.h"

#include "TestDocument.h"

#include <cmath>
#include <limits>

namespace {

// A layer's pixel at a canvas position.
Bytes CanvasPixel(TCVLayer* layer, int32_t x, int32_t y)
{
    // Canvas (64, 0) reads bitmap x 64 on a layer at left 0, but x 0 on a layer at left 64. The
    // casts cut off fractions, so layers are expected at whole pixels.
    return Pixel(layer->Bitmap(), x - int32_t(layer->Location().Left), y - int32_t(layer->Location().Top));
}

struct Doc : TestDocument {
    using TestDocument::TestDocument;
    TCVLayer* Layer(const QString& name, int32_t w, int32_t h, float left, float top, TFGEColor colour)
    {
        return ColourLayer(w, h, left, top, colour, name);
    }
};

TEST(FlattenImage, OneBackgroundOfTheVisibleCompositeOverThePaper)
{
    Doc doc(8, 6);
    doc.Background(0x00FF00);  // green background, hidden by the paper below
    doc.Layer(QStringLiteral("A"), 2, 2, 1, 1, 0xFF0000C8);  // opaque blue (200)
    // B covers the whole canvas and lies on top, so it would turn each checked pixel red if hidden
    // layers were drawn.
    TCVLayer* hidden = doc.Layer(QStringLiteral("B"), 8, 6, 0, 0, 0xFFFF0000);
    hidden->SetVisible(false);
    doc.Form.LayerCounter = 5;
    FlattenImage(&doc.Form, 0x102030);

    ASSERT_EQ(GetLayerCount(&doc.Form), 1);
    TCVLayer* layer = GetLayer(&doc.Form, 0);
    EXPECT_TRUE(HasBackgroundLayer(&doc.Form));
    EXPECT_TRUE(layer->Visible());
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 0);
    EXPECT_EQ(layer->Name(), QStringLiteral("Hintergrund"));
    // The old background covers the paper; the hidden red layer is gone.
    EXPECT_EQ(Pixel(layer->Bitmap(), 0, 0), (Bytes{0x00, 0xFF, 0x00}));
    EXPECT_EQ(Pixel(layer->Bitmap(), 1, 1), (Bytes{200, 0, 0}));
    EXPECT_EQ(Pixel(layer->Bitmap(), 3, 3), (Bytes{0x00, 0xFF, 0x00}));
    EXPECT_FALSE(layer->HasImpasto());
}

TEST(FlattenImage, TransparentDocumentShowsThePaperColour)
{
    Doc doc(4, 4);
    doc.Layer(QStringLiteral("A"), 1, 1, 2, 2, 0xFF010203);
    FlattenImage(&doc.Form, 0x102030);
    ASSERT_EQ(GetLayerCount(&doc.Form), 1);
    TCVLayer* layer = GetLayer(&doc.Form, 0);
    EXPECT_EQ(Pixel(layer->Bitmap(), 0, 0), (Bytes{0x30, 0x20, 0x10}));
    EXPECT_EQ(Pixel(layer->Bitmap(), 2, 2), (Bytes{3, 2, 1}));
}

TEST(MergeLayerDown, GrowsTheLowerLayerLeftInWholeTilesAndKeepsBothInPlace)
{
    Doc doc(256, 128);
    // The lower layer spans x 64 to 127 and the upper one x 40 to 49, so the two do not overlap.
    // The lower bitmap needs 24 more columns on the left but grows by a whole tile of 64, which
    // gives left 0 and width 128.
    TCVLayer* lower = doc.Layer(QStringLiteral("L"), 64, 64, 64, 0, 0xFF0000FF);
    lower->Bitmap()->SetBlendMode(bmMultiply);
    doc.Layer(QStringLiteral("U"), 10, 10, 40, 5, 0xFFFF0000);
    MergeLayerDown(&doc.Form, 1);

    ASSERT_EQ(GetLayerCount(&doc.Form), 1);
    // The lower layer object itself takes the merged pixels, so pointers to it stay valid; the
    // upper one leaves the document.
    ASSERT_EQ(GetLayer(&doc.Form, 0), lower);
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 0);
    EXPECT_EQ(lower->Location().Left, 0.0f);
    EXPECT_EQ(lower->Location().Top, 0.0f);
    EXPECT_EQ(lower->Bitmap()->Width(), 128);
    EXPECT_EQ(lower->Bitmap()->BlendMode(), bmMultiply);  // its own properties stay
    EXPECT_EQ(CanvasPixel(lower, 64, 0), (Bytes{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(CanvasPixel(lower, 127, 63), (Bytes{0xFF, 0, 0, 0xFF}));
    // First and last pixel of the upper layer: 40 + 10 - 1 = 49 and 5 + 10 - 1 = 14. The two
    // checks after them look one column outside, where the new tile must be transparent.
    EXPECT_EQ(CanvasPixel(lower, 40, 5), (Bytes{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(CanvasPixel(lower, 49, 14), (Bytes{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(CanvasPixel(lower, 39, 5)[3], 0);
    EXPECT_EQ(CanvasPixel(lower, 50, 14)[3], 0);
}

TEST(MergeLayerDown, UsesTheUpperLayersOpacityAndBringsItsRelief)
{
    Doc doc(64, 64);
    TCVLayer* lower = doc.Layer(QStringLiteral("L"), 64, 64, 0, 0, 0xFF000000);
    TCVLayer* upper = doc.Layer(QStringLiteral("U"), 64, 64, 0, 0, 0xFFFFFFFF);
    upper->Bitmap()->SetMasterAlpha(0);
    upper->AllocateImpasto();
    upper->ReliefBitmap()->FillRelief(0x40302010);
    MergeLayerDown(&doc.Form, 1);
    ASSERT_EQ(GetLayerCount(&doc.Form), 1);
    EXPECT_EQ(Pixel(lower->Bitmap(), 5, 5), (Bytes{0, 0, 0, 0xFF}));  // opacity 0 adds nothing
    ASSERT_TRUE(lower->HasImpasto());
}

TEST(MergeLayerDown, RefusesGroupsAndLayersOfDifferentGroupState)
{
    Doc doc(32, 32);
    doc.Layer(QStringLiteral("A"), 8, 8, 0, 0, 0xFF000000);
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("G"), -1, 0, false));
    // A layer that joins the group sits directly below it, above A.
    doc.Layer(QStringLiteral("B"), 8, 8, 0, 0, 0xFF000000);
    // With B in the group the stack holds both kinds of pairs to refuse: a child above an outside
    // layer, and a group above its child.
    ASSERT_GE(MoveLayer(&doc.Form, 2, 1, true), 0);
    const int32_t count = GetLayerCount(&doc.Form);
    for (int32_t i = 1; i < count; ++i) {
        const TCVLayer* layer = GetLayer(&doc.Form, i);
        const TCVLayer* below = GetLayer(&doc.Form, i - 1);
        if (layer->Kind() == kLayerKindGroup || below->Kind() == kLayerKindGroup ||
            layer->GroupFlags() != below->GroupFlags()) {
            MergeLayerDown(&doc.Form, i);
            EXPECT_EQ(GetLayerCount(&doc.Form), count) << i;
        }
    }
    MergeLayerDown(&doc.Form, 0);
    EXPECT_EQ(GetLayerCount(&doc.Form), count);
}

TEST(MergeVisibleLayers, WithoutVisibleBackgroundOneTransparentLayerAtTheActivePlace)
{
    Doc doc(16, 16);
    TCVLayer* background = doc.Background();
    background->SetVisible(false);
    doc.Layer(QStringLiteral("A"), 4, 4, 0, 0, 0xFF0000FF);
    TCVLayer* hidden = doc.Layer(QStringLiteral("B"), 4, 4, 8, 8, 0xFF00FF00);
    hidden->SetVisible(false);
    TCVLayer* c = doc.Layer(QStringLiteral("C"), 4, 4, 2, 2, 0xFFFF0000);
    c->SetColorLabel(3);
    doc.Layer(QStringLiteral("D"), 4, 4, 12, 0, 0x80FFFFFF);
    // The active layer gives the result its name, colour label and place. From bottom to top the
    // stack is background, A, B, C, D; A, C and D are visible, so five layers become 5 - 3 + 1 =
    // 3.
    SetActiveLayerIndex(&doc.Form, 3);  // C
    MergeVisibleLayers(&doc.Form, 0xFFFFFF);

    // The hidden background and the hidden layer stay, below the result.
    ASSERT_EQ(GetLayerCount(&doc.Form), 3);
    EXPECT_EQ(GetLayer(&doc.Form, 0), background);
    EXPECT_EQ(GetLayer(&doc.Form, 1), hidden);
    TCVLayer* merged = GetLayer(&doc.Form, 2);
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 2);
    EXPECT_EQ(merged->Name(), QStringLiteral("C"));
    EXPECT_EQ(merged->ColorLabel(), 3u);
    EXPECT_TRUE(merged->Visible());
    EXPECT_EQ(merged->Bitmap()->Format(), pfRGBA);
    EXPECT_EQ(merged->Bitmap()->MasterAlpha(), 255u);
    EXPECT_EQ(Pixel(merged->Bitmap(), 0, 0), (Bytes{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(Pixel(merged->Bitmap(), 3, 3), (Bytes{0, 0, 0xFF, 0xFF}));  // C over A
    EXPECT_EQ(Pixel(merged->Bitmap(), 9, 9)[3], 0);                      // B is hidden
    // D is half transparent with nothing visible below it, so its colour and alpha must come
    // through unchanged.
    EXPECT_EQ(Pixel(merged->Bitmap(), 13, 1), (Bytes{0xFF, 0xFF, 0xFF, 0x80}));
}

TEST(MergeVisibleLayers, AVisibleBackgroundGivesANewBackgroundInThePaperColour)
{
    Doc doc(8, 8);
    // The old background is black and the paper passed below is white, so the two can be told
    // apart. Black is expected at (5, 5), because the visible background is part of the merge and
    // covers the paper.
    doc.Background(0x000000);
    doc.Layer(QStringLiteral("A"), 2, 2, 0, 0, 0xFF0000FF);
    MergeVisibleLayers(&doc.Form, 0xFFFFFF);
    ASSERT_EQ(GetLayerCount(&doc.Form), 1);
    EXPECT_TRUE(HasBackgroundLayer(&doc.Form));
    TCVLayer* merged = GetLayer(&doc.Form, 0);
    EXPECT_EQ(Pixel(merged->Bitmap(), 0, 0), (Bytes{0xFF, 0, 0}));
    EXPECT_EQ(Pixel(merged->Bitmap(), 5, 5), (Bytes{0, 0, 0}));
}

TEST(MergeGroup, ReachesTheOriginAndDrawsEveryChild)
{
    Doc doc(300, 300);
    doc.Layer(QStringLiteral("Below"), 4, 4, 0, 0, 0xFF000000);
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("Gruppe 1"), -1, 5, false));
    const int32_t groupIndex = GetActiveLayerIndex(&doc.Form);
    // Two children at (100, 100) .. (200, 200), the upper one hidden.
    doc.Layer(QStringLiteral("C1"), 60, 60, 100, 100, 0xFF0000FF);
    ASSERT_GE(MoveLayer(&doc.Form, GetActiveLayerIndex(&doc.Form), groupIndex, true), 0);
    TCVLayer* c2 = doc.Layer(QStringLiteral("C2"), 60, 60, 140, 140, 0xFF00FF00);
    // The new layer is on top, so the group is one place below it, at count - 2. Jumping onto it
    // from above makes C2 the topmost child, over C1.
    ASSERT_GE(MoveLayer(&doc.Form, GetActiveLayerIndex(&doc.Form), GetLayerCount(&doc.Form) - 2, true), 0);
    auto* group = dynamic_cast<TCVGroupLayer*>(GetLayer(&doc.Form, GetLayerCount(&doc.Form) - 1));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ChildCount(), 2);
    c2->SetVisible(false);

    MergeGroup(&doc.Form, group->GetIndex());
    ASSERT_EQ(GetLayerCount(&doc.Form), 2);
    TCVLayer* merged = GetLayer(&doc.Form, 1);
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 1);
    EXPECT_EQ(merged->Name(), QStringLiteral("Gruppe 1"));
    EXPECT_EQ(merged->ColorLabel(), 5u);
    EXPECT_EQ(merged->GroupFlags() & kGroupFlagChild, 0);
    EXPECT_EQ(merged->Location().Left, 0.0f);
    EXPECT_EQ(merged->Location().Top, 0.0f);
    // C2 ends at 140 + 60 = 200 and the bitmap starts at the canvas origin, not at the children's
    // left edge of 100, so each side is 200.
    EXPECT_EQ(merged->Bitmap()->Width(), 200);
    EXPECT_EQ(merged->Bitmap()->Height(), 200);
    EXPECT_EQ(Pixel(merged->Bitmap(), 100, 100), (Bytes{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(Pixel(merged->Bitmap(), 150, 150), (Bytes{0, 0xFF, 0, 0xFF}));  // the hidden child too
    EXPECT_EQ(Pixel(merged->Bitmap(), 50, 50)[3], 0);
}

TEST(MergeGroup, NothingForALayerThatIsNoGroup)
{
    Doc doc(16, 16);
    doc.Layer(QStringLiteral("A"), 4, 4, 0, 0, 0xFF000000);
    MergeGroup(&doc.Form, 0);
    EXPECT_EQ(GetLayerCount(&doc.Form), 1);
    EXPECT_EQ(GetLayer(&doc.Form, 0)->Name(), QStringLiteral("A"));
}

// A single layer with random colour and relief, plus a plain loop that works out the baked colour.
// At 70 pixels a row crosses the 64 pixel tile edge, so the shading has to carry on in a second
// tile.
struct ImpastoDoc : Doc {
    ImpastoDoc() : Doc(70, 3)
    {
        layer = Layer(QStringLiteral("A"), 70, 3, 0, 0, 0xFF808080);
        layer->AllocateImpasto();
        // Relief normals that differ per pixel; one transparent pixel.
        Bytes relief = RandomBytes(size_t(70) * 3 * 3, 7);
        WritePixels(layer->ReliefBitmap(), relief);
        Bytes colour = RandomBytes(size_t(70) * 3 * 4, 9);
        for (size_t i = 3; i < colour.size(); i += 4)
            colour[i] = 255;
        colour[3] = 0;
        WritePixels(layer->Bitmap(), colour);
        // Kept as written, because Expected must start from the unshaded bytes even after the
        // layer was baked.
        original = colour;
        reliefBytes = relief;
    }
    // The expected shading of every pixel under the model.
    Bytes Expected(const TFGEImpasto& model) const
    {
        Bytes out = original;
        for (size_t p = 0; p < size_t(70) * 3; ++p) {
            if (out[p * 4 + 3] == 0)
                continue;
            const float nx = model.NormalTable()[reliefBytes[p * 3]], ny = model.NormalTable()[reliefBytes[p * 3 + 1]];
            // Flat relief gives (0 + 1) * 100, so row 100; sums of -1 and 1 give rows 0 and 200.
            // With light 0.7 and -0.2 and a normal of 0.5, 0.5 it is (0.35 - 0.1 + 1) * 100 = 125.
            const float dot = (nx * model.GetLight(0) + ny * model.GetLight(1) + 1.0f) * 100.0f;
            // Rounds to nearest, halves to even in the default mode, so 100.5 becomes 100. The
            // clamp keeps the row between 0 and 200 when the sum passes -1 or 1.
            const int32_t row = std::clamp(int32_t(std::nearbyint(dot)), 0, 200);
            for (int c = 0; c < 3; ++c)
                out[p * 4 + c] = model.ShadingTable()[row][out[p * 4 + c]];
        }
        return out;
    }
    TCVLayer* layer = nullptr;
    Bytes original, reliefBytes;
};

TEST(ImpastoRemoval, WithoutBakingTheColourStays)
{
    ImpastoDoc doc;
    RemoveLayerImpasto(doc.layer);
    EXPECT_FALSE(doc.layer->HasImpasto());
    EXPECT_EQ(doc.layer->ReliefBitmap()->Width(), 0);
    EXPECT_EQ(ReadPixels(doc.layer->Bitmap()), doc.original);
}

TEST(ImpastoRemoval, BakingShadesEveryOpaquePixelByTheDocumentsModel)
{
    ImpastoDoc doc;
    TFGEImpasto model;
    model.SetLight(0, 0.7f);
    model.SetLight(1, -0.2f);
    // Baking needs the relief, so it comes before RemoveLayerImpasto; the removal must then leave
    // the baked colour alone.
    BakeImpastoShading(doc.layer, &model);
    const Bytes baked = ReadPixels(doc.layer->Bitmap());
    EXPECT_EQ(baked, doc.Expected(model));
    EXPECT_NE(baked, doc.original);
    RemoveLayerImpasto(doc.layer);
    EXPECT_EQ(ReadPixels(doc.layer->Bitmap()), baked);
}

TEST(ImpastoRemoval, ShadingOffChangesNothingAndBrokenLightTakesTheDefaults)
{
    ImpastoDoc doc;
    TFGEImpasto off;
    off.Enabled = false;
    BakeImpastoShading(doc.layer, &off);
    EXPECT_EQ(ReadPixels(doc.layer->Bitmap()), doc.original);

    TFGEImpasto broken;
    // NaN and infinity must not reach the row calculation, where converting them to an integer is
    // undefined.
    broken.SetLight(0, std::numeric_limits<float>::quiet_NaN());
    broken.SetLight(1, std::numeric_limits<float>::infinity());
    BakeImpastoShading(doc.layer, &broken);
    EXPECT_EQ(ReadPixels(doc.layer->Bitmap()), doc.Expected(TFGEImpasto{}));
}

}  // namespace
