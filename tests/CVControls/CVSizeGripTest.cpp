/*
 * Checks that a press on the size grip calls the resize callback before the mouse-down one, and
 * that the unthemed grip paints diagonal ridges in its lower right half.
 */
#include "CVControls/CVSizeGrip.h"

#include "CVControls/CVControlsLib.h"
#include "support/KeepPicture.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SizeGrip, PressTellsTheHostBeforeTheMouseDown)
{
    TCVSizeGrip grip;
    EXPECT_EQ(grip.size(), QSize(16, 16));
    EXPECT_EQ(grip.cursor().shape(), Qt::SizeVerCursor);
    QString log;
    grip.OnResizeForm = [&](QObject* sender) {
        EXPECT_EQ(sender, &grip);
        log += QStringLiteral("resize;");
    };
    grip.OnMouseDown = [&](QObject*, QMouseEvent*) { log += QStringLiteral("down;"); };
    QTest::mousePress(&grip, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QTest::mouseRelease(&grip, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(log, QStringLiteral("resize;down;"));
}

TEST(SizeGrip, PlainGripDrawsRidgesTowardTheCorner)
{
    // The theme switch outlives this grip, so it is turned on again right after rendering, before
    // any check.
    SetThemeServicesEnabled(false);
    TCVSizeGrip grip;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    grip.render(&image);
    SetThemeServicesEnabled(true);
    KeepPicture(image, QStringLiteral("cvsizegrip"));
    const QRgb light = ClassColorToQColor(clBtnHighlight).rgb();
    const QRgb dark = ClassColorToQColor(clBtnShadow).rgb();
    // Points at equal distance from the corner along both edges lie on one diagonal: (11, 15) and
    // (15, 11) belong to the same light ridge.
    EXPECT_EQ(image.pixel(15 - 4, 15), light);
    EXPECT_EQ(image.pixel(15, 15 - 4), light);
    EXPECT_EQ(image.pixel(15 - 3, 15), dark);
    EXPECT_EQ(image.pixel(15 - 12, 15), light);
    // The top-left half stays the background.
    EXPECT_NE(image.pixel(2, 2), light);
    EXPECT_NE(image.pixel(2, 2), dark);
}

} // namespace
