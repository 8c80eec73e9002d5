/*
 * Holds the building blocks of the selection dialogs: document lookup and lists, the form for a
 * single pixel amount, and the controls shared by loading and saving. Open windows are reached
 * through the callbacks in SelectionDialogServices, and a missing callback counts as no windows,
 * no active document or an empty file name. Documents are remembered by id in a vector parallel to
 * the combo box, and the id is turned back into a window by a fresh search. The form builders
 * create controls with fixed positions; the calling dialog does the translation and final
 * alignment of the transfer form, while the amount form does its own.
 */
#include "dialogs/SelectionDialogsLib.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "engine/FGE_Document.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoLayerAccess.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// One instance shared by all selection dialogs; its callbacks must be set before a dialog is built
// for the document list to have entries.
TSelectionDialogServices SelectionDialogServices;

namespace {

std::vector<TCVDocumentWindowAccess*> OpenWindows()
{
    return SelectionDialogServices.DocumentWindows ? SelectionDialogServices.DocumentWindows()
                                                   : std::vector<TCVDocumentWindowAccess*>{};
}

QString FileNameOf(TCVDocumentWindowAccess* window)
{
    return SelectionDialogServices.DocumentFileName ? SelectionDialogServices.DocumentFileName(window) : QString();
}

// A window without a document matches nothing, not even another window without one.
bool SameSize(TCVDocumentWindowAccess* a, TCVDocumentWindowAccess* b)
{
    const TFGEDocument* da = UndoDocumentOf(a);
    const TFGEDocument* db = UndoDocumentOf(b);
    return da != nullptr && db != nullptr && da->Width() == db->Width() && da->Height() == db->Height();
}

} // namespace

// Searches the currently open windows on each call, so an id whose window has since closed gives
// nullptr instead of a stale pointer.
TCVDocumentWindowAccess* FindSelectionDocument(int32_t id)
{
    for (TCVDocumentWindowAccess* window : OpenWindows())
        if (window != nullptr && window->DocumentId() == id)
            return window;
    return nullptr;
}

void FillSelectionDocumentList(QComboBox* box, std::vector<int32_t>& ids, bool onlyWithSaved)
{
    // Both containers are emptied before the early return, so without an active document they end
    // up empty together and no old ids remain.
    ids.clear();
    box->clear();
    const std::vector<TCVDocumentWindowAccess*> windows = OpenWindows();
    TCVDocumentWindowAccess* active =
        SelectionDialogServices.ActiveDocument ? SelectionDialogServices.ActiveDocument() : nullptr;
    if (windows.empty() || active == nullptr)
        return;
    // Every id is pushed together with one box entry; ChosenDocumentId relies on equal positions
    // in both. The active document is added without checking onlyWithSaved, so it is listed even
    // when it holds no saved selection.
    ids.push_back(active->DocumentId());
    box->addItem(FileNameOf(active));
    for (TCVDocumentWindowAccess* window : windows) {
        // The active window is skipped here because it already is entry 0.
        if (window == nullptr || window == active || !SameSize(window, active))
            continue;
        if (onlyWithSaved && GetStoredSelectionCount(window) < 1)
            continue;
        ids.push_back(window->DocumentId());
        box->addItem(FileNameOf(window));
    }
}

void FillSavedSelectionNames(QComboBox* box, TCVDocumentWindowAccess* window)
{
    box->clear();
    const int32_t count = GetStoredSelectionCount(window);
    for (int32_t i = 0; i < count; ++i)
        if (const TCVSelectionHolderItem* item = GetStoredSelection(window, i))
            box->addItem(item->Name);
}

int32_t ChosenDocumentId(const QComboBox* box, const std::vector<int32_t>& ids)
{
    const int index = box->currentIndex();
    // An empty box reports index -1, which is caught before the conversion to size_t. With ids {7,
    // 3}, index 1 gives 3 and index 2 gives -1.
    return index >= 0 && size_t(index) < ids.size() ? ids[size_t(index)] : -1;
}

// ---- the amount dialogs

TSelectionAmountForm::TSelectionAmountForm(QWidget* owner, const char* name, const char* title, const char* label,
                                           const char* editName, const QString& section, int32_t minimum,
                                           int32_t maximum, int32_t value)
    : QDialog(owner), m_Section(section)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromUtf8(title));
    resize(260, 90);
    QLabel* label1 = MakeLabel(this, "Label1", label, 10, 18);
    m_Edit = MakeSpinEdit(this, editName, QRect(100, 14, 70, 22), minimum, maximum, value);
    // The starting amount also serves as the edit's default value.
    m_Edit->SetDefaultValue(value);
    QLabel* label2 = MakeLabel(this, "Label2", "Pixel", 176, 18);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(90, 54, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(175, 54, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, m_Section);
    // Measured after translation, when the captions have their final text; the edit and its unit
    // label are then lined up behind the first label.
    label1->adjustSize();
    label2->adjustSize();
    PlaceControlsRightOfLabel({m_Edit, label2}, label1);
    ArrangeTabOrder(this);
}

TSelectionAmountForm::~TSelectionAmountForm()
{
    // Runs however the dialog was closed. The widget base and m_Section still exist in this
    // destructor body, so the position can still be read.
    SaveDialogPosition(this, m_Section);
}

int32_t TSelectionAmountForm::GetAmount() const
{
    // The edit's value is rounded first and only then narrowed to an integer.
    return int32_t(m_Edit->GetRoundedValue());
}

void TSelectionAmountForm::SetAmount(int32_t value)
{
    m_Edit->SetValue(value);
}

// ---- the combine-mode group

QGroupBox* MakeCombineModeGroup(QWidget* parent, const QRect& bounds, QRadioButton* modes[4])
{
    QGroupBox* group = MakeGroupBox(parent, "RadioGroup", "Vorgang", bounds);
    static const char* const captions[4] = {"Neue Auswahl", "Zur Auswahl hinzufügen", "Von Auswahl abziehen",
                                            "Mit Auswahl schneiden"};
    for (int i = 0; i < 4; ++i) {
        // The shared group box as parent makes the four buttons mutually exclusive, so checking
        // one clears the others.
        modes[i] = new QRadioButton(QString::fromUtf8(captions[i]), group);
        modes[i]->setObjectName(QStringLiteral("RadioGroupEntry%1").arg(i));
        // Rows are 22 pixels apart: the tops lie at 18, 40, 62 and 84, and the last one ends at
        // 104, inside the 110 pixels the transfer form gives the group.
        modes[i]->setGeometry(10, 18 + 22 * i, bounds.width() - 20, 20);
    }
    modes[0]->setChecked(true);
    return group;
}

int32_t ChosenCombineMode(QRadioButton* const modes[4])
{
    // Starts at 1 because replace is also the fallback: mode 0 checked and no mode checked both
    // give 0.
    for (int32_t i = 1; i < 4; ++i)
        if (modes[i]->isChecked())
            return i;
    return 0;
}

TSelectionTransferRows MakeSelectionTransferForm(QDialog* form, const char* groupTitle, QRadioButton* modes[4])
{
    form->resize(340, 300);
    TSelectionTransferRows rows;
    // The two rows sit 28 pixels apart, at 20 and 48. A third at 76 still fits into the height of
    // 110, and the save dialog puts its name field there.
    rows.Group = MakeGroupBox(form, "GroupBox", groupTitle, QRect(10, 6, 320, 110));
    rows.Label1 = MakeLabel(rows.Group, "Label1", "Dokument:", 10, 24);
    rows.FileBox = MakeComboBox(rows.Group, "FileBox", QRect(90, 20, 220, 22));
    rows.Label2 = MakeLabel(rows.Group, "Label2", "Auswahl:", 10, 52);
    rows.SelectionBox = MakeComboBox(rows.Group, "SelectionBox", QRect(90, 48, 220, 22));
    // The mode group is a child of the form, beside the first group box and not inside it; it
    // starts at 122, 6 pixels below that box's lower edge at 116.
    MakeCombineModeGroup(form, QRect(10, 122, 320, 110), modes);
    QPushButton* ok = MakeButton(form, "OKBtn", "OK", QRect(170, 264, 75, 25));
    QPushButton* cancel = MakeButton(form, "CancelBtn", "Abbrechen", QRect(255, 264, 75, 25));
    // Makes Enter confirm the dialog.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    // Only the pointers are returned; the widgets belong to the form through their parents and are
    // destroyed with it.
    return rows;
}
