/*
 * Lets the user pick a document, one of its saved selections, an inversion and a combine mode. The
 * constructor fills the document list together with m_Ids, which turns the chosen entry back into
 * a document id, and FileBoxChange refills the selection names whenever that entry changes. The
 * getters read the controls directly, so they give the present state and not a copy made on OK.
 */
#include "dialogs/LoadSelectionFormUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/SelectionDialogsLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/UndoLayerAccess.h"
#include "engine/FGE_Selection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString DialogSectionName = QStringLiteral("LoadSelectionDialog");
}

TLoadSelectionForm::TLoadSelectionForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LoadSelectionForm"));
    setWindowTitle(QStringLiteral("Auswahl laden"));
    const TSelectionTransferRows rows = MakeSelectionTransferForm(this, "Quelle", m_Mode);
    QGroupBox* group = rows.Group;
    QLabel* label1 = rows.Label1;
    QLabel* label2 = rows.Label2;
    m_FileBox = rows.FileBox;
    m_SelectionBox = rows.SelectionBox;
    m_InvertBox = new QCheckBox(QStringLiteral("Umkehren"), group);
    m_InvertBox->setObjectName(QStringLiteral("InvertBox"));
    m_InvertBox->setGeometry(90, 80, 200, 20);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);

    FillSelectionDocumentList(m_FileBox, m_Ids, true);
    m_FileBox->setCurrentIndex(0);
    // Called by hand because the signal is connected just below, after the list has been filled.
    FileBoxChange();
    connect(m_FileBox, &QComboBox::currentIndexChanged, this, [this] { FileBoxChange(); });
    // Without a selection there is nothing to combine with.
    TCVDocumentWindowAccess* active =
        SelectionDialogServices.ActiveDocument ? SelectionDialogServices.ActiveDocument() : nullptr;
    const TFGESelection* selection = UndoSelectionOf(active);
    const bool selected = selection != nullptr && selection->HasSelection();
    // Mode 0, replace, stays enabled and is checked below, so one mode can be chosen in either
    // case.
    for (int i = 1; i < 4; ++i)
        m_Mode[i]->setEnabled(selected);
    m_Mode[0]->setChecked(true);

    // Measured after TranslateForm, since the translated captions decide how far right the boxes
    // must start.
    label1->adjustSize();
    label2->adjustSize();
    PlaceControlRightOfLabel(m_FileBox, FindWidestLabel({label1, label2}));
    m_SelectionBox->move(m_FileBox->x(), m_SelectionBox->y());
    m_InvertBox->move(m_FileBox->x(), m_InvertBox->y());
    LimitComboBoxWidth(m_FileBox, group->width());
    m_SelectionBox->resize(m_FileBox->width(), m_SelectionBox->height());
    ArrangeTabOrder(this);
}

TLoadSelectionForm::~TLoadSelectionForm() = default;

void TLoadSelectionForm::FileBoxChange()
{
    FillSavedSelectionNames(m_SelectionBox, FindSelectionDocument(GetSourceDocument()));
    // With no saved selections the box stays at index -1, which GetSelectionIndex then returns.
    m_SelectionBox->setCurrentIndex(0);
}

int32_t TLoadSelectionForm::GetSourceDocument() const
{
    return ChosenDocumentId(m_FileBox, m_Ids);
}

int32_t TLoadSelectionForm::GetSelectionIndex() const
{
    return m_SelectionBox->currentIndex();
}

bool TLoadSelectionForm::GetInvert() const
{
    return m_InvertBox->isChecked();
}

int32_t TLoadSelectionForm::GetCombineMode() const
{
    return ChosenCombineMode(m_Mode);
}

void TLoadSelectionForm::done(int result)
{
    // Runs for Cancel as well as OK.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}
