#include <gtest/gtest.h>

#include <cmath>

#include "PaintCoreDabRig.h"
#include "paintcore/PaintCore_Impasto.h"
#include "paintcore/PaintCore_Smear.h"

namespace {

int t(int i) { return std::min(255, i / 255); }
int Union(int a, int b) { return t((255 - a) * b + a * 256); }

struct ImpastoTest : PaintCoreDabRig {
    void SetUp() override
    {
        PaintCoreDabRig::SetUp();
        core.Base.ImpastoDrawTo = 2;
        core.Base.Method = 0;
        core.Working.ImpastoDepth = 100;
        core.Working.ImpastoSmoothing = 0;
        core.Working.Opacity = 255;
    }
    // A relief step over a w x h area at the top left of the mask, with
    // relief pixels of three bytes.
    void Step(const std::vector<uint8_t>& maskBytes, int32_t w, int32_t h,
              std::vector<uint8_t>* selectionBytes = nullptr)
    {
        TCVTipBuffer mask;
        mask.Adopt(std::vector<uint8_t>(maskBytes), w, h);
        if (Relief.size() != size_t(w) * h * 3)
            Relief.assign(size_t(w) * h * 3, 0);
        TCVDabArea area;
        area.Right = w;
        area.Bottom = h;
        area.Relief = Relief.data();
        area.ReliefBytesPerPixel = 3;
        area.Selection = selectionBytes != nullptr ? selectionBytes->data() : nullptr;
        area.OpacityRow = GetProductRow(core.Working.Opacity);
        impasto.ApplyToDab(mask, area);
    }
    uint8_t Byte(int32_t i, int k) const { return Relief[size_t(i) * 3 + k]; }

    TCVPaintCoreImpasto impasto{&core, 4};
    std::vector<uint8_t> Relief;
};

TEST_F(ImpastoTest, BeginChoosesTheRuleForTheStroke)
{
    using R = TCVPaintCoreImpasto::TRule;
    const struct {
        uint8_t DrawTo;
        int32_t Method;
        uint8_t ImpastoMethod;
        R Rule;
    } cases[] = {
        {0, 0, 0, nullptr},
        {1, 0, 0, &TCVPaintCoreImpasto::UniformRule},
        {2, 0, 1, &TCVPaintCoreImpasto::DeleteRule},
        {2, 0, 2, &TCVPaintCoreImpasto::PaperRule},
        {2, 0, 3, &TCVPaintCoreImpasto::CopyRule},
        {2, 4, 1, &TCVPaintCoreImpasto::SmearRule},  // the smear method's stroke
    };
    for (const auto& c : cases) {
        core.Base.ImpastoDrawTo = c.DrawTo;
        core.Base.Method = c.Method;
        core.Base.ImpastoMethod = c.ImpastoMethod;
        impasto.Begin();
        EXPECT_TRUE(c.Rule == impasto.Rule) << int(c.DrawTo) << " " << c.Method << " " << int(c.ImpastoMethod);
    }
    core.Working.ImpastoInvert = 1;
    core.LayerRect = {3, 4, 10, 10};
    core.SelectionActive = true;
    impasto.Begin();
    EXPECT_EQ(-1, impasto.Sign);
    EXPECT_EQ(3, impasto.LayerX);
    EXPECT_EQ(4, impasto.LayerY);
    EXPECT_EQ(1, impasto.SelectionActive);
}

TEST_F(ImpastoTest, SobelNormalsWithClampedReads)
{
    // Copy rule: the heights are the mask, 0 255 255 in one row.
    core.Base.ImpastoMethod = 3;
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        core.Working.ImpastoInvert = sign < 0 ? 1 : 0;
        impasto.Begin();
        Relief.clear();
        Step({0, 255, 255}, 3, 1);
        EXPECT_EQ((std::vector<uint8_t>{0, 255, 255}), impasto.HeightBuffer);
        // a = 255 x 255 >> 8 = 254, so on a relief of 0 each byte ends at t[254 n] = n - 1.
        EXPECT_EQ(0, Byte(0, 0));  // mask 0: untouched
        // Middle: the clamped column reads give gx = 4, so nx = -4 / sqrt(17) x sign.
        const long double nx = -4.0L * sign / std::sqrt(17.0L);
        const int n0 = int(std::nearbyint((double)((float)nx + 1.0f) * 127.5));
        EXPECT_EQ(sign > 0 ? 4 : 251, n0);
        EXPECT_EQ(n0 - 1, Byte(1, 0));
        EXPECT_EQ(127, Byte(1, 1));  // gy = 0: Round(127.5) = 128
        // Right: the clamped right neighbour equals the pixel, a flat gradient.
        EXPECT_EQ(127, Byte(2, 0));
        EXPECT_EQ(127, Byte(2, 1));
        EXPECT_EQ(0, Byte(1, 2));  // the copy rule leaves the heights of the relief
    }
    // A flat buffer moves the normal bytes toward 128 and keeps them there.
    core.Working.ImpastoInvert = 0;
    impasto.Begin();
    Relief.assign(3 * 3 * 3, 128);
    Step(std::vector<uint8_t>(9, 200), 3, 3);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(128, Byte(i, 0)) << i;
        EXPECT_EQ(128, Byte(i, 1)) << i;
    }
}

TEST_F(ImpastoTest, HeightRules)
{
    // Uniform with smoothing 0: the buffer is t[m x 256] whatever the height.
    core.Base.ImpastoMethod = 0;
    impasto.Begin();
    Relief = {0, 0, 100, 0, 0, 0};
    Step({200, 0}, 2, 1);
    EXPECT_EQ(Union(100, 200), Byte(0, 2));
    EXPECT_EQ(t(200 * 256), impasto.HeightBuffer[0]);
    EXPECT_EQ(0, Byte(1, 2));
    // With smoothing the height feeds the buffer.
    core.Working.ImpastoSmoothing = 100;
    Relief = {0, 0, 100, 0, 0, 0};
    Step({200, 0}, 2, 1);
    const int h = Union(100, 200);
    EXPECT_EQ(Union(200, t(100 * h)), impasto.HeightBuffer[0]);
    // Delete at full coverage keeps t[h]: 255 becomes 1.
    core.Base.ImpastoMethod = 1;
    impasto.Begin();
    Relief = {0, 0, 255, 0, 0, 77};
    Step({255, 128}, 2, 1);
    EXPECT_EQ(1, Byte(0, 2));
    EXPECT_EQ(t(77 * (256 - 128)), Byte(1, 2));
    EXPECT_EQ(1, impasto.HeightBuffer[0]);
    // Paper: removes, then lays the coverage scaled by the grain.
    core.Base.ImpastoMethod = 2;
    core.Working.ImpastoSmoothing = 0;
    presets.Grain = 100;
    impasto.Begin();
    Relief = {0, 0, 50, 0, 0, 0};
    Step({255, 0}, 2, 1);
    const int m = t(255 * 100);
    EXPECT_EQ(Union(t(50 * 1), m), Byte(0, 2));
    EXPECT_EQ(Union(m, 0), impasto.HeightBuffer[0]);
    // The working opacity scales the coverage first.
    core.Base.ImpastoMethod = 1;
    core.Working.Opacity = 128;
    impasto.Begin();
    Relief = {0, 0, 200};
    Step({255}, 1, 1);
    EXPECT_EQ(t(200 * (256 - 128)), Byte(0, 2));
}

TEST_F(ImpastoTest, SelectionAndBufferSize)
{
    core.Base.ImpastoMethod = 1;
    core.SelectionActive = true;
    impasto.Begin();
    std::vector<uint8_t> selection = {0, 255};
    Relief = {0, 0, 200, 0, 0, 200};
    Step({255, 255}, 2, 1, &selection);
    EXPECT_EQ(200, Byte(0, 2));  // outside the selection
    EXPECT_EQ(t(200), Byte(1, 2));
    EXPECT_EQ(0, Byte(0, 0));
    // Another mask size starts from a zeroed buffer.
    core.Base.ImpastoMethod = 3;
    core.SelectionActive = false;
    impasto.Begin();
    Step({9, 9, 9, 9}, 2, 2);
    EXPECT_EQ(4u, impasto.HeightBuffer.size());
    Step({1, 2, 3, 4, 5, 6}, 3, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), impasto.HeightBuffer);
    impasto.End();
    EXPECT_TRUE(impasto.HeightBuffer.empty());
    // Without relief drawing the step does nothing.
    core.Base.ImpastoDrawTo = 0;
    impasto.Begin();
    Relief.assign(6 * 3, 5);
    Step({255, 255, 255, 255, 255, 255}, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(18, 5), Relief);
}

TEST_F(ImpastoTest, SmearRuleDragsTheCapturedReliefAndCapturesAfterTheDab)
{
    TCVPaintCoreSmear smear{&core};
    core.Smear = &smear;
    core.Base.Method = 4;
    core.Working.ImpastoDrawTo = 2;
    impasto.Begin();
    // A captured relief of 2 x 1 pixels (as the smear method's first dab makes it).
    smear.ReliefBuffer.Pixels = {100, 100, 200, 0, 0, 0};
    smear.ReliefBuffer.Width = 2;
    smear.ReliefBuffer.Height = 1;
    smear.ReliefBuffer.BytesPerPixel = 3;
    smear.MarginX = smear.MarginY = 0;
    Relief = {0, 0, 0, 50, 60, 70, 9, 9, 9};
    Step({255, 0, 255}, 3, 1);
    const int w = t(255 * 127);
    EXPECT_EQ(t(100 * w), Byte(0, 0));
    EXPECT_EQ(t(200 * w), Byte(0, 2));
    EXPECT_EQ(50, Byte(1, 0));  // mask 0
    EXPECT_EQ(9, Byte(2, 0));   // outside the captured columns
    EXPECT_EQ(std::vector<uint8_t>(3, 0), impasto.HeightBuffer);
    // No layer here: the capture after the dab leaves the source empty.
    EXPECT_TRUE(smear.ReliefBuffer.Pixels.empty());
}

}  // namespace

#include "PaintCoreStrokeFixture.h"

namespace {

class ImpastoStrokeTest : public PaintCoreStrokeFixture {};

TEST_F(ImpastoStrokeTest, AStrokeWithReliefRaisesTheLayersRelief)
{
    Brush(0, 1);
    settings.ImpastoDrawTo = 2;
    settings.ImpastoMethod = 0;
    settings.ImpastoDepth = 100;
    settings.Size = 9;
    Stroke({{20, 20}, {30, 20}});
    TFGEBitmap* relief = layer->ReliefBitmap();
    ASSERT_FALSE(relief->IsEmpty());
    const int32_t bpp = relief->TileManager()->BytesPerPixel;
    ASSERT_EQ(3, bpp);
    std::vector<uint8_t> bytes(size_t(relief->Width()) * relief->Height() * bpp);
    TileManagerReadRect(relief->TileManager(), 0, 0, relief->Width() - 1, relief->Height() - 1, bytes.data(),
                        std::ptrdiff_t(relief->Width()) * bpp);
    const auto at = [&](int x, int y) { return &bytes[(size_t(y) * relief->Width() + x) * bpp]; };
    EXPECT_GT(at(25, 20)[2], 100);  // painted height under the stroke
    EXPECT_EQ(0, at(25, 40)[2]);    // none away from it
    // Relief only (draw-to 1): the colour stays as it was.
    const std::vector<uint8_t> before = Pixels();
    settings.ImpastoDrawTo = 1;
    Stroke({{20, 30}, {30, 30}});
    EXPECT_EQ(before, Pixels());
}

TEST_F(ImpastoStrokeTest, TheSmearMethodIsChosenByTheBrushRecord)
{
    // Left half black, right half the background colour; a smear stroke
    // from the black into the colour drags black along.
    std::vector<uint8_t> pixels = Pixels();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 20; ++x)
            std::fill_n(&pixels[(size_t(y) * 64 + x) * 4], 3, uint8_t(0));
    TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 63, 47, pixels.data(), 64 * 4);
    Brush(0, 1);
    settings.Method = 4;
    settings.Size = 9;
    settings.Spacing = 5;
    Stroke({{16, 24}, {22, 24}, {28, 24}, {34, 24}});
    EXPECT_EQ(QStringLiteral("Smear"), core->Method->Key);
    const std::vector<uint8_t> after = Pixels();
    EXPECT_LT(At(after, 26, 24)[2], 30);  // red channel pulled toward black
    EXPECT_EQ(30, At(after, 26, 40)[2]);  // away from the stroke
}

}  // namespace
