#include "CVControls/CVColorPicker.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QRgb PixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

class ColorPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Picker = std::make_unique<TCVColorPicker>();
        m_Picker->OnColorPickerChange = [this](QObject*) { ++m_Changes; };
    }

    // A control point from picker coordinates (y upward), as the mouse maps it.
    QPoint ControlPoint(int x, int y) const
    {
        const int q = m_Picker->OuterRadius();
        return QPoint(x + q + 1, q + 1 - y);
    }

    void Press(int x, int y) { QTest::mousePress(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, ControlPoint(x, y)); }
    void Release(int x, int y)
    {
        QTest::mouseRelease(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, ControlPoint(x, y));
    }
    void Move(int x, int y) { QTest::mouseMove(m_Picker.get(), ControlPoint(x, y)); }

    std::unique_ptr<TCVColorPicker> m_Picker;
    int m_Changes = 0;
};

TEST(ColorPickerConversion, TruncatesBothWays)
{
    struct Case {
        uint8_t r, g, b;
        int h, s, v;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 100, 100},   {128, 128, 128, 0, 0, 50}, {0, 0, 0, 0, 0, 0},
        {0, 255, 255, 180, 100, 100}, {255, 0, 128, 329, 100, 100}, {100, 50, 25, 20, 75, 39},
    };
    for (const Case& c : cases) {
        const TPickerHSV hsv = PickerRGBToHSV(c.r, c.g, c.b);
        EXPECT_EQ(hsv.H, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(hsv.S, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(hsv.V, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // Grey 50 % comes back one level darker.
    const TPickerRGB grey = PickerHSVToRGB(0.0f, 0.0f, 0.5f);
    EXPECT_EQ(grey.R, 127);
    EXPECT_EQ(grey.G, 127);
    EXPECT_EQ(grey.B, 127);
    // One hue per sector, and hues outside 0..360 wrap.
    struct Back {
        float h;
        uint8_t r, g, b;
    };
    const Back backs[] = {{0, 255, 0, 0},     {60, 255, 255, 0}, {120, 0, 255, 0}, {180, 0, 255, 255},
                          {240, 0, 0, 255},   {300, 255, 0, 255}, {-60, 255, 0, 255}, {390, 255, 127, 0},
                          {30, 255, 127, 0}};
    for (const Back& b : backs) {
        const TPickerRGB c = PickerHSVToRGB(b.h, 1.0f, 1.0f);
        EXPECT_EQ(c.R, b.r) << b.h;
        EXPECT_EQ(c.G, b.g) << b.h;
        EXPECT_EQ(c.B, b.b) << b.h;
    }
    EXPECT_EQ(MixChannel(255, 0, 255), 254);
    EXPECT_EQ(MixChannel(200, 100, 128), (128 * 200 + 127 * 100) / 256);
    EXPECT_GT(PickerLuminance(127, 127, 127), 127.0f);
    EXPECT_LT(PickerLuminance(126, 127, 127), 127.0f);
}

TEST(ColorPickerGeometry, CornersAreTruncated)
{
    TCVColorPicker normal;
    EXPECT_EQ(normal.size(), QSize(134, 132));
    EXPECT_EQ(normal.CornerA(), QPoint(43, 0));
    EXPECT_EQ(normal.CornerB(), QPoint(-21, 38));
    EXPECT_EQ(normal.CornerC(), QPoint(-22, -38));
    TCVBigColorPicker big;
    EXPECT_EQ(big.size(), QSize(181, 181));
    EXPECT_EQ(big.InnerRadius(), 66);
    EXPECT_EQ(big.OuterRadius(), 90);
    EXPECT_EQ(big.CornerA(), QPoint(65, 0));
    EXPECT_EQ(big.CornerB(), QPoint(-32, 57));
    EXPECT_EQ(big.CornerC(), QPoint(-33, -57));
}

TEST_F(ColorPickerTest, PressOnTheRingSetsTheBearing)
{
    const struct {
        int x, y, hue;
    } cases[] = {{0, 54, 0}, {54, 0, 90}, {0, -54, 180}, {-54, 0, 270}, {-1, 60, 359}, {38, 38, 45}};
    m_Picker->SetColor(TClassColor(0x0000FF)); // red: S 100, V 100
    for (const auto& c : cases) {
        Press(c.x, c.y);
        Release(c.x, c.y);
        EXPECT_EQ(m_Picker->H(), c.hue) << c.x << "," << c.y;
        EXPECT_EQ(m_Picker->S(), 100);
        EXPECT_EQ(m_Picker->V(), 100);
    }
    // 270 degrees at full saturation and value is (127, 0, 255) after truncation.
    Press(-54, 0);
    EXPECT_EQ(m_Picker->Color(), TClassColor(0xFF007F));
}

TEST_F(ColorPickerTest, TrianglePointsAreClampedOntoTheEdges)
{
    const struct {
        int x, y, s, v;
    } cases[] = {
        {-35, 0, 0, 50},    // beyond the black-white edge: projected, saturation 0
        {43, 0, 100, 100},  // the pure-hue corner
        {-21, 38, 0, 0},    // the black corner
        {-22, -38, 0, 100}, // the white corner
        {30, 25, 100, 68},  // beyond the black-hue edge: projected onto it
        {30, -25, 68, 100}, // beyond the white-hue edge: projected onto it
        {0, 0, 50, 67},     // inside
    };
    for (const auto& c : cases) {
        Press(c.x, c.y);
        Release(c.x, c.y);
        EXPECT_EQ(m_Picker->S(), c.s) << c.x << "," << c.y;
        EXPECT_EQ(m_Picker->V(), c.v) << c.x << "," << c.y;
    }
}

TEST_F(ColorPickerTest, ADragKeepsTheZoneItStartedIn)
{
    m_Picker->SetColor(TClassColor(0x0000FF));
    Press(0, 54);
    EXPECT_EQ(m_Picker->H(), 0);
    Move(10, 0); // inside the triangle, still setting the hue
    EXPECT_EQ(m_Picker->H(), 90);
    EXPECT_EQ(m_Picker->S(), 100);
    EXPECT_EQ(m_Picker->V(), 100);
    Release(10, 0);
    Press(10, 0); // now it sets saturation and value
    EXPECT_EQ(m_Picker->H(), 90);
    EXPECT_LT(m_Picker->S(), 100);
    Move(0, 54); // and keeps doing so on the ring, projected onto the black-hue edge
    EXPECT_EQ(m_Picker->H(), 90);
    EXPECT_EQ(m_Picker->S(), 100);
    EXPECT_EQ(m_Picker->V(), 13);
    Release(0, 54);
}

TEST_F(ColorPickerTest, RefusedEditsChangeNothing)
{
    m_Picker->SetColor(TClassColor(0x0000FF));
    const int changes = m_Changes;
    m_Picker->OnAllowEdit = [](QObject*, bool& allow) { allow = false; };
    m_Picker->SetColor(TClassColor(0x00FF00));
    Press(0, -54);
    Move(0, 0);
    Release(0, 0);
    EXPECT_EQ(m_Picker->Color(), TClassColor(0x0000FF));
    EXPECT_EQ(m_Picker->H(), 0);
    EXPECT_EQ(m_Changes, changes);
}

TEST_F(ColorPickerTest, AColourSetFromTheChangeHandlerKeepsTheComponents)
{
    Press(54, 0); // hue 90 at black
    Press(0, 0);
    const int h = m_Picker->H(), s = m_Picker->S(), v = m_Picker->V();
    bool inside = false;
    m_Picker->OnColorPickerChange = [&](QObject*) {
        if (inside)
            return;
        inside = true;
        m_Picker->SetColor(TClassColor(0x123456));
        inside = false;
    };
    Move(2, 2);
    EXPECT_EQ(m_Picker->Color(), TClassColor(0x123456));
    EXPECT_EQ(m_Picker->H(), h);
    EXPECT_NE(m_Picker->S() * 1000 + m_Picker->V(), s * 1000 + v); // the drag still moved
    // Outside the handler the colour is converted again.
    m_Picker->OnColorPickerChange = nullptr;
    m_Picker->SetColor(TClassColor(0x0000FF));
    EXPECT_EQ(m_Picker->H(), 0);
}

TEST_F(ColorPickerTest, MouseMoveReportsWithoutChoosing)
{
    bool hit = false;
    TClassColor colour = -1;
    m_Picker->OnColorPickerMouseMove = [&](QObject*, bool h, TClassColor c) {
        hit = h;
        colour = c;
    };
    m_Picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Picker.get()));
    m_Picker->SetColor(TClassColor(0xFFFFFF));
    Move(54, 0); // the ring at 90 degrees with S 0, V 100
    EXPECT_TRUE(hit);
    EXPECT_EQ(colour, TClassColor(0xFFFFFF));
    Move(43, 0); // the pure-hue corner at hue 0
    EXPECT_EQ(colour, TClassColor(0x0000FF));
    EXPECT_EQ(m_Picker->Color(), TClassColor(0xFFFFFF));
    QTest::mouseMove(m_Picker.get(), QPoint(1, 1)); // a corner outside the disc
    EXPECT_FALSE(hit);
}

TEST_F(ColorPickerTest, PartialRedrawMatchesAFullOne)
{
    m_Picker->SetColor(TClassColor(0x3366CC));
    (void)m_Picker->Picture();
    Press(0, 0);
    Move(20, 5);
    Move(-15, -20);
    Release(-15, -20);
    Press(-15, -20); // partial redraws only (the release asked for a full one; press again)
    Move(5, 10);
    const QImage partial = m_Picker->Picture().copy();
    m_Picker->SetAlpha(255); // forces a full redraw
    EXPECT_EQ(partial, m_Picker->Picture());
}

TEST_F(ColorPickerTest, AlphaMixesThePictureWithTheBackground)
{
    m_Picker->SetColor(TClassColor(0x0000FF));
    const QImage full = m_Picker->Picture().copy();
    const QRgb bg = PixelAt(full, 0, 0);
    const int q = m_Picker->OuterRadius();
    // The ring's top (pure red, opaque) away from the hue marker.
    const int column = q, row = q - 1 - 60;
    // Mixed twice: the ring over the background with its alpha 255, then the picture with Alpha.
    EXPECT_EQ(PixelAt(full, column, row), qRgb(253, 0, 0) & 0xFFFFFFu);
    m_Picker->SetAlpha(128);
    const QImage faded = m_Picker->Picture();
    const QRgb p = PixelAt(faded, column, row);
    EXPECT_EQ(qRed(p), (128 * 254 + 127 * qRed(bg)) / 256);
    EXPECT_EQ(qGreen(p), 127 * qGreen(bg) / 256);
    EXPECT_EQ(PixelAt(faded, 0, 0), bg);
}

TEST_F(ColorPickerTest, ANewBackgroundIsTakenWhenTheStyleIsSet)
{
    (void)m_Picker->Picture();
    m_Picker->SetBackgroundColor(TClassColor(0x5C5C5C));
    m_Picker->SetStyle(psTriangle);
    // The same picture as a picker that had the background from the start:
    // the ring's anti-aliased edge mixes into the new colour too.
    TCVColorPicker fresh;
    fresh.SetBackgroundColor(TClassColor(0x5C5C5C));
    EXPECT_EQ(m_Picker->Picture(), fresh.Picture());
}

TEST_F(ColorPickerTest, BoxStyleMapsTheSquareAndTheStrip)
{
    m_Picker->SetStyle(psBox);
    const int W = m_Picker->width(), Hb = m_Picker->height();
    const int e = W - 6 - 12 - 3; // 113
    QTest::mousePress(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(e / 2, 33)); // 33 / 131 = 25 %
    EXPECT_EQ(m_Picker->S(), 50);
    EXPECT_EQ(m_Picker->V(), 75);
    QTest::mouseMove(m_Picker.get(), QPoint(-5, 500)); // clamped while dragging
    EXPECT_EQ(m_Picker->S(), 1);
    EXPECT_EQ(m_Picker->V(), 0);
    QTest::mouseRelease(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mousePress(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(W - 5, (Hb - 1) / 2));
    EXPECT_EQ(m_Picker->H(), 181); // 360 - Nearest(65 / 131 x 360)
    QTest::mouseRelease(m_Picker.get(), Qt::LeftButton, Qt::NoModifier, QPoint(W - 5, (Hb - 1) / 2));
    // The square's top-right pixel: H 181, S 99, V 99 gives (2, 248, 252), times 255 / 256.
    const int a = W - 6 - 12 - 2;
    const QImage picture = m_Picker->Picture();
    EXPECT_EQ(PixelAt(picture, a - 1, 1), qRgb(1, 247, 251) & 0xFFFFFFu);
    EXPECT_EQ(PixelAt(picture, 0, 10), qRgb(0x7F, 0x7F, 0x7F) & 0xFFFFFFu); // the frame
}

TEST_F(ColorPickerTest, TriangleIsRenderedAtTheDevicePixelRatio)
{
    m_Picker->SetColor(TClassColor(0x3050F0));
    const QImage single = m_Picker->Picture(1.0).copy();
    const QImage dense = m_Picker->Picture(2.0).copy();
    ASSERT_EQ(dense.size(), 2 * single.size());
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);
    // Across the triangle the colours change between neighbouring device
    // pixels, not in pairs as a picture drawn at 1x and scaled up would.
    const int q = m_Picker->OuterRadius(), s = m_Picker->InnerRadius();
    int split = 0;
    for (int x = 2 * (q - s / 2); x < 2 * (q + s / 2); x += 2)
        split += PixelAt(dense, x, 2 * q) != PixelAt(dense, x + 1, 2 * q);
    EXPECT_GT(split, s / 2);
    // The picture keeps its place: the centre and the ring's bottom edge match the 1x picture.
    const QRgb centre1 = PixelAt(single, q, q - 1), centre2 = PixelAt(dense, 2 * q, 2 * q - 2);
    EXPECT_LE(std::abs(qRed(centre1) - qRed(centre2)) + std::abs(qGreen(centre1) - qGreen(centre2))
                  + std::abs(qBlue(centre1) - qBlue(centre2)),
              12);
    EXPECT_EQ(PixelAt(dense, 2 * q, 4 * q + 6), PixelAt(single, q, 2 * q + 3)) << "background below the ring";
    EXPECT_EQ(m_Picker->Picture(1.0), single);
}

TEST_F(ColorPickerTest, BoxStyleIsRenderedAtTheDevicePixelRatio)
{
    m_Picker->SetStyle(psBox);
    m_Picker->SetColor(TClassColor(0x80E0E0)); // light: the square's marker is black
    const int S = m_Picker->S(), V = m_Picker->V();
    const int W = m_Picker->width(), Hb = m_Picker->height();
    const QRgb black = qRgb(0, 0, 0) & 0xFFFFFFu;

    // At a ratio of 1 the marker is the 9 x 9 glyph centred on (c, r).
    const QImage single = m_Picker->Picture(1.0).copy();
    ASSERT_EQ(single.size(), QSize(W, Hb));
    const int a = W - 6 - 12 - 2, h = Hb - 2;
    const int c = int(std::lround(a * S / 100.0)), r = int(std::lround(h * (100 - V) / 100.0));
    EXPECT_EQ(PixelAt(single, c - 2, r - 4), black) << "the glyph's top row";
    EXPECT_NE(PixelAt(single, c - 3, r - 4), black);
    EXPECT_NE(PixelAt(single, c, r), black) << "the glyph's hole";

    // At a ratio of 2: twice the pixels, shown at the same logical size.
    const QImage dense = m_Picker->Picture(2.0).copy();
    ASSERT_EQ(dense.size(), QSize(2 * W, 2 * Hb));
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);
    EXPECT_EQ(PixelAt(dense, 1, 10), qRgb(0x7F, 0x7F, 0x7F) & 0xFFFFFFu) << "the frame, one logical pixel wide";
    EXPECT_NE(PixelAt(dense, 2, 10), qRgb(0x7F, 0x7F, 0x7F) & 0xFFFFFFu);
    // The hue strip changes between neighbouring device rows, not in pairs.
    int split = 0;
    for (int y = 4; y + 1 < 2 * h; y += 2)
        split += PixelAt(dense, 2 * W - 6, y) != PixelAt(dense, 2 * W - 6, y + 1);
    EXPECT_GT(split, h / 4);
    // The marker's ring at device resolution: on the row just above its centre
    // it is four device pixels thick, its edges exact to one device pixel.
    const int cd = int(std::lround(2 * a * S / 100.0)) + 1, rd = int(std::lround(2 * h * (100 - V) / 100.0));
    for (int dx = 5; dx <= 8; ++dx) {
        EXPECT_EQ(PixelAt(dense, cd + dx, rd), black) << dx;
        EXPECT_EQ(PixelAt(dense, cd - dx - 1, rd), black) << -dx;
    }
    EXPECT_NE(PixelAt(dense, cd + 4, rd), black);
    EXPECT_NE(PixelAt(dense, cd + 9, rd), black);
    EXPECT_NE(PixelAt(dense, cd - 5, rd), black);
    EXPECT_NE(PixelAt(dense, cd - 10, rd), black);
    // Back at a ratio of 1 the picture is what it was.
    EXPECT_EQ(m_Picker->Picture(1.0), single);
}

} // namespace
