/*
 * Builds a fixed-size dialog in code that edits two values, a colour and a narrow or wide width,
 * and stores neither anywhere else. The caller fills it through SetColor and SetFrameSize and
 * reads Color and FrameSize back once it was accepted. The colour lives in m_Color with the
 * panel's palette as its visible copy, while the width has no field and exists as the state of the
 * radio buttons. A click on the panel arrives through the event filter and leads to the colour
 * selection.
 */
#include "palettes/PreviewPaletteOptionsFormUnit.h"

#include "foundation/ColorConversionLib.h"
#include "foundation/LanguageManager.h"
#include "palettes/DocumentPaletteHooks.h"
#include "foundation/ui/FormTranslation.h"
#include "presets/ColorManager.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TPreviewPaletteOptionsForm::TPreviewPaletteOptionsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PreviewPaletteOptionsForm"));
    setWindowTitle(TranslateText(QStringLiteral("Navigator-Optionen")));
    setFixedSize(260, 150);
    auto* group = new QGroupBox(TranslateText(QStringLiteral("Ansichtsrahmen")), this);
    group->setObjectName(QStringLiteral("GroupBox"));
    group->setGeometry(8, 8, 244, 100);
    auto* colourLabel = new QLabel(TranslateText(QStringLiteral("Farbe:")), group);
    colourLabel->setObjectName(QStringLiteral("Label1"));
    colourLabel->move(12, 28);
    auto* background = new QFrame(group);
    background->setObjectName(QStringLiteral("ColorBackground"));
    background->setFrameShape(QFrame::Panel);
    background->setFrameShadow(QFrame::Sunken);
    background->setGeometry(80, 24, 48, 22);
    m_Panel = new QFrame(background);
    m_Panel->setObjectName(QStringLiteral("ColorPanel"));
    m_Panel->setGeometry(2, 2, 44, 18);
    m_Panel->setAutoFillBackground(true);
    m_Panel->setCursor(Qt::PointingHandCursor);
    // A QFrame has no clicked signal; the filter is what makes the panel react like a button.
    m_Panel->installEventFilter(this);
    auto* sizeLabel = new QLabel(TranslateText(QStringLiteral("Breite:")), group);
    sizeLabel->setObjectName(QStringLiteral("Label2"));
    sizeLabel->move(12, 62);
    m_Small = new QRadioButton(TranslateText(QStringLiteral("Schmal")), group);
    m_Small->setObjectName(QStringLiteral("SmallRadioBtn"));
    m_Small->move(80, 60);
    m_Big = new QRadioButton(TranslateText(QStringLiteral("Breit")), group);
    m_Big->setObjectName(QStringLiteral("BigRadioBtn"));
    m_Big->move(160, 60);
    m_OK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    m_OK->setObjectName(QStringLiteral("OKBtn"));
    m_OK->setGeometry(90, 116, 75, 25);
    m_OK->setDefault(true);
    m_Cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), this);
    m_Cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_Cancel->setGeometry(173, 116, 79, 25);
    connect(m_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    setTabOrder(m_Small, m_Big);
    setTabOrder(m_Big, m_OK);
    setTabOrder(m_OK, m_Cancel);
    // Paints the panel to match the initial m_Color. No radio button is checked yet, so the caller
    // has to use SetFrameSize to show a width.
    SetColor(m_Color);
}

void TPreviewPaletteOptionsForm::SetColor(uint32_t colour)
{
    m_Color = colour;
    QPalette face = m_Panel->palette();
    // Red is the lowest byte: 16733258 is 0xFF544A and gives red 74, green 84, blue 255. The top
    // byte is ignored.
    face.setColor(QPalette::Window, QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    m_Panel->setPalette(face);
}

int32_t TPreviewPaletteOptionsForm::FrameSize() const
{
    // Reads 0 as well while neither button is checked.
    return m_Big->isChecked() ? 1 : 0;
}

void TPreviewPaletteOptionsForm::SetFrameSize(int32_t size)
{
    (size == 0 ? m_Small : m_Big)->setChecked(true);
}

void TPreviewPaletteOptionsForm::ColorPanelClick()
{
    if (ColorManager == nullptr)
        return;
    // The triple goes in as the current colour and comes back as the chosen one; m_Color changes
    // only when the selection reports success.
    TRGBTriple chosen = ColorToRGBTriple(TColor(int32_t(m_Color)));
    if (ColorManager->SelectColor(QString(), chosen, 0))
        SetColor(uint32_t(int32_t(RGBTripleToColor(chosen))));
}

bool TPreviewPaletteOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling of the release here; other events take the normal way.
    if (watched == m_Panel && event->type() == QEvent::MouseButtonRelease) {
        ColorPanelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewPaletteOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (!CloseDialogOnEnterOrEscape(this, event))
        QDialog::keyPressEvent(event);
}
