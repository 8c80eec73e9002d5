/*
 * Builds the small modal dialog in which the user picks the unit of the info palette's lengths.
 * The dialog stores nothing itself: the caller sets the box's index before exec and reads it back
 * after an accepted result.
 */
#include "palettes/InfoPaletteOptionsUnit.h"

#include "foundation/LanguageManager.h"
#include "palettes/DocumentPaletteHooks.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

TInfoPaletteOptionsForm::TInfoPaletteOptionsForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("InfoPaletteOptionsForm"));
    setWindowTitle(TranslateText(QStringLiteral("Info-Optionen")));
    setFixedSize(300, 110);
    auto* background = new QFrame(this);
    background->setObjectName(QStringLiteral("BackgroundFrame"));
    background->setFrameShape(QFrame::StyledPanel);
    background->setGeometry(8, 8, 284, 56);
    m_Label = new QLabel(TranslateText(QStringLiteral("Maßeinheit:")), background);
    m_Label->setObjectName(QStringLiteral("Label1"));
    m_Label->move(12, 20);
    m_Label->adjustSize();
    m_FormatBox = new QComboBox(background);
    m_FormatBox->setObjectName(QStringLiteral("FormatBox"));
    // The position of an entry is the format number the palette stores: "Pixel" is 0 and
    // "Standardeinheit" is 4. New units cannot be inserted in between without changing the meaning
    // of saved formats.
    for (const char* unit : {"Pixel", "Zoll", "Zentimeter", "Millimeter", "Standardeinheit"})
        m_FormatBox->addItem(TranslateText(QString::fromUtf8(unit)));
    m_FormatBox->setGeometry(90, 16, 150, 24);
    m_OK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    m_OK->setObjectName(QStringLiteral("OKBtn"));
    m_OK->setGeometry(130, 74, 75, 25);
    m_OK->setDefault(true);
    m_Cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), this);
    m_Cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_Cancel->setGeometry(213, 74, 79, 25);
    connect(m_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    // Comes after the translation because the label's width depends on its text.
    PlaceControlsRightOfLabel({m_FormatBox}, m_Label);
    setTabOrder(m_FormatBox, m_OK);
    setTabOrder(m_OK, m_Cancel);
}

// Enter and Escape are offered to the shared helper first; a key it does not handle goes on to
// QDialog.
void TInfoPaletteOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (!CloseDialogOnEnterOrEscape(this, event))
        QDialog::keyPressEvent(event);
}
