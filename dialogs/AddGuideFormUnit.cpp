/*
 * Asks for the orientation and position of a new guide and offers both through getters; it adds no
 * guide itself. The constructor builds the controls with German captions, translates them and
 * restores the window position, and only then lays out the row whose width depends on the
 * translated label. OK and Cancel both end in done, which stores the window position under the
 * section it was loaded from.
 */
#include "dialogs/AddGuideFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "operations/PaintFormHelper.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString DialogSectionName = QStringLiteral("AddGuideDialog");
}

TAddGuideForm::TAddGuideForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AddGuideForm"));
    setWindowTitle(QStringLiteral("Neue Hilfslinie"));
    resize(260, 150);
    QGroupBox* group = MakeGroupBox(this, "RadioGroup", "Ausrichtung", QRect(10, 6, 240, 64));
    m_Horizontal = new QRadioButton(QStringLiteral("Horizontal"), group);
    m_Horizontal->setObjectName(QStringLiteral("RadioGroupEntry0"));
    m_Horizontal->setGeometry(10, 18, 200, 20);
    m_Vertical = new QRadioButton(QStringLiteral("Vertikal"), group);
    m_Vertical->setObjectName(QStringLiteral("RadioGroupEntry1"));
    m_Vertical->setGeometry(10, 40, 200, 20);
    // Both buttons have the group box as parent, so Qt keeps them exclusive, and IsHorizontal
    // needs to ask only this one.
    m_Horizontal->setChecked(true);
    QLabel* label1 = MakeLabel(this, "Label1", "Position:", 10, 84);
    m_PosEdit = MakeSpinEdit(this, "PosEdit", QRect(80, 80, 80, 22), -kMaxDocumentSide, kMaxDocumentSide, 0);
    m_PosEdit->SetValueFormat(vfFloat);
    QLabel* label2 = MakeLabel(this, "Label2", "Pixel", 166, 84);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(90, 116, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(175, 116, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    // Translation can change the label's width, so it is measured again before the edit and the
    // unit label are moved behind it.
    label1->adjustSize();
    PlaceControlsRightOfLabel({m_PosEdit, label2}, label1);
    ArrangeTabOrder(this);
}

TAddGuideForm::~TAddGuideForm() = default;

int32_t TAddGuideForm::GetPosition() const
{
    return int32_t(m_PosEdit->GetRoundedValue());
}

bool TAddGuideForm::IsHorizontal() const
{
    return m_Horizontal->isChecked();
}

void TAddGuideForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
