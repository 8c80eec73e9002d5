#include "dialogs/AboutFormUnit.h"

#include "support/ModalDriver.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// Takes the addresses the desktop would open, so no browser starts.
class TAboutUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};

namespace {

// 'K' is the key colour (that of the top-left pixel), anything else artwork.
QImage MakeImage(const std::vector<const char*>& rows)
{
    const int width = int(std::strlen(rows.front()));
    QImage image(width, int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rows[size_t(y)][x] == 'K' ? qRgb(255, 0, 255) : qRgb(10 * x, 20, 30 * y));
    return image;
}

void Click(QWidget* widget, QPoint at = QPoint(5, 5))
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(AboutArtworkRegion, KeyRunsAreCutExactly)
{
    const std::vector<const char*> rows = {
        "KKaaaKK",  // runs at both ends, the right one up to the width
        "aKaaaaa",  // one key pixel inside the artwork: a one-pixel hole
        "aaaaaaa",
        "KKKKKKK",  // a whole row of key colour
        "aaKKaKa",
    };
    const QImage image = MakeImage(rows);
    const QRegion region = BuildArtworkRegion(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(region.contains(QPoint(x, y)), rows[size_t(y)][x] != 'K') << x << "," << y;
    EXPECT_FALSE(region.contains(QPoint(image.width(), 0)));
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 7, 5));

    // A key colour that is not magenta: whatever pixel (0, 0) holds.
    QImage other(3, 1, QImage::Format_RGB888);
    other.setPixel(0, 0, qRgb(1, 2, 3));
    other.setPixel(1, 0, qRgb(1, 2, 4));
    other.setPixel(2, 0, qRgb(1, 2, 3));
    EXPECT_EQ(BuildArtworkRegion(other), QRegion(1, 0, 1, 1));
}

TEST(AboutForm, SplashIgnoresKeysAndClicksAndShowsStatusTexts)
{
    TAboutForm form;
    EXPECT_FALSE(form.AboutMode());
    EXPECT_EQ(form.size(), QSize(414, 292));
    // The artwork's margin is cut away, its middle is not.
    EXPECT_FALSE(form.WindowRegion().contains(QPoint(0, 0)));
    EXPECT_TRUE(form.WindowRegion().contains(QPoint(207, 150)));
    EXPECT_EQ(form.mask(), form.WindowRegion());
    EXPECT_EQ(form.AboutLab1->text(), QStringLiteral("Corvenna Studio 2.0"));
    EXPECT_EQ(form.AboutLab3->text(), QStringLiteral("Version 2.04"));
    EXPECT_EQ(form.AboutLab3->y(), form.AboutLab2->y());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    QTest::keyClick(&form, Qt::Key_Return);
    Click(form.AboutImage, QPoint(200, 150));
    Click(form.AboutLab4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
}

TEST(AboutForm, AboutRoleClosesOnKeysAndClicksAndOpensOnlyTheWebLink)
{
    TAboutUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    for (int way = 0; way < 3; ++way) {
        TAboutForm form;
        form.ShowAsAbout();
        EXPECT_TRUE(form.AboutMode());
        EXPECT_EQ(form.AboutLab4->text(), MakerWebAddress);
        EXPECT_EQ(form.AboutLab4->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
        const int result = DriveModal(
            [&](QWidget* modal) {
                auto* about = static_cast<TAboutForm*>(modal);
                // The link opens the site and leaves the window open.
                Click(about->AboutLab4);
                EXPECT_TRUE(about->isVisible());
                if (way == 0)
                    SendKey(about, Qt::Key_Escape);
                else if (way == 1)
                    SendKey(about, Qt::Key_Return);
                else
                    Click(about->AboutImage, QPoint(200, 150));
            },
            [&] { return form.exec(); });
        EXPECT_EQ(result, QDialog::Accepted) << way;
    }
    ASSERT_EQ(catcher.Urls.size(), 3);
    EXPECT_EQ(catcher.Urls[0], QUrl(MakerWebAddress));
    EXPECT_TRUE(catcher.Urls[0].scheme() == QLatin1String("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

#include "AboutFormTest.moc"
