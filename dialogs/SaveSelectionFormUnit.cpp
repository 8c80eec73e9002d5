/*
 * Lets the user pick a target document, one of its saved selections or a new entry, and how to
 * combine the two. The choice flows downwards: a change of document refills the selection list,
 * and that in turn decides whether the name field or the extra combine modes are usable. The
 * dialog stores no selection itself; its getters read the answer straight from the controls.
 */
#include "dialogs/SaveSelectionFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/SelectionDialogsLib.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString DialogSectionName = QStringLiteral("SaveSelectionDialog");
}

TSaveSelectionForm::TSaveSelectionForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SaveSelectionForm"));
    setWindowTitle(QStringLiteral("Auswahl speichern"));
    const TSelectionTransferRows rows = MakeSelectionTransferForm(this, "Ziel", m_Mode);
    QGroupBox* group = rows.Group;
    QLabel* label1 = rows.Label1;
    QLabel* label2 = rows.Label2;
    m_FileBox = rows.FileBox;
    m_SelectionBox = rows.SelectionBox;
    m_Label3 = MakeLabel(group, "Label3", "Name:", 10, 80);
    m_NameEdit = new QLineEdit(group);
    m_NameEdit->setObjectName(QStringLiteral("NameEdit"));
    m_NameEdit->setGeometry(90, 76, 220, 22);
    // Translation comes before the labels are measured below, since their widths depend on the
    // translated captions.
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);

    FillSelectionDocumentList(m_FileBox, m_Ids, false);
    m_FileBox->setCurrentIndex(0);
    // Called by hand because the signals are connected only afterwards, so the first fill runs
    // exactly once.
    FileBoxChange();
    connect(m_FileBox, &QComboBox::currentIndexChanged, this, [this] { FileBoxChange(); });
    connect(m_SelectionBox, &QComboBox::currentIndexChanged, this, [this] { SelectionBoxChange(); });
    m_Mode[0]->setChecked(true);

    label1->adjustSize();
    label2->adjustSize();
    m_Label3->adjustSize();
    // The widest label sets the left edge for all three rows; the file box's limited width is then
    // copied to the other two, so the limit must be applied first.
    PlaceControlRightOfLabel(m_FileBox, FindWidestLabel({label1, label2, m_Label3}));
    m_SelectionBox->move(m_FileBox->x(), m_SelectionBox->y());
    m_NameEdit->move(m_FileBox->x(), m_NameEdit->y());
    LimitComboBoxWidth(m_FileBox, group->width());
    m_SelectionBox->resize(m_FileBox->width(), m_SelectionBox->height());
    m_NameEdit->resize(m_FileBox->width(), m_NameEdit->height());
    ArrangeTabOrder(this);
}

TSaveSelectionForm::~TSaveSelectionForm() = default;

void TSaveSelectionForm::FileBoxChange()
{
    {
        // Clearing and refilling would otherwise emit index changes while the list is incomplete,
        // before the new-entry line exists.
        const QSignalBlocker quiet(m_SelectionBox);
        FillSavedSelectionNames(m_SelectionBox, FindSelectionDocument(GetTargetDocument()));
        m_SelectionBox->addItem(TranslateText(QStringLiteral("Neu")));
        m_SelectionBox->setCurrentIndex(0);
    }
    // The blocked signals reported nothing, so the dependent controls are updated here.
    SelectionBoxChange();
}

void TSaveSelectionForm::SelectionBoxChange()
{
    const bool newEntry = GetSelectionIndex() < 0;
    m_Label3->setEnabled(newEntry);
    m_NameEdit->setEnabled(newEntry);
    for (int i = 1; i < 4; ++i)
        m_Mode[i]->setEnabled(!newEntry);
    // ChosenCombineMode looks at the checked state and not at the enabled one, so a disabled mode
    // left checked would still be returned.
    if (newEntry)
        m_Mode[0]->setChecked(true);
}

int32_t TSaveSelectionForm::GetTargetDocument() const
{
    return ChosenDocumentId(m_FileBox, m_Ids);
}

int32_t TSaveSelectionForm::GetSelectionIndex() const
{
    // The new entry is always the last line. With two saved selections the count is 3, so index 2
    // gives -1 while index 1 stays 1.
    const int index = m_SelectionBox->currentIndex();
    return index == m_SelectionBox->count() - 1 ? -1 : index;
}

QString TSaveSelectionForm::GetSelectionName() const
{
    return RemoveInvalidFileNameChars(m_NameEdit->text());
}

int32_t TSaveSelectionForm::GetCombineMode() const
{
    return ChosenCombineMode(m_Mode);
}

void TSaveSelectionForm::done(int result)
{
    // Accepting and rejecting both pass through done, so the position is kept either way.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
