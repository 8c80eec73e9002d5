/*
 * Builds the dialog for copying a saved selection and answers which name, target document and
 * inversion were chosen. The target box and m_Ids run in parallel: one entry per listed document,
 * then a last entry "Neu" with id -1. Which of the two name edits counts depends on whether that
 * last entry is selected, so TargetFileBoxChange and GetNewName use the same test. The caller sets
 * the source name after construction and reads the getters once the dialog has closed.
 */
#include "dialogs/DuplicateSelectionFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/SelectionDialogsLib.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString DialogSectionName = QStringLiteral("DuplicateSelectionDialog");
}

TDuplicateSelectionForm::TDuplicateSelectionForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DuplicateSelectionForm"));
    setWindowTitle(QStringLiteral("Auswahl duplizieren"));
    resize(360, 210);
    m_Label[0] = MakeLabel(this, "Label1", "Duplizieren:", 10, 12);
    m_OriginalNameLabel = MakeLabel(this, "OriginalNameLabel", "", 100, 12);
    // Plain text, so a selection name that contains markup is shown literally.
    m_OriginalNameLabel->setTextFormat(Qt::PlainText);
    m_Label[1] = MakeLabel(this, "Label2", "Als:", 10, 40);
    m_NewNameEdit = new QLineEdit(this);
    m_NewNameEdit->setObjectName(QStringLiteral("NewNameEdit"));
    m_NewNameEdit->setGeometry(100, 36, 250, 22);
    QGroupBox* group = MakeGroupBox(this, "GroupBox", "Ziel", QRect(10, 66, 340, 100));
    m_Label[2] = MakeLabel(group, "Label3", "Dokument:", 10, 24);
    m_TargetFileBox = MakeComboBox(group, "TargetFileBox", QRect(90, 20, 240, 22));
    m_Label[3] = MakeLabel(group, "Label4", "Name:", 10, 50);
    m_TargetNameEdit = new QLineEdit(group);
    m_TargetNameEdit->setObjectName(QStringLiteral("TargetNameEdit"));
    m_TargetNameEdit->setGeometry(90, 46, 240, 22);
    m_InvertBox = new QCheckBox(QStringLiteral("Umkehren"), group);
    m_InvertBox->setObjectName(QStringLiteral("InvertBox"));
    m_InvertBox->setGeometry(90, 74, 200, 20);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(190, 176, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(275, 176, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);

    FillSelectionDocumentList(m_TargetFileBox, m_Ids, false);
    // Has to follow the document list, because the new-document tests look for the last item. With
    // two documents listed the ids are {a, b, -1} and index 2 is "Neu".
    m_Ids.push_back(-1);
    m_TargetFileBox->addItem(TranslateText(QStringLiteral("Neu")));
    // The hook is optional; without it the target name starts empty.
    if (SelectionDialogServices.MakeUntitledName)
        m_TargetNameEdit->setText(SelectionDialogServices.MakeUntitledName());
    m_TargetFileBox->setCurrentIndex(0);
    // Connected after the initial index is set, so the explicit call below is what puts the edits
    // into their first enabled state.
    connect(m_TargetFileBox, &QComboBox::currentIndexChanged, this, [this] { TargetFileBoxChange(); });
    TargetFileBoxChange();

    // The captions have been translated by now and may be longer, so the labels are measured again
    // before the target controls are lined up beside the wider of the two.
    for (QLabel* label : m_Label)
        label->adjustSize();
    PlaceControlRightOfLabel(m_TargetFileBox, FindWidestLabel({m_Label[2], m_Label[3]}));
    m_TargetNameEdit->move(m_TargetFileBox->x(), m_TargetNameEdit->y());
    m_InvertBox->move(m_TargetFileBox->x(), m_InvertBox->y());
    LimitComboBoxWidth(m_TargetFileBox, group->width());
    // Takes its width from the box after the box has been limited to the group, so both controls
    // end at the same edge.
    m_TargetNameEdit->resize(m_TargetFileBox->width(), m_TargetNameEdit->height());
    ArrangeTabOrder(this);
}

TDuplicateSelectionForm::~TDuplicateSelectionForm() = default;

void TDuplicateSelectionForm::SetSourceName(const QString& name)
{
    SetLabelText(m_OriginalNameLabel, name);
    m_OriginalNameLabel->adjustSize();
    m_NewNameEdit->setText(FormatMessageText(TranslateText(QStringLiteral("%s Kopie")), {name}));
}

void TDuplicateSelectionForm::TargetFileBoxChange()
{
    // The count test keeps an empty box, whose index -1 equals 0 - 1, from passing as "Neu".
    const bool newDocument = m_TargetFileBox->count() > 0 && m_TargetFileBox->currentIndex() == m_TargetFileBox->count() - 1;
    m_Label[3]->setEnabled(newDocument);
    m_TargetNameEdit->setEnabled(newDocument);
    m_Label[1]->setEnabled(!newDocument);
    m_NewNameEdit->setEnabled(!newDocument);
}

QString TDuplicateSelectionForm::GetNewName() const
{
    const bool newDocument = m_TargetFileBox->currentIndex() == m_TargetFileBox->count() - 1;
    return RemoveInvalidFileNameChars(newDocument ? m_TargetNameEdit->text() : m_NewNameEdit->text());
}

bool TDuplicateSelectionForm::GetInvert() const
{
    return m_InvertBox->isChecked();
}

int32_t TDuplicateSelectionForm::GetTargetDocument() const
{
    // Translates the box index through m_Ids, which must stay in item order.
    return ChosenDocumentId(m_TargetFileBox, m_Ids);
}

// Accept, reject and closing the window all end here, so the position is kept after a cancel too.
void TDuplicateSelectionForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
