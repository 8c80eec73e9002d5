/*
 * Checks the close button by its geometry, its reported state and its painted pixels. The theme
 * switch is shared by the whole process, so the fixture turns it back on after each test and a
 * test that wants the plain look turns it off first. States are driven by sending enter and leave
 * events and by setting down and enabled directly, then reading ThemedState or rendering the
 * button into an image. Colours are compared with the class colours or with an earlier rendering,
 * so no stored reference picture is needed.
 */
#include "CVControls/CVFormCloseButton.h"

#include "CVControls/CVControlsLib.h"
#include "support/KeepPicture.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class FormCloseButtonTest : public ::testing::Test
{
protected:
    // ThemedFaceIsTheStylesCloseButtonByState never sets the switch itself and relies on this
    // reset.
    void TearDown() override { SetThemeServicesEnabled(true); }
};

TEST_F(FormCloseButtonTest, SizeAndCornerFollowTheThemeSwitch)
{
    struct Case
    {
        bool themes;
        int size;
        int inset;
    } cases[] = {{true, 13, 3}, {false, 12, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.themes);
        // The switch is set before the button is built, because the size is read straight after
        // construction.
        SetThemeServicesEnabled(c.themes);
        QWidget parent;
        parent.resize(120, 80);
        auto* button = new TCVFormCloseButton(&parent);
        EXPECT_EQ(button->size(), QSize(c.size, c.size));
        EXPECT_EQ(button->Flat(), c.themes);
        button->PlaceInCorner();
        // The inset counts from the right and top edges: themed gives x = 120 - 13 - 3 = 104 and y
        // = 3, plain gives x = 120 - 12 - 4 = 104 and y = 4.
        EXPECT_EQ(button->pos(), QPoint(120 - c.size - c.inset, c.inset));
    }
}

TEST_F(FormCloseButtonTest, ThemedStateAndClick)
{
    QWidget parent;
    parent.resize(120, 80);
    auto* button = new TCVFormCloseButton(&parent);
    int clicks = 0;
    button->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    parent.show();
    EXPECT_EQ(button->ThemedState(), TCVCustomFormCloseButton::cbsNormal);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    // The enter event is sent by hand, so the hot state does not depend on where the real cursor
    // is.
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->ThemedState(), TCVCustomFormCloseButton::cbsHot);
    button->setDown(true);
    EXPECT_EQ(button->ThemedState(), TCVCustomFormCloseButton::cbsPushed);
    button->setDown(false);
    button->setEnabled(false);
    // Disabled wins over hot: no leave event has been sent yet.
    EXPECT_EQ(button->ThemedState(), TCVCustomFormCloseButton::cbsDisabled);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    button->setEnabled(true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->ThemedState(), TCVCustomFormCloseButton::cbsNormal);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isCheckable());
}

TEST_F(FormCloseButtonTest, PlainFaceShowsTheCrossGlyphCentredAndMovedWhenDown)
{
    SetThemeServicesEnabled(false);
    TCVFormCloseButton button;
    auto render = [&] {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        button.render(&image);
        return image;
    };
    const QImage up = render();
    KeepPicture(up, QStringLiteral("cvclosebutton"));
    // The 6 x 7 cross centred in 12 x 12: from (3, 2); its first ink at (3, 3).
    EXPECT_EQ(up.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(up.pixel(0, 0), ClassColorToQColor(clBtnHighlight).rgb());
    EXPECT_EQ(up.pixel(11, 11), ClassColorToQColor(cl3DDkShadow).rgb());
    button.setDown(true);
    const QImage down = render();
    // Pressing moves the glyph one pixel right and down, so the ink at (3, 3) turns up at (4, 4)
    // and its old place is bare.
    EXPECT_EQ(down.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_NE(down.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(down.pixel(0, 0), ClassColorToQColor(cl3DDkShadow).rgb());
    button.setDown(false);
    button.SetMargin(0);
    // A margin of 0 shifts the cross from column 3 to column 0, while its row stays 3.
    EXPECT_EQ(render().pixel(0, 3), qRgb(0, 0, 0));
}

TEST_F(FormCloseButtonTest, ThemedFaceIsTheStylesCloseButtonByState)
{
    TCVFormCloseButton button;
    auto render = [&] {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image);
        return image;
    };
    const QImage normal = render();
    KeepPicture(normal, QStringLiteral("cvclosebutton-themed"));
    // Counts pixels that are no longer transparent, which holds for whatever shape the style
    // draws.
    int ink = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            ink += qAlpha(normal.pixel(x, y)) != 0;
    EXPECT_GT(ink, 6);
    // The style draws the hot button lit.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&button, &enter);
    ASSERT_EQ(button.ThemedState(), TCVCustomFormCloseButton::cbsHot);
    EXPECT_NE(render(), normal);
}

} // namespace
