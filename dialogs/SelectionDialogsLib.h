#pragma once

// What the selection dialogs share: the ranges of the feather, expand and
// contract amounts (the selection palette checks replayed amounts against
// them), the list of open documents a saved selection can go to or come
// from, and the three amount dialogs' common form.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class TCVDocumentWindowAccess;
class TCVSpinEdit;

// --- amounts --------------------------------------------------------------------

inline constexpr int32_t kFeatherRadiusMin = 1;
inline constexpr int32_t kFeatherRadiusMax = 250;
inline constexpr int32_t kModifySelectionMin = 1;
inline constexpr int32_t kModifySelectionMax = 100;

// --- what the dialogs need of the shell -------------------------------------------

struct TSelectionDialogServices
{
    // The active document window (nullptr: none).
    std::function<TCVDocumentWindowAccess*()> ActiveDocument;
    // Every open document window in the main window's order of child windows.
    std::function<std::vector<TCVDocumentWindowAccess*>()> DocumentWindows;
    // The file-name part of a window's file path.
    std::function<QString(TCVDocumentWindowAccess* window)> DocumentFileName;
    // The name a new document would get.
    std::function<QString()> MakeUntitledName;
    // Recorded events are being played back.
    std::function<bool()> PlaybackActive;
};

extern TSelectionDialogServices SelectionDialogServices;

// The document window with the id among the open ones; nullptr when none.
TCVDocumentWindowAccess* FindSelectionDocument(int32_t id);

// Fills the box and the parallel ids: the active document first, then every
// other document of the same width and height (with onlyWithSaved, only
// those holding a saved selection); entry 0 is not chosen yet.
void FillSelectionDocumentList(QComboBox* box, std::vector<int32_t>& ids, bool onlyWithSaved);

// Fills the box with the names of the document's saved selections.
void FillSavedSelectionNames(QComboBox* box, TCVDocumentWindowAccess* window);

// The id of the chosen entry; -1 without one.
int32_t ChosenDocumentId(const QComboBox* box, const std::vector<int32_t>& ids);

// --- the amount dialogs -------------------------------------------------------------

// One amount in pixels: Label1, the edit and its unit label Label2 in a row,
// OK and Cancel. The position is stored when the form is destroyed.
class TSelectionAmountForm : public QDialog
{
    Q_OBJECT

public:
    ~TSelectionAmountForm() override;

    // The edit's value rounded to an integer.
    int32_t GetAmount() const;
    void SetAmount(int32_t value);
    TCVSpinEdit* AmountEdit() const { return m_Edit; }

protected:
    TSelectionAmountForm(QWidget* owner, const char* name, const char* title, const char* label, const char* editName,
                         const QString& section, int32_t minimum, int32_t maximum, int32_t value);

private:
    QString m_Section;
    TCVSpinEdit* m_Edit;
};

// --- the combine-mode group -----------------------------------------------------------

class QGroupBox;
class QRadioButton;
// The radio group of the four combine modes (replace, add, subtract,
// intersect) at bounds; the buttons go to modes[0..3], replace checked.
QGroupBox* MakeCombineModeGroup(QWidget* parent, const QRect& bounds, QRadioButton* modes[4]);
// The chosen mode's index when it is 1, 2 or 3, else 0.
int32_t ChosenCombineMode(QRadioButton* const modes[4]);

// What the load and save dialogs share: a group box (title) holding the
// document row (Label1, FileBox) and the saved-selection row (Label2,
// SelectionBox) with room for one more row, the combine-mode group below it
// and OK and Cancel.
struct TSelectionTransferRows {
    QGroupBox* Group = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* FileBox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* SelectionBox = nullptr;
};
TSelectionTransferRows MakeSelectionTransferForm(QDialog* form, const char* groupTitle, QRadioButton* modes[4]);
