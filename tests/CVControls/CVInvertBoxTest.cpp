/*
 * Checks a check box that draws its states from glyph strips, covering clicks, keyboard, glyph
 * counts, painting and the place of the caption. The fixture shows and activates a window with one
 * box and counts OnClick, so a test can tell a user's click from a state set by code. Painting is
 * checked by rendering the box into an image and reading single pixels, with strips of plain
 * colours that show which glyph was chosen. The expected positions rest on a box of 97 x 17 with
 * glyphs of 13 x 13.
 */
#include "CVControls/CVInvertBox.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class InvertBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<QWidget>();
        m_Window->resize(200, 60);
        m_Box = new TCVInvertBox(m_Window.get());
        m_Box->move(10, 10);
        m_Box->SetCaption(QStringLiteral("I&nvert"));
        m_Box->OnClick = [this](QObject* sender) {
            ++m_Clicks;
            EXPECT_EQ(sender, m_Box);
        };
        m_Window->show();
        // The focus and accelerator tests need an active window, and the wait below keeps events
        // from being sent before it is on screen.
        QApplication::setActiveWindow(m_Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
    }

    // With the default alignment the glyph starts at the left edge, so this point falls on it.
    void ClickBox() { QTest::mouseClick(m_Box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8)); }

    QImage Render()
    {
        QImage image(m_Box->size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        m_Box->render(&image);
        return image;
    }

    std::unique_ptr<QWidget> m_Window;
    TCVInvertBox* m_Box = nullptr;
    int m_Clicks = 0;
};

// A strip of glyphs of one colour each, side by side.
QPixmap Strip(const std::vector<QColor>& colours, int size = 13)
{
    // The strip is as wide as all its glyphs together: two colours give 26 x 13, which SetGlyph
    // counts as two glyphs.
    QImage image(size * int(colours.size()), size, QImage::Format_RGB32);
    for (size_t i = 0; i < colours.size(); ++i) {
        QPainter painter(&image);
        painter.fillRect(int(i) * size, 0, size, size, colours[i]);
    }
    return QPixmap::fromImage(image);
}

TEST_F(InvertBoxTest, ClicksCycleThroughTheStates)
{
    struct Case
    {
        bool allowGrayed;
        // Both sequences start from unchecked. With grayed allowed it comes between unchecked and
        // checked, so the fourth click is back at grayed.
        std::vector<TCheckBoxState> sequence;
    };
    const Case cases[] = {
        {false, {cbChecked, cbUnchecked, cbChecked}},
        {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    };
    for (const Case& c : cases) {
        m_Box->SetState(cbUnchecked);
        m_Box->SetAllowGrayed(c.allowGrayed);
        // The counter starts afresh for each sequence, and the state has already been set by then.
        m_Clicks = 0;
        for (const TCheckBoxState expected : c.sequence) {
            ClickBox();
            EXPECT_EQ(m_Box->State(), expected) << "grayed allowed " << c.allowGrayed;
            // Grayed does not count as checked.
            EXPECT_EQ(m_Box->GetChecked(), expected == cbChecked);
        }
        EXPECT_EQ(m_Clicks, int(c.sequence.size()));
    }
    // A click takes the focus; setting the state is no click.
    EXPECT_TRUE(m_Box->hasFocus());
    m_Box->SetChecked(true);
    EXPECT_EQ(m_Box->State(), cbChecked);
    m_Box->SetChecked(false);
    EXPECT_EQ(m_Box->State(), cbUnchecked);
    // These are the four clicks of the second sequence; the two SetChecked calls added none.
    EXPECT_EQ(m_Clicks, 4);
    // A press released outside is no click.
    QTest::mousePress(m_Box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
    // x = 150 lies beyond the right edge of the box.
    QTest::mouseRelease(m_Box, Qt::LeftButton, Qt::NoModifier, QPoint(150, 8));
    EXPECT_EQ(m_Box->State(), cbUnchecked);
}

TEST_F(InvertBoxTest, SpaceClicksAndTheAcceleratorTogglesWithoutClick)
{
    m_Box->setFocus();
    QTest::keyClick(m_Box, Qt::Key_Space);
    EXPECT_EQ(m_Box->State(), cbChecked);
    EXPECT_EQ(m_Clicks, 1);

    // The focus is taken away first, so that the accelerator can be seen to bring it back.
    m_Window->setFocus();
    ASSERT_FALSE(m_Box->hasFocus());
    QTest::keyClick(m_Window.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_Box->hasFocus());
    // Alt+N comes from the marked letter in the caption. It moves the state on from checked to
    // unchecked, but the click count stays at the one from the space key.
    EXPECT_EQ(m_Box->State(), cbUnchecked);
    EXPECT_EQ(m_Clicks, 1);
}

TEST_F(InvertBoxTest, GlyphCountsFollowTheStripAndStayWithinOneToTwo)
{
    EXPECT_EQ(m_Box->Glyph(cbChecked).size(), QSize(13, 13));
    EXPECT_EQ(m_Box->NumGlyphs(cbChecked), 1);
    struct Case
    {
        QSize size;
        int32_t expected;
    };
    // The count is the width divided by the height, held to 2: 39 / 13 = 3 becomes 2. The order
    // matters, since 20 is no multiple of 13 and keeps the 1 set by the case before it.
    const Case cases[] = {
        {QSize(26, 13), 2}, {QSize(39, 13), 2}, {QSize(13, 13), 1}, {QSize(20, 13), 1}, // 20 keeps the last count
    };
    for (const Case& c : cases) {
        QPixmap strip(c.size);
        strip.fill(Qt::red);
        m_Box->SetGlyph(cbGrayed, strip);
        EXPECT_EQ(m_Box->NumGlyphs(cbGrayed), c.expected) << c.size.width();
    }
    m_Box->SetNumGlyphs(cbGrayed, 0);
    EXPECT_EQ(m_Box->NumGlyphs(cbGrayed), 1);
    m_Box->SetNumGlyphs(cbGrayed, 7);
    EXPECT_EQ(m_Box->NumGlyphs(cbGrayed), 2);
    m_Box->SetGlyph(cbGrayed, QPixmap());
    // An empty pixmap brings back the built-in glyph instead of leaving the state without one.
    EXPECT_EQ(m_Box->Glyph(cbGrayed).size(), QSize(13, 13));
}

TEST_F(InvertBoxTest, PaintsTheStripOfTheStateOrTheGrayedOneWhenDisabled)
{
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), grey(128, 128, 128), dark(50, 50, 50);
    m_Box->SetGlyph(cbUnchecked, Strip({red}));
    m_Box->SetGlyph(cbChecked, Strip({green}));
    // The second glyph of this strip serves the disabled box whatever its state, so it gets a
    // colour of its own.
    m_Box->SetGlyph(cbGrayed, Strip({grey, dark}));
    m_Box->SetColor(TClassColor(0x00FFFF)); // yellow, red in the low byte
    m_Box->SetCaption(QString());

    // The glyph sits at x = 0 (right alignment) and (17 - 13) div 2 = 2 down.
    struct Case
    {
        TCheckBoxState state;
        bool enabled;
        QColor expected;
    };
    const Case cases[] = {
        {cbUnchecked, true, red},
        {cbChecked, true, green},
        {cbGrayed, true, grey},
        {cbChecked, false, dark}, // the grayed strip's second glyph
        {cbUnchecked, false, dark},
    };
    for (const Case& c : cases) {
        m_Box->SetState(c.state);
        m_Box->setEnabled(c.enabled);
        const QImage image = Render();
        // This pixel and the next are opposite corners of the glyph, which covers x from 0 to 12
        // and y from 2 to 14.
        EXPECT_EQ(image.pixelColor(0, 2), c.expected) << int(c.state) << c.enabled;
        EXPECT_EQ(image.pixelColor(12, 14), c.expected);
        EXPECT_EQ(image.pixelColor(6, 1), QColor(255, 255, 0)); // above the glyph: Color
        EXPECT_EQ(image.pixelColor(13, 8), QColor(255, 255, 0)); // right of it
    }

    // Left alignment puts the glyph at the right edge; white is transparent.
    m_Box->setEnabled(true);
    m_Box->SetState(cbChecked);
    QImage glyph(13, 13, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    // One coloured pixel in a white glyph shows both the position and the transparency: it must
    // land at x = 97 - 13 + 6 = 90 and y = 8, while its white neighbour at x = 89 lets the yellow
    // through.
    glyph.setPixelColor(6, 6, blue);
    m_Box->SetGlyph(cbChecked, QPixmap::fromImage(glyph));
    m_Box->SetAlignment(taLeftJustify);
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(97 - 13 + 6, 2 + 6), blue);
    EXPECT_EQ(image.pixelColor(97 - 13 + 5, 2 + 6), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(0, 2), QColor(255, 255, 0));
}

TEST_F(InvertBoxTest, CaptionSitsBesideTheGlyph)
{
    const QFontMetrics metrics(m_Box->font());
    const int32_t textHeight = metrics.height();
    // The text is centred in the height of 17, then raised by 2, but not above the top: a height
    // of 11 gives 3 - 2 = 1, a height of 13 gives 2 - 2 = 0, and a taller font stays at 0.
    const int32_t top = std::max(0, (17 - textHeight) / 2 - 2);
    // "I&nvert" is as wide as "Invert" plus the "&" it does not show.
    const int32_t textWidth = metrics.horizontalAdvance(QStringLiteral("I&nvert")) - metrics.horizontalAdvance(QLatin1Char('&'));
    QRect caption = m_Box->CaptionRect();
    // The caption starts after the glyph's 13 pixels and a gap of 4.
    EXPECT_EQ(caption.left(), 13 + 4);
    EXPECT_EQ(caption.width(), textWidth);
    EXPECT_EQ(caption.top(), top);
    m_Box->SetAlignment(taLeftJustify);
    caption = m_Box->CaptionRect();
    EXPECT_EQ(caption.left(), 1);

    // The caption is drawn in the font colour left of the glyph.
    m_Box->SetCaption(QStringLiteral("MMMM"));
    QPalette colours = m_Box->palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_Box->setPalette(colours);
    const QImage image = Render();
    bool text = false;
    // The scan ends at x = 39, far from the glyph that starts at 84, so blue found here can only
    // be text. The limits on blue and red leave room for smoothed edges.
    for (int x = 1; x < 40 && !text; ++x)
        for (int y = 0; y < 17 && !text; ++y)
            text = image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 100;
    EXPECT_TRUE(text);
}

} // namespace
