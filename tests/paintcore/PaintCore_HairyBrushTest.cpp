/*
 * Checks the hairy brush on three levels: the bleed weight formula, the buffer that draws single
 * bristles and their lines, and whole strokes through the paint core. The buffer tests work on a
 * small white layer with a one-pixel bristle, so a changed pixel can be traced to one drawing
 * step. The buffer holds its pixels until it is destroyed and then writes them to the layer, so
 * tests that read the layer let it go out of scope first. The stroke test uses the registered
 * category and looks at its bristles after a click and after a drag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "PaintCoreLayerFixture.h"
#include "PaintCoreStrokeFixture.h"
#include "engine/FGE_Composite.h"
#include "paintcore/PaintCore_HairyBrushCategory.h"
#include "paintcore/PaintCore_HairyBrushHelper.h"

namespace {

TEST(BristleBleedWeightTest, PinnedValues)
{
    // The percentage is scaled by 2.54 and rounded to b, then bent by the power 0.7. 101 gives
    // 256.54, so b = 257, and the result is limited to 255.
    EXPECT_EQ(254, BristleBleedWeight(100));  // b = 254, not 255
    EXPECT_EQ(0, BristleBleedWeight(0));
    EXPECT_EQ(255, BristleBleedWeight(101));  // b = 257
    // b = round(127) = 127: floor((127 / 255)^0.7 x 255 + 0.5).
    EXPECT_EQ(int(std::floor(std::pow(127 / 255.0, 0.7) * 255 + 0.5)), BristleBleedWeight(50));
    EXPECT_EQ(int(std::floor(std::pow(3 / 255.0, 0.7) * 255 + 0.5)), BristleBleedWeight(1));  // 2.54 -> 3
}

struct HairyBufferTest : PaintCoreLayerFixture {
    void SetUp() override
    {
        PaintCoreLayerFixture::SetUp();
        InitCompositeTables();
        InitBlendRoutines();
        SelectBlendRoutines(false);
        MakeLayer(8, 4, 0, 0);
        layer->Bitmap()->FillRGBA(PackARGB(255, 255, 255, 255));
        InitBrushSettings(settings);
        settings.Bleed = 0;
        bristle.Tip.Width = bristle.Tip.Height = 1;
        bristle.Tip.BytesPerPixel = 1;
        bristle.Tip.Pixels = {255};
        bristle.Strength = bristle.Opacity = 255;
        // With no paint load the opacity stays at the value set here, so line tests paint at full
        // strength.
        bristle.PaintLoad = 0;
    }
    // The pixels the buffer painted (not white), after it wrote them back.
    std::set<std::pair<int, int>> Painted() const
    {
        std::set<std::pair<int, int>> out;
        const std::vector<uint8_t> pixels = Pixels();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                if (At(pixels, x, y)[0] != 255)
                    out.insert({x, y});
        return out;
    }
    TCVBrushSettings settings;
    TCVPaintCoreBristleItem bristle;
};

// Leaving out the start point means that joined segments do not paint their common pixel twice.
// The clipped case starts at (-5, 1), is cut to (0, 1), and skips that point, so its first pixel
// is (1, 1).
TEST_F(HairyBufferTest, BresenhamLinesSkipTheStartPoint)
{
    const struct {
        int X1, Y1, X2, Y2;
        std::set<std::pair<int, int>> Points;
    } cases[] = {
        // Along x; the decision value starts at 2|minor| - |major| = 0, so the first step moves in y too.
        {0, 0, 4, 2, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 3, 1, 0, {{1, 2}, {1, 1}, {1, 0}}},
        {0, 0, 3, 3, {{1, 1}, {2, 2}, {3, 3}}},
        {2, 2, 2, 2, {}},                      // no length: nothing
        {-5, 1, 3, 1, {{1, 1}, {2, 1}, {3, 1}}},  // clipped: drawn from the clipped start on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2);
        // The cases share the layer, which has to be white again before Painted can tell new
        // pixels from old ones.
        layer->Bitmap()->FillRGBA(PackARGB(255, 255, 255, 255));
        {
            // The inner scope destroys the buffer before Painted reads the layer; inside it the
            // layer would still be unchanged.
            TCVPaintCoreHairyBuffer buffer(layer, {0, 0, 8, 4}, nullptr, 0, 0);
            buffer.OpacityRow = GetProductRow(255);
            buffer.Settings = &settings;
            buffer.DrawBristleLine(bristle, c.X1, c.Y1, c.X2, c.Y2);
        }
        EXPECT_EQ(c.Points, Painted());
    }
}

TEST_F(HairyBufferTest, TipsAreCutAtTheEdgeAndLoadThinsTheOpacity)
{
    bristle.Tip.Width = 3;
    bristle.Tip.Pixels = {255, 128, 64};
    {
        TCVPaintCoreHairyBuffer buffer(layer, {0, 0, 8, 4}, nullptr, 0, 0);
        buffer.OpacityRow = GetProductRow(255);
        buffer.Settings = &settings;
        // A tip three pixels wide is centred on x = 0 and covers -1 to 1. The column with 255 is
        // cut off, so 128 lands on pixel 0 and 64 on pixel 1.
        buffer.DrawBristle(bristle, 0, 0);  // the tip's left column falls outside
    }
    const std::vector<uint8_t> pixels = Pixels();
    std::vector<uint8_t> expected1 = {255, 255, 255, 255}, expected2 = {255, 255, 255, 255};
    const uint8_t black[3] = {0, 0, 0};
    // The weight is the bristle opacity times the tip value, shifted down by 8: 255 x 128 >> 8 =
    // 127, and 255 x 64 >> 8 = 63 for the next pixel. It is then looked up in the opacity row.
    PaintColor32(black, expected1.data(), GetProductRow(255)[(255 * 128) >> 8]);
    PaintColor32(black, expected2.data(), GetProductRow(255)[(255 * 64) >> 8]);
    EXPECT_EQ(expected1, std::vector<uint8_t>(At(pixels, 0, 0), At(pixels, 0, 0) + 4));
    EXPECT_EQ(expected2, std::vector<uint8_t>(At(pixels, 1, 0), At(pixels, 1, 0) + 4));
    EXPECT_EQ(255, At(pixels, 2, 0)[0]);

    // With paint left and nothing picked up, the load thins the opacity and dries by the rate.
    uint8_t gamma[256];
    for (int i = 0; i < 256; ++i)
        gamma[i] = uint8_t(i);
    // The opacity becomes (1 - 200 / 255) x 200, about 43, so a fuller load gives a fainter
    // bristle here. Each drawing then takes the dry rate off the load: 200 - 7 = 193.
    bristle.PaintLoad = 200;
    bristle.DryRate = 7;
    bristle.Strength = 200;
    TCVPaintCoreHairyBuffer buffer(layer, {0, 0, 8, 4}, nullptr, 0, 0);
    buffer.OpacityRow = GetProductRow(255);
    // The gamma table maps each value to itself, so it does not change the expected numbers.
    buffer.Gamma = gamma;
    buffer.Settings = &settings;
    buffer.DrawBristle(bristle, 5, 2);
    EXPECT_EQ(std::lrint((1 - 200 / 255.0) * 200), bristle.Opacity);
    EXPECT_EQ(193, bristle.PaintLoad);
    // Picked colour and bleed: the canvas (white) pulls the colour.
    bristle.PickedColor[3] = 255;
    bristle.PickedColor[0] = 90;
    settings.Bleed = 100;
    // The bristle carries its own bleed weight, so it is set along with the percentage in the
    // settings.
    bristle.BleedWeight = BristleBleedWeight(100);
    buffer.DrawBristle(bristle, 6, 2);
    EXPECT_EQ(1, bristle.HasPrev);
    EXPECT_GT(bristle.CurColor[1], 200);  // bleed 254 of white
}

// Two bristles at offsets -3 and 3 go from scale 1 to scale 2 within one dab, so their lines
// spread from 6 to 12 pixels apart.
TEST_F(HairyBufferTest, AGrowingBrushDrawsDivergingLinesInsideTheSegment)
{
    MakeLayer(64, 32, 0, 0);
    layer->Bitmap()->FillRGBA(PackARGB(255, 255, 255, 255));
    TCVPaintCoreHairyBrushCategory hairy(&core);
    hairy.Register();
    // The test calls PaintDab without starting a stroke, so it fills in the layer rectangle, the
    // previous dab and the previous scale itself.
    hairy.LayerRect = core.LayerRect;
    core.Base.Size = 10;
    core.Base.BristleSize = 2;
    core.Working.Size = 20;  // twice the base: the offsets double on the way
    core.Working.Opacity = 255;
    core.Working.Bleed = 0;
    core.Tip.Width = core.Tip.Height = 11;
    core.Tip.Pixels.assign(121, 255);
    for (int i = 0; i < 2; ++i) {
        TCVPaintCoreBristleItem b = bristle;
        b.OffsetY = i == 0 ? -3 : 3;
        b.BaseColor[0] = i == 0 ? 0 : 200;  // blue byte tells them apart
        hairy.Bristles.push_back(std::move(b));
    }
    // With FirstDab at 0 there is a previous dab to draw from; a first dab would leave no line.
    hairy.FirstDab = 0;
    hairy.PrevDabPoint.X = 20 << 16;
    hairy.PrevDabPoint.Y = 16 << 16;
    hairy.ScalePrev = 1.0f;
    hairy.CurrentPoint.X = 40 << 16;
    hairy.CurrentPoint.Y = 16 << 16;
    hairy.PaintDab();
    EXPECT_FLOAT_EQ(2.0f, hairy.ScaleNow);
    // The scale reached is kept as the start of the next segment, so its lines join on to these.
    EXPECT_EQ(2.0f, hairy.ScalePrev);
    const std::vector<uint8_t> pixels = Pixels();
    // From (20, 13) to (40, 10) and from (20, 19) to (40, 22).
    EXPECT_NEAR(0, At(pixels, 40, 10)[0], 1);  // a = 255 x 255 >> 8 = 254
    EXPECT_NEAR(200, At(pixels, 40, 22)[0], 1);
    EXPECT_EQ(255, At(pixels, 20, 13)[0]);  // the start is not drawn
    // Rows 13 and 19 are where the lines would end if the offsets kept the old scale. Row 16 is
    // the path of the brush itself, where no bristle runs.
    EXPECT_EQ(255, At(pixels, 40, 13)[0]);
    EXPECT_EQ(255, At(pixels, 40, 19)[0]);
    EXPECT_EQ(255, At(pixels, 40, 16)[0]);
}

class HairyStrokeTest : public PaintCoreStrokeFixture {
protected:
    void SetUp() override
    {
        PaintCoreStrokeFixture::SetUp();
        Brush(6);
        settings.Size = 12;
        settings.Resaturation = 0;
        settings.Bleed = 0;
        settings.BristleSize = 3;
        settings.Spacing = 10;
    }
    // The cast holds as long as id 6 belongs to the hairy brush; the caption check in the test
    // below guards that.
    TCVPaintCoreHairyBrushCategory& Hairy()
    {
        return static_cast<TCVPaintCoreHairyBrushCategory&>(*core->FindCategory(6));
    }
};

TEST_F(HairyStrokeTest, AClickOnlySamplesAndADragPaints)
{
    EXPECT_EQ(QStringLiteral("Haarpinsel"), Hairy().Caption);
    // A single point gathers the bristles but has no previous dab to draw a line from, so the
    // layer stays as it was.
    Stroke({{30, 24}});
    const TFGERect none = PaintedBounds(Pixels());
    // Bounds of an empty result have Left greater than Right.
    EXPECT_GT(none.Left, none.Right);  // nothing painted
    ASSERT_FALSE(Hairy().Bristles.empty());
    // With resaturation 0 every bristle starts full and dries by 1.
    for (const TCVPaintCoreBristleItem& bristle : Hairy().Bristles) {
        EXPECT_EQ(255, bristle.LoadMax);
        EXPECT_EQ(1, bristle.DryRate);
        EXPECT_EQ(0, bristle.HasPrev);
    }
    Stroke({{20, 24}, {30, 24}, {40, 24}});
    const TFGERect painted = PaintedBounds(Pixels());
    EXPECT_LT(painted.Left, painted.Right);
    // The path runs from 20 to 40; two pixels of slack at each end allow for where dabs and
    // bristles happen to fall.
    EXPECT_LE(painted.Left, 22);
    EXPECT_GE(painted.Right, 38);
}

}  // namespace
