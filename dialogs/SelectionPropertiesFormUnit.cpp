/*
 * Edits the name of a saved selection, either in a modal dialog or, during playback, without
 * showing one. A caller sets the name, runs ShowModal and reads Event; both ways fill it from
 * GetSelectionName, so it holds the cleaned text rather than the raw input. The window position is
 * loaded in the constructor and saved in done, which the playback way does not pass through.
 */
#include "dialogs/SelectionPropertiesFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/SelectionDialogsLib.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

std::function<const TCVSelectionPropertiesEventData*()> PlayedSelectionPropertiesEventHook;

namespace {
const QString DialogSectionName = QStringLiteral("SelectionPropertiesDialog");
}

TSelectionPropertiesForm::TSelectionPropertiesForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectionPropertiesForm"));
    setWindowTitle(QStringLiteral("Auswahleigenschaften"));
    resize(320, 80);
    QLabel* label1 = MakeLabel(this, "Label1", "Name:", 10, 14);
    m_NameEdit = new QLineEdit(this);
    m_NameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_NameEdit->setGeometry(100, 10, 210, 22);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(150, 46, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(235, 46, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    // Fitted after TranslateForm, as a translated caption can need another width.
    label1->adjustSize();
    ArrangeTabOrder(this);
}

TSelectionPropertiesForm::~TSelectionPropertiesForm() = default;

void TSelectionPropertiesForm::SetSelectionName(const QString& name)
{
    m_NameEdit->setText(name);
}

QString TSelectionPropertiesForm::GetSelectionName() const
{
    return RemoveInvalidFileNameChars(m_NameEdit->text());
}

int TSelectionPropertiesForm::ShowModal()
{
    const bool playing = SelectionDialogServices.PlaybackActive && SelectionDialogServices.PlaybackActive();
    if (!playing)
        return exec();
    const TCVSelectionPropertiesEventData* played =
        PlayedSelectionPropertiesEventHook ? PlayedSelectionPropertiesEventHook() : nullptr;
    // Without a played event the edit keeps the name set before, and the answer is still Accepted.
    if (played != nullptr)
        SetSelectionName(played->Name);
    // exec and done do not run here, so the event and the dialog result are set by hand.
    m_Event = {GetSelectionName()};
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TSelectionPropertiesForm::done(int result)
{
    // OK, Cancel and closing the window all end here; after a cancel m_Event keeps its former
    // content.
    if (result == QDialog::Accepted)
        m_Event = {GetSelectionName()};
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
