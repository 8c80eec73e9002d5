#pragma once

// The save-selection dialog: the selection goes into the active document or
// another open document of the same size, as a new saved selection ("Neu",
// with a name) or combined into one of its saved selections with one of the
// four combine modes.

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TSaveSelectionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSaveSelectionForm(QWidget* owner = nullptr);
    ~TSaveSelectionForm() override;

    int32_t GetTargetDocument() const;
    // -1 for "Neu", else the chosen saved selection.
    int32_t GetSelectionIndex() const;
    // Without the characters file names may not contain; empty gives the
    // document's default name when stored.
    QString GetSelectionName() const;
    // 1, 2 or 3 when that mode is chosen, else 0 (replace).
    int32_t GetCombineMode() const;

    void FileBoxChange();
    void SelectionBoxChange();

    QComboBox* FileBox() const { return m_FileBox; }
    QComboBox* SelectionBox() const { return m_SelectionBox; }
    QLineEdit* NameEdit() const { return m_NameEdit; }
    QLabel* Label3() const { return m_Label3; }
    QRadioButton* ModeButton(int32_t mode) const { return m_Mode[mode]; }

    void done(int result) override;

private:
    QComboBox* m_FileBox;
    QComboBox* m_SelectionBox;
    QLineEdit* m_NameEdit;
    QLabel* m_Label3;
    QRadioButton* m_Mode[4];
    std::vector<int32_t> m_Ids;
};
