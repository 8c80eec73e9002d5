#include "operations/TextRendererLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct TextLayerFixture : ::testing::Test {
    TFGELayerCollection layers;
    TCVTextLayer* text = nullptr;

    void SetUp() override
    {
        RegisterTextRenderer();
        text = layers.Add<TCVTextLayer>();
        text->SetFontName("DejaVu Sans");
        text->SetFontSize(20);
        text->SetTextColor({30, 60, 200});  // blue, green, red
    }
    void TearDown() override { SetTextRendererFactory(nullptr); }

    TCVTextRenderer* Renderer() const { return static_cast<TCVTextRenderer*>(text->Renderer()); }

    std::vector<uint8_t> Pixels() const
    {
        TFGEBitmap* b = text->Bitmap();
        std::vector<uint8_t> px(size_t(b->Width()) * b->Height() * 4);
        TileManagerReadRect(b->TileManager(), 0, 0, b->Width() - 1, b->Height() - 1, px.data(), b->Width() * 4);
        return px;
    }
    // Rows of the bitmap with any alpha.
    std::vector<bool> InkRows() const
    {
        const auto px = Pixels();
        const int w = text->Bitmap()->Width();
        std::vector<bool> rows(size_t(text->Bitmap()->Height()), false);
        for (size_t y = 0; y < rows.size(); ++y)
            for (int x = 0; x < w; ++x)
                if (px[(y * w + x) * 4 + 3])
                    rows[y] = true;
        return rows;
    }
    long Ink() const
    {
        long s = 0;
        const auto px = Pixels();
        for (size_t i = 3; i < px.size(); i += 4)
            s += px[i];
        return s;
    }
};

}  // namespace

TEST_F(TextLayerFixture, BoundsFollowTheWidestLineAndTheLineCount)
{
    text->SetLocation({10.6f, 5.2f, 11.0f, 6.0f});
    text->SetLines({"Wide first line", "short"});
    text->RenderText();
    TCVTextRenderer* r = Renderer();
    const int widest = int(std::max(r->GetTextWidth("Wide first line"), r->GetTextWidth("short")));
    ASSERT_GT(widest, 50);
    // Height: 2 x 20, half a font height, one gap of 20 / 4.
    EXPECT_EQ(r->Bounds(), (TFGERect{10, 5, 10 + widest + 10, 5 + 40 + 10 + 5}));
    EXPECT_EQ(r->LineGap(), 5);
    EXPECT_EQ(r->GetFontHeight(), 20.0f);
    EXPECT_EQ(r->GetLineOffset(), 5.0f);
    EXPECT_EQ(text->Bitmap()->Width(), widest + 10);
    EXPECT_EQ(text->Bitmap()->Height(), 60 - 5);
    EXPECT_EQ(text->Bitmap()->Format(), pfRGBA);
    EXPECT_EQ(text->Location(), (TFGEFloatRect{10, 5, float(10 + widest + 10), 60}));

    // One line: no gap.
    text->SetFontSize(15);
    text->SetLines({"x"});
    text->RenderText();
    EXPECT_EQ(text->Bitmap()->Height(), 15 + 7);

    // Only empty lines: nothing to show, an empty bitmap. (Blanks have an
    // advance, so a line of blanks still counts for the width.)
    text->SetLines({"", ""});
    text->RenderText();
    EXPECT_TRUE(text->Bitmap()->IsEmpty());
    EXPECT_EQ(Renderer()->Bounds().Right, Renderer()->Bounds().Left);
}

// The last line sits lowest, its baseline half a font height above the
// bottom; a blank line keeps its place; every line starts a quarter font
// height in.
TEST_F(TextLayerFixture, LinesArePlacedFromTheBottomUp)
{
    text->SetFontSize(40);
    text->SetLocation({0, 0, 1, 1});
    text->SetLines({"H", "", "HHHH"});
    text->RenderText();
    const int h = text->Bitmap()->Height();
    ASSERT_EQ(h, 120 + 20 + 2 * 10);
    const auto rows = InkRows();
    // Capital H stands on the baseline and reaches about 0.73 em up.
    const auto inkBetween = [&rows](int from, int to) {
        for (int y = from; y < to; ++y)
            if (rows[size_t(y)])
                return true;
        return false;
    };
    const int lastBaseline = h - 20;            // bitmap row of the last baseline
    const int firstBaseline = lastBaseline - 2 * 50;  // two steps of H + gap up
    EXPECT_EQ(firstBaseline, 40) << "one font height below the top";
    EXPECT_TRUE(inkBetween(lastBaseline - 25, lastBaseline));
    EXPECT_TRUE(inkBetween(firstBaseline - 25, firstBaseline));
    EXPECT_FALSE(inkBetween(lastBaseline + 1, h)) << "no descenders in H";
    EXPECT_FALSE(inkBetween(firstBaseline + 1, lastBaseline - 32)) << "the blank middle line draws nothing";
    EXPECT_FALSE(inkBetween(0, firstBaseline - 32));
    // The first line is the top one: its one H has a quarter of the ink of the last line's four.
    const auto inkOfRows = [this](int from, int to) {
        const auto px = Pixels();
        const int w = text->Bitmap()->Width();
        long sum = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x)
                sum += px[(size_t(y) * w + x) * 4 + 3];
        return sum;
    };
    const long top = inkOfRows(firstBaseline - 32, firstBaseline + 1);
    const long bottom = inkOfRows(lastBaseline - 32, lastBaseline + 1);
    EXPECT_GT(top, 0);
    EXPECT_NEAR(double(bottom) / double(top), 4.0, 0.2);

    // Trimming takes every character up to the blank, control characters
    // too: a middle line made only of them is blank and draws nothing (the
    // font has no glyph for them and would show its missing-glyph box).
    for (const QString& blank : {QStringLiteral("\x01\t\x02"), QStringLiteral(" \x1F ")}) {
        text->SetLines({"HH", blank, "HH"});
        text->RenderText();
        const auto blankRows = InkRows();
        bool ink = false;
        for (int y = firstBaseline + 1; y < lastBaseline - 32; ++y)
            ink = ink || blankRows[size_t(y)];
        EXPECT_FALSE(ink) << "a line of control characters draws nothing";
    }

    // Pixels carry the colour with straight alpha; the left margin is clear.
    const auto px = Pixels();
    const int w = text->Bitmap()->Width();
    bool opaque = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(size_t(y) * w + x) * 4];
            if (x < 10) {
                ASSERT_EQ(p[3], 0) << x << "," << y;
            }
            if (p[3] == 255) {
                opaque = true;
                ASSERT_EQ(p[0], 30);
                ASSERT_EQ(p[1], 60);
                ASSERT_EQ(p[2], 200);
            }
        }
    EXPECT_TRUE(opaque);
}

TEST_F(TextLayerFixture, StylesReuseAndRasterising)
{
    text->SetLines({"Style"});
    text->RenderText();
    const long plain = Ink();
    text->SetFontStyle(4);  // not a style: plain
    text->RenderText();
    EXPECT_EQ(Ink(), plain);
    text->SetFontStyle(1);
    text->RenderText();
    const long bold = Ink();
    EXPECT_GT(bold, plain);
    text->SetFontStyle(2);
    text->RenderText();
    const long italic = Ink();
    EXPECT_NE(italic, plain);
    text->SetFontStyle(3);  // bold and italic
    text->RenderText();
    const long boldItalic = Ink();
    EXPECT_GT(boldItalic, italic + (bold - plain) / 2);
    EXPECT_NE(boldItalic, bold);

    // The same text again keeps the bitmap and the attachment; a new size
    // makes a new bitmap and attaches it.
    TTileManager* tiles = text->Bitmap()->TileManager();
    text->RenderText();
    EXPECT_EQ(text->Bitmap()->TileManager(), tiles);
    EXPECT_FALSE(Renderer()->FontRenderer()->IsDetached());
    EXPECT_EQ(Renderer()->FontRenderer()->AttachedBitmap(), text->Bitmap());
    const int32_t oldWidth = text->Bitmap()->Width();
    text->SetFontSize(30);
    text->RenderText();
    EXPECT_GT(text->Bitmap()->Width(), oldWidth);
    EXPECT_EQ(Renderer()->FontRenderer()->AttachedRect(),
              (TFGERect{0, 0, text->Bitmap()->Width(), text->Bitmap()->Height()}));

    // Rasterised, the pixels stay; editable again, it renders anew.
    const auto pixels = Pixels();
    text->SetTextState(0);
    EXPECT_EQ(Pixels(), pixels);
    text->SetTextState(1);
    ASSERT_NE(Renderer(), nullptr);
    text->SetFontName("DejaVu Sans");
    text->SetLines({"Re-edited"});
    text->SetNeedsRender(1);
    text->RenderText();
    EXPECT_EQ(text->NeedsRender(), 0);
    EXPECT_EQ(text->Bitmap()->Height(), 8 + 4);
    EXPECT_GT(Ink(), 0);
}
