#include "operations/AggFontLib.h"
#include "operations/AggShapeLib.h"

#include "engine/FGE_Utils.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TFGEBitmap> MakeBitmap(int w, int h, uint8_t format, uint8_t fill = 0)
{
    auto bitmap = std::make_unique<TFGEBitmap>();
    bitmap->OnInitTile = [fill](TTile* t, TFGEBitmap*) { std::memset(t->Data, fill, t->Size); };
    bitmap->SetSize(w, h, format);
    return bitmap;
}

std::vector<uint8_t> ReadAll(TFGEBitmap* bitmap)
{
    std::vector<uint8_t> px(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, px.data(),
                        bitmap->Width() * bitmap->BytesPerPixel());
    return px;
}

long Sum(const std::vector<uint8_t>& v)
{
    long s = 0;
    for (uint8_t b : v)
        s += b;
    return s;
}

const TCVAggColor kWhite{255, 255, 255, 255};

// The exact coverage of a pixel by the ellipse, by 16 x 16 point sampling.
double EllipseCoverage(int px, int py, double cx, double cy, double rx, double ry)
{
    int inside = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const double x = px + (i + 0.5) / 16 - cx, y = py + (j + 0.5) / 16 - cy;
            inside += (x * x) / (rx * rx) + (y * y) / (ry * ry) <= 1.0;
        }
    return inside / 256.0;
}

}  // namespace

// A filled ellipse in a grey mask against its exact coverage.
TEST(AggShapes, AntiAliasedEllipseMatchesItsExactCoverage)
{
    auto mask = MakeBitmap(64, 48, pfGray);
    TCVAggShapeRenderer r;
    r.AttachBitmapRect(mask.get(), TFGERect{0, 0, 64, 48}, true, 0);
    r.SetFillColor(kWhite);
    r.SetMode(0);
    r.DrawEllipse(32, 24, 20.5, 12.25);
    r.Detach();
    const auto px = ReadAll(mask.get());

    double area = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const double expected = EllipseCoverage(x, y, 32, 24, 20.5, 12.25) * 255;
            area += expected;
            // The arc is a polygon whose chords stray up to about 1/6 pixel inside.
            ASSERT_NEAR(px[size_t(y) * 64 + x], expected, 48) << x << "," << y;
            // Mirror images across both axes through the centre (within what the
            // polygon approximation of the arc allows).
            ASSERT_NEAR(px[size_t(y) * 64 + x], px[size_t(y) * 64 + (63 - x)], 36) << x << "," << y;
            ASSERT_NEAR(px[size_t(y) * 64 + x], px[size_t(47 - y) * 64 + x], 36) << x << "," << y;
        }
    EXPECT_NEAR(Sum(px) / 255.0, M_PI * 20.5 * 12.25, 0.01 * M_PI * 20.5 * 12.25);
    EXPECT_NEAR(Sum(px), area, 0.01 * area);
    EXPECT_EQ(px[24 * 64 + 32], 255);
    EXPECT_EQ(px[0], 0);

    // Bi-level coverage has only full and empty pixels.
    auto aliased = MakeBitmap(64, 48, pfGray);
    r.AttachBitmapRect(aliased.get(), TFGERect{0, 0, 64, 48}, true, 0);
    r.SetAntiAliased(0);
    r.DrawEllipse(32, 24, 20.5, 12.25);
    r.Detach();
    const auto bin = ReadAll(aliased.get());
    for (uint8_t b : bin)
        ASSERT_TRUE(b == 0 || b == 255);
    EXPECT_NEAR(Sum(bin) / 255.0, M_PI * 20.5 * 12.25, 0.1 * M_PI * 20.5 * 12.25);
}

TEST(AggShapes, PixelFormatsKeepTheEngineByteOrder)
{
    struct Case {
        uint8_t format;
        TCVAggColor colour;
        std::vector<uint8_t> inside;
    };
    // Straight alpha over transparent black: the colour stays whole at the
    // edge, only alpha carries the coverage. A grey map takes a grey colour.
    const Case cases[] = {{pfGray, {90, 90, 90, 255}, {90}},
                          {pfRGB, {255, 10, 200, 255}, {200, 10, 255}},
                          {pfRGBA, {255, 10, 200, 255}, {200, 10, 255, 255}}};
    for (const Case& c : cases) {
        auto bitmap = MakeBitmap(8, 4, c.format);
        TCVAggShapeRenderer r;
        r.AttachBitmapRect(bitmap.get(), TFGERect{0, 0, 8, 4}, true, 0);
        r.SetFillColor(c.colour);
        r.SetMode(0);
        r.DrawRectangle(2, 0, 4.5, 4);
        r.Detach();
        const auto px = ReadAll(bitmap.get());
        const int bpp = bitmap->BytesPerPixel();
        for (int i = 0; i < bpp; ++i) {
            EXPECT_EQ(px[size_t(2) * bpp + i], c.inside[i]) << int(c.format) << " byte " << i;
            EXPECT_EQ(px[size_t(1) * bpp + i], 0) << int(c.format);
        }
        if (c.format == pfRGBA) {
            const uint8_t* half = &px[4 * 4];
            EXPECT_EQ(half[2], 255);
            EXPECT_NEAR(half[0], 200, 1);
            EXPECT_NEAR(half[3], 128, 1);
        }
    }

    // Images: the same bytes for the matching formats.
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_BGR888, QImage::Format_ARGB32}) {
        QImage image(8, 4, format);
        image.fill(0);
        TCVAggShapeRenderer r;
        r.AttachTBitmap(&image, 0);
        r.SetFillColor(format == QImage::Format_Grayscale8 ? cases[0].colour : cases[1].colour);
        r.SetMode(0);
        r.DrawRectangle(2, 0, 3, 4);
        const uchar* p = image.constScanLine(1) + 2 * (image.depth() / 8);
        if (format == QImage::Format_Grayscale8)
            EXPECT_EQ(p[0], cases[0].inside[0]);
        else
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{200, 10, 255}));
    }
    QImage unsupported(4, 4, QImage::Format_RGB16);
    TCVAggShapeRenderer r;
    r.AttachTBitmap(&unsupported, 0);
    EXPECT_FALSE(r.IsAttached());
}

TEST(AggShapes, ModesWidthsAndDefaultsDecideWhatIsDrawn)
{
    auto mask = MakeBitmap(40, 40, pfGray);
    TCVAggShapeRenderer r;
    r.AttachBitmapRect(mask.get(), TFGERect{0, 0, 40, 40}, true, 0);
    // The default fill colour has alpha 0; a stroke of width 0 is nothing.
    r.DrawRectangle(5, 5, 30, 30);
    r.SetMode(1);
    r.SetLineColor(kWhite);
    r.DrawRectangle(5, 5, 30, 30);
    r.Flush();
    EXPECT_EQ(Sum(ReadAll(mask.get())), 0);

    // A 5-pixel line once, then the 1-pixel line width again.
    r.SetLineWidth(1);
    r.DrawLine(0, 10, 40, 10, 5);
    r.DrawLine(0, 30, 40, 30, r.LineWidth());
    EXPECT_EQ(r.LineWidth(), 1);
    r.Detach();
    const auto px = ReadAll(mask.get());
    long thick = 0, thin = 0;
    for (int y = 0; y < 40; ++y) {
        if (y < 20)
            thick += px[size_t(y) * 40 + 20];
        else if (y > 25)
            thin += px[size_t(y) * 40 + 20];
    }
    EXPECT_NEAR(thick / 255.0, 5.0, 0.05);
    EXPECT_NEAR(thin / 255.0, 1.0, 0.05);
    EXPECT_FALSE(r.IsAttached());

    // Mode values past 2 draw both fill and stroke.
    auto both = MakeBitmap(40, 40, pfRGBA);
    r.AttachBitmapRect(both.get(), TFGERect{0, 0, 40, 40}, true, 0);
    r.SetMode(9);
    r.SetFillColor({0, 0, 255, 255});
    r.SetLineColor({255, 0, 0, 255});
    r.SetLineWidth(2);
    r.DrawRoundedRectangle(5, 5, 35, 35, 6);
    r.Detach();
    const auto rgba = ReadAll(both.get());
    const uint8_t* centre = &rgba[(size_t(20) * 40 + 20) * 4];
    const uint8_t* edge = &rgba[(size_t(20) * 40 + 5) * 4];
    const uint8_t* corner = &rgba[(size_t(5) * 40 + 5) * 4];
    EXPECT_EQ(centre[0], 255);  // blue fill
    EXPECT_EQ(edge[2], 255);    // red stroke on the edge
    EXPECT_EQ(corner[3], 0);    // the rounded corner leaves the corner pixel empty
}

TEST(AggBuffer, AttachingClearingFlippingAndWritingBack)
{
    auto bitmap = MakeBitmap(100, 80, pfGray, 77);
    TCVAggShapeRenderer r;
    EXPECT_TRUE(r.IsDetached());

    // A rectangle partly off the bitmap is cut to it; the origin is its
    // top-left corner.
    r.AttachBitmapRect(bitmap.get(), TFGERect{90, -5, 120, 10}, true, 0);
    EXPECT_FALSE(r.IsDetached());
    EXPECT_EQ(r.AttachedRect(), (TFGERect{90, 0, 100, 10}));
    EXPECT_EQ(r.OriginX(), 90);
    r.Detach();
    auto px = ReadAll(bitmap.get());
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(px[size_t(y) * 100 + x], (x >= 90 && y < 10) ? 0 : 77) << x << "," << y;

    // Flip: y = 0 is the bottom row of the attached area.
    r.AttachBitmapRect(bitmap.get(), TFGERect{10, 20, 30, 30}, false, 1);
    r.SetFillColor(kWhite);
    r.SetMode(0);
    r.DrawRectangle(0, 0, 20, 1);
    r.Flush();
    EXPECT_FALSE(r.IsDetached());
    px = ReadAll(bitmap.get());
    EXPECT_EQ(px[size_t(29) * 100 + 15], 255);
    EXPECT_EQ(px[size_t(28) * 100 + 15], 77);
    EXPECT_EQ(px[size_t(20) * 100 + 15], 77);

    // Drawing after a release is never written back.
    r.DrawRectangle(0, 0, 20, 10);
    r.Release();
    EXPECT_EQ(ReadAll(bitmap.get()), px);
    EXPECT_FALSE(r.IsAttached());
    r.DrawRectangle(0, 0, 20, 10);  // nothing attached: nothing happens
    // ... and leaves nothing behind that the next attachment would write back.
    r.AttachBitmapRect(bitmap.get(), TFGERect{10, 20, 30, 30}, false, 1);
    r.Detach();
    EXPECT_EQ(ReadAll(bitmap.get()), px);

    // A relief bitmap, an empty bitmap and a rectangle off the bitmap stay detached.
    auto relief = MakeBitmap(10, 10, pfRelief);
    TFGEBitmap empty;
    r.AttachBitmapRect(relief.get(), TFGERect{0, 0, 10, 10}, true, 0);
    EXPECT_FALSE(r.IsAttached());
    r.AttachBitmapRect(&empty, TFGERect{0, 0, 10, 10}, true, 0);
    EXPECT_FALSE(r.IsAttached());
    r.AttachBitmapRect(bitmap.get(), TFGERect{200, 0, 210, 10}, true, 0);
    EXPECT_FALSE(r.IsAttached());
}

TEST(AggBuffer, ImagesAreDrawnInPlaceEitherWayUp)
{
    QImage down(20, 10, QImage::Format_Grayscale8);
    down.fill(0);
    TCVAggShapeRenderer r;
    r.AttachTBitmap(&down, 0);
    EXPECT_TRUE(r.IsDetached());
    r.SetFillColor(kWhite);
    r.SetMode(0);
    r.DrawRectangle(0, 0, 20, 2);
    r.ClearColor(0);
    r.DrawRectangle(0, 0, 20, 2);
    QImage up(20, 10, QImage::Format_Grayscale8);
    up.fill(0);
    r.AttachTBitmap(&up, 1);
    r.DrawRectangle(0, 8, 20, 10);
    r.Detach();
    EXPECT_EQ(up, down);
    EXPECT_EQ(down.constScanLine(1)[5], 255);
    EXPECT_EQ(down.constScanLine(2)[5], 0);

    // The brush-tip preview's 24-bit image is one the wrapper draws on, in blue, green, red order.
    QImage preview(12, 12, QImage::Format_ARGB32);
    const uint8_t tip[4] = {255, 255, 255, 255};
    PaintImageCentredInBitmap(preview, TFGETipImage{2, 2, tip, true});
    r.AttachTBitmap(&preview, 0);
    ASSERT_TRUE(r.IsAttached());
    r.SetFillColor({255, 0, 0, 255});
    r.DrawRectangle(0, 0, 1, 1);
    r.Detach();
    EXPECT_EQ(preview.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(preview.constScanLine(0)[2], 255);  // red is the third byte
}

namespace {

// The font file the renderer should find for DejaVu Sans.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FreeTypeText {
    double advance = 0;
    long ink = 0;
};

// The text measured and rasterised by FreeType on its own.
FreeTypeText MeasureWithFreeType(const char* text, int size)
{
    FreeTypeText result;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kDejaVu, 0, &face))
        return result;
    FT_Set_Pixel_Sizes(face, 0, size);
    FT_UInt previous = 0;
    for (const char* p = text; *p; ++p) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(*p));
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector delta;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            result.advance += delta.x / 64.0;
        }
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                result.ink += bm.buffer[y * bm.pitch + x];
        result.advance += face->glyph->advance.x / 64.0;
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

}  // namespace

TEST(AggFont, TextWidthAndInkAgreeWithFreeType)
{
    if (!QFile::exists(kDejaVu))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TCVAggFontRenderer font;
    ASSERT_TRUE(font.SetFont("DejaVu Sans", false, false, 32));
    EXPECT_EQ(font.FontHeight(), 32.0f);

    const FreeTypeText reference = MeasureWithFreeType("Hello AVATAR", 32);
    EXPECT_NEAR(font.TextWidth("Hello AVATAR"), reference.advance, 0.5);
    EXPECT_EQ(font.TextWidth(""), 0.0);

    auto mask = MakeBitmap(300, 60, pfGray);
    // Glyph outlines have y upwards: the text stands upright in a flipped
    // buffer, whose row 20 is bitmap row 39.
    font.AttachBitmapRect(mask.get(), TFGERect{0, 0, 300, 60}, true, 1);
    font.SetFillColor(kWhite);
    font.DrawText("Hello AVATAR", 4, 20);
    font.Detach();
    const auto px = ReadAll(mask.get());
    EXPECT_NEAR(double(Sum(px)), double(reference.ink), 0.03 * reference.ink);

    // Ink lies between the cap line and the baseline (no descenders here)
    // and within the pen's run.
    const int right = 4 + int(std::ceil(reference.advance)) + 1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            if (px[size_t(y) * 300 + x]) {
                ASSERT_TRUE(y >= 39 - 32 && y <= 40 && x >= 4 && x < right) << x << "," << y;
            }
        }
}

TEST(AggFont, StylesAndBiLevelGlyphs)
{
    TCVAggFontRenderer font;
    const auto ink = [&font](bool bold, bool italic, uint8_t aa, long* columnsLeft = nullptr) {
        auto mask = MakeBitmap(200, 50, pfGray);
        font.SetAntiAliased(aa);
        EXPECT_TRUE(font.SetFont("DejaVu Sans", bold, italic, 30));
        font.AttachBitmapRect(mask.get(), TFGERect{0, 0, 200, 50}, true, 1);
        font.SetFillColor(kWhite);
        font.DrawText("lll", 10, 10);
        font.Detach();
        const auto px = ReadAll(mask.get());
        if (columnsLeft) {
            // How far the top of the first stem leans right of its foot.
            int top = 200, foot = 200;
            for (int x = 0; x < 200; ++x) {
                if (px[size_t(20) * 200 + x] > 128 && top == 200)
                    top = x;
                if (px[size_t(37) * 200 + x] > 128 && foot == 200)
                    foot = x;
            }
            *columnsLeft = top - foot;
        }
        return px;
    };
    long regularLean = 0, italicLean = 0;
    const auto regular = ink(false, false, 1, &regularLean);
    const auto bold = ink(true, false, 1);
    const auto italic = ink(false, true, 1, &italicLean);
    EXPECT_GT(Sum(bold), Sum(regular) * 5 / 4);
    EXPECT_EQ(regularLean, 0);
    EXPECT_GE(italicLean, 2) << "y grows upwards here, so an italic stem leans right going up";

    const auto mono = ink(false, false, 0);
    for (uint8_t b : mono)
        ASSERT_TRUE(b == 0 || b == 255);
    EXPECT_GE(Sum(mono), Sum(regular) / 255 * 255 / 2);

    // Characters the font has no glyph for are skipped, not drawn as a box,
    // and the glyphs around them are kerned as neighbours.
    font.SetAntiAliased(1);
    ASSERT_TRUE(font.SetFont("DejaVu Sans", false, false, 30));
    const auto inkOf = [&font](const QString& text) {
        auto mask = MakeBitmap(200, 50, pfGray);
        font.AttachBitmapRect(mask.get(), TFGERect{0, 0, 200, 50}, true, 1);
        font.SetFillColor(kWhite);
        font.DrawText(text, 10, 10);
        font.Detach();
        return ReadAll(mask.get());
    };
    for (const QString& missing : {QStringLiteral("\uE000"), QStringLiteral("\u4E00\uE001")}) {
        EXPECT_EQ(font.TextWidth("AV" + missing), font.TextWidth("AV"));
        EXPECT_EQ(font.TextWidth("A" + missing + "V"), font.TextWidth("AV"));
        EXPECT_EQ(inkOf("A" + missing + "V"), inkOf("AV"));
        EXPECT_EQ(Sum(inkOf(missing)), 0);
    }

    EXPECT_FALSE(font.SetFont("DejaVu Sans", false, false, 0));
    EXPECT_EQ(font.TextWidth("abc"), 0.0);
}
