/*
 * Shows one frameless, artwork-shaped window in two roles: a splash that ignores keys and clicks,
 * and an about box that can be closed and opens a web page. The constructor builds the splash,
 * cutting the window to the artwork by its corner colour and laying text labels over it.
 * ShowAsAbout then fills in the address line and sets m_AboutMode, the flag that both
 * keyPressEvent and eventFilter consult. Mouse input arrives through the event filter installed on
 * the artwork and the address label, not through handlers of the labels themselves.
 */
#include "dialogs/AboutFormUnit.h"

#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "tools/CursorLib.h"

#include <QDesktopServices>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

#include <vector>

const QString MakerWebAddress = QStringLiteral("https://www.corvenna.example/");

namespace {

// The hand cursor of the program's own cursors.
constexpr TCursor HandCursorId = 9991;
const QString ArtworkResource = QStringLiteral(":/dialogs/ABOUT10000.png");

// The parent owns the label. Plain text format makes any markup in the text appear literally.
QLabel* MakeArtworkLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(bounds);
    // Clicks on the texts are clicks on the artwork below them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The top left pixel sets the key colour, and every pixel of exactly that colour is cut out, even
// where it is enclosed by the artwork. A null image gives an empty region, since it has no first
// pixel to read.
QRegion BuildArtworkRegion(const QImage& artwork)
{
    if (artwork.isNull())
        return QRegion();
    // Three bytes per pixel without alpha, so the comparison and the x * 3 steps below hold for
    // any source format. Rows may be padded, which is why each is fetched by its own scan line.
    const QImage image = artwork.convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const uint8_t* first = image.constScanLine(0);
    const uint8_t key[3] = {first[0], first[1], first[2]};
    auto isKey = [&key](const uint8_t* pixel) { return pixel[0] == key[0] && pixel[1] == key[1] && pixel[2] == key[2]; };
    // The runs of every row, left to right and top to bottom: one band per
    // row, as a region's rectangles must be ordered.
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        int x = 0;
        while (x < width) {
            if (!isKey(row + x * 3)) {
                ++x;
                continue;
            }
            // Collects a whole run of key pixels as one rectangle. In a row six wide with key
            // pixels at 0, 1 and 5, the runs are x 0 with width 2 and x 5 with width 1.
            const int x0 = x;
            while (x < width && isKey(row + x * 3))
                ++x;
            runs.emplace_back(x0, y, x - x0, 1);
        }
    }
    QRegion keyRegion;
    keyRegion.setRects(runs.data(), int(runs.size()));
    return QRegion(0, 0, width, image.height()).subtracted(keyRegion);
}

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    QFont font = this->font();
    SetDefaultGUIFont(font);
    setFont(font);

    const QImage artwork(ArtworkResource);
    // Created before the text labels, so they are stacked above it.
    AboutImage = new QLabel(this);
    AboutImage->setObjectName(QStringLiteral("AboutImage"));
    AboutImage->setPixmap(QPixmap::fromImage(artwork));
    AboutImage->setGeometry(0, 0, artwork.width(), artwork.height());
    AboutImage->installEventFilter(this);
    setFixedSize(artwork.width(), artwork.height());
    m_Region = BuildArtworkRegion(artwork);
    setMask(m_Region);

    AboutLab1 = MakeArtworkLabel(this, "AboutLab1", QStringLiteral("Corvenna Studio 2.0"), QRect(24, 214, 366, 24));
    AboutLab2 = MakeArtworkLabel(this, "AboutLab2", QStringLiteral("Copyright © 2026 Corvenna"),
                                 QRect(24, 242, 250, 16));
    AboutLab3 = MakeArtworkLabel(this, "AboutLab3", QString(), QRect(274, 242, 116, 16));
    AboutLab4 = MakeArtworkLabel(this, "AboutLab4", QString(), QRect(24, 264, 366, 16));
    // Undoes the click-through set for all labels: this one must receive the mouse itself for its
    // link and its hand cursor.
    AboutLab4->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    AboutLab4->installEventFilter(this);
    TranslateForm(this);
    QFont title = AboutLab1->font();
    title.setBold(true);
    // A font sized in pixels reports a point size of -1, so 13 is used then; a 9 point font also
    // becomes 13.
    title.setPointSizeF(title.pointSizeF() > 0 ? title.pointSizeF() + 4 : 13);
    AboutLab1->setFont(title);
    AboutLab3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The version stands at the same top as the notice line.
    AboutLab3->setText(TranslateText(QStringLiteral("Version %s")).replace(QStringLiteral("%s"), QStringLiteral("2.04")));
    AboutLab3->move(AboutLab3->x(), AboutLab2->y());
}

// Switches the form's role but does not show it; showing is left to the caller.
void TAboutForm::ShowAsAbout()
{
    m_AboutMode = true;
    QFont font = AboutLab4->font();
    // A cell height of 10 points.
    font.setPixelSize(13);
    AboutLab4->setFont(font);
    QPalette palette = AboutLab4->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    AboutLab4->setPalette(palette);
    AboutLab4->setText(MakerWebAddress);
    // Shrinks the label from its 366 pixel width to the text, so that clicks beside the address
    // reach the artwork. It has to follow the font and the text, which determine the size.
    AboutLab4->adjustSize();
    AboutLab4->setCursor(CursorById(HandCursorId));
}

// Does nothing unless the address parses strictly and has a web scheme.
void TAboutForm::OpenWebSite()
{
    const QUrl url(MakerWebAddress, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}

void TAboutForm::keyPressEvent(QKeyEvent* event)
{
    if (!m_AboutMode) {
        // The splash takes no orders.
        event->accept();
        return;
    }
    // Escape accepts as well, so closing by any of these keys gives the same dialog result as a
    // click on the artwork.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Button events on the watched widgets are swallowed in both roles, so a click on the splash has
// no effect. Only releasing the left button acts, and only in the about role; other events take
// the normal path.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    if (m_AboutMode && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == AboutLab4)
            OpenWebSite();
        else if (watched == AboutImage)
            accept();
    }
    return true;
}
