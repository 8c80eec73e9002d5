/*
 * Builds a small fixed-size dialog that asks for a percentage and hands it back as a fraction. The
 * constructor creates the controls, translates them, restores the stored position and then lines
 * the edit up behind its label. The position is stored again on destruction, and the caller reads
 * the result with GetTolerance while the dialog object still exists.
 */
#include "dialogs/CaptureColorSetFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const QString DialogSectionName = QStringLiteral("CaptureColorSetDialog");

} // namespace

TCaptureColorSetForm::TCaptureColorSetForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CaptureColorSetForm"));
    setWindowTitle(QStringLiteral("Farbfelder aus Bild"));
    setFixedSize(260, 96);
    Label1 = MakeLabel(this, "Label1", "Toleranz:", 12, 18);
    ToleranceEdit = MakeSpinEdit(this, "ToleranceEdit", QRect(80, 14, 64, 24), 0, 100, 0);
    ToleranceEdit->SetValueFormat(vfFloat);
    ToleranceEdit->SetDigits(1);
    ToleranceEdit->SetIncrement(1);
    ToleranceEdit->SetDefaultValue(10);
    Label2 = MakeLabel(this, "Label2", "%", 148, 18);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(68, 56, 86, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(162, 56, 86, 28));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    // Has to follow TranslateForm, because a translated label can have another width than the
    // German one.
    PlaceControlsRightOfLabel({ToleranceEdit, Label2}, Label1);
    ArrangeTabOrder(this);
}

TCaptureColorSetForm::~TCaptureColorSetForm()
{
    // Runs however the dialog was closed, by OK, Cancel or the window frame.
    SaveDialogPosition(this, DialogSectionName);
}

float TCaptureColorSetForm::GetTolerance() const
{
    // An edit value of 12.4 counts as 12 and gives 0.12.
    return float(ToleranceEdit->GetRoundedValue()) / 100.0f;
}

void TCaptureColorSetForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}
