/*
 * Lets the user pick one of three swatch sizes, by radio button or by clicking the picture above
 * it. The checked radio button is the only state: SetSwatchSize and the picture clicks set it, and
 * GetSwatchSize turns it back into pixels. The sizes 10, 13 and 16 stand in the constructor, in
 * SetSwatchSize and in GetSwatchSize, and have to be changed together.
 */
#include "dialogs/ColorSetPaletteOptionsUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int32_t PreviewWidth = 72;
constexpr int32_t PreviewHeight = 48;

// A few rows of swatches of the size, drawn as the palette draws them: each
// cell with a white column on its right and a white line on its top.
QPixmap SwatchPreview(int32_t size)
{
    QImage image(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&image);
    int32_t index = 0;
    // Only whole cells are drawn, and the grey ground shows around them. Rows are size - 1 apart
    // and columns size apart: size 10 gives 5 rows of 7 swatches, size 16 gives 3 rows of 4.
    for (int32_t y = 1; y + size - 1 <= PreviewHeight - 1; y += size - 1) {
        for (int32_t x = 1; x + size <= PreviewWidth - 1; x += size, ++index) {
            painter.fillRect(x, y, size, size - 1, Qt::white);
            // The index runs on from row to row and turns the hue by 37 degrees per swatch, so
            // neighbours differ. The remainder keeps the hue below 360: swatch 10 gets 370 - 360 =
            // 10.
            painter.fillRect(x, y + 1, size - 1, size - 2, QColor::fromHsv((index * 37) % 360, 200, 230));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

TColorSetPaletteOptionsForm::TColorSetPaletteOptionsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ColorSetPaletteOptionsForm"));
    setWindowTitle(QStringLiteral("Farbfelder-Optionen"));
    setFixedSize(300, 170);
    BackgroundFrame = MakeGroupBox(this, "BackgroundFrame", "Größe der Farbfelder", QRect(12, 8, 276, 116));
    const char* const captions[3] = {"Klein", "Mittel", "Groß"};
    const int32_t sizes[3] = {10, 13, 16};
    QLabel* images[3] = {};
    QRadioButton* buttons[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t x = 12 + i * 88;
        images[i] = new QLabel(BackgroundFrame);
        images[i]->setObjectName(QStringLiteral("PrevImg%1").arg(i + 1));
        images[i]->setGeometry(x, 24, PreviewWidth, PreviewHeight);
        images[i]->setPixmap(SwatchPreview(sizes[i]));
        // A QLabel has no clicked signal, so the form watches the pictures' mouse events itself.
        images[i]->installEventFilter(this);
        // The three buttons share BackgroundFrame as parent, which makes Qt keep them mutually
        // exclusive.
        buttons[i] = new QRadioButton(QString::fromUtf8(captions[i]), BackgroundFrame);
        buttons[i]->setObjectName(QStringLiteral("RadioBtn%1").arg(i + 1));
        buttons[i]->setGeometry(x, 80, 80, 22);
    }
    PrevImg1 = images[0];
    PrevImg2 = images[1];
    PrevImg3 = images[2];
    RadioBtn1 = buttons[0];
    RadioBtn2 = buttons[1];
    RadioBtn3 = buttons[2];
    // One button is checked from the start, the same one SetSwatchSize falls back to.
    RadioBtn2->setChecked(true);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(108, 132, 86, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(202, 132, 86, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

void TColorSetPaletteOptionsForm::SetSwatchSize(int32_t size)
{
    // An unlisted size is not kept: after 12 is set, GetSwatchSize answers 13.
    if (size == 10)
        RadioBtn1->setChecked(true);
    else if (size == 16)
        RadioBtn3->setChecked(true);
    else
        RadioBtn2->setChecked(true);
}

int32_t TColorSetPaletteOptionsForm::GetSwatchSize() const
{
    if (RadioBtn1->isChecked())
        return 10;
    if (RadioBtn2->isChecked())
        return 13;
    // Neither of the first two is checked, so it is the third button.
    return 16;
}

void TColorSetPaletteOptionsForm::PrevImg1Click()
{
    RadioBtn1->setChecked(true);
}

void TColorSetPaletteOptionsForm::PrevImg2Click()
{
    RadioBtn2->setChecked(true);
}

void TColorSetPaletteOptionsForm::PrevImg3Click()
{
    RadioBtn3->setChecked(true);
}

bool TColorSetPaletteOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the release of any mouse button. The event is not consumed but goes on to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == PrevImg1)
            PrevImg1Click();
        else if (watched == PrevImg2)
            PrevImg2Click();
        else if (watched == PrevImg3)
            PrevImg3Click();
    }
    return QDialog::eventFilter(watched, event);
}

void TColorSetPaletteOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
