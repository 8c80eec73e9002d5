#pragma once

// The duplicate-saved-selection dialog: the copy's name, the document it
// goes to (the active one, another open one of the same size, or "Neu" for
// a new document with its own name) and whether it is inverted.

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TDuplicateSelectionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDuplicateSelectionForm(QWidget* owner = nullptr);
    ~TDuplicateSelectionForm() override;

    // Shows the name and proposes "<name> Kopie" as the new name.
    void SetSourceName(const QString& name);
    // From the target-name edit when "Neu" is chosen, else from the new-name
    // edit; without the characters file names may not contain.
    QString GetNewName() const;
    bool GetInvert() const;
    // The chosen document's id; -1 for "Neu".
    int32_t GetTargetDocument() const;

    void TargetFileBoxChange();

    QLabel* OriginalNameLabel() const { return m_OriginalNameLabel; }
    QLineEdit* NewNameEdit() const { return m_NewNameEdit; }
    QComboBox* TargetFileBox() const { return m_TargetFileBox; }
    QLineEdit* TargetNameEdit() const { return m_TargetNameEdit; }
    QCheckBox* InvertBox() const { return m_InvertBox; }
    QLabel* Label(int32_t i) const { return m_Label[i - 1]; }

    void done(int result) override;

private:
    QLabel* m_OriginalNameLabel;
    QLineEdit* m_NewNameEdit;
    QComboBox* m_TargetFileBox;
    QLineEdit* m_TargetNameEdit;
    QCheckBox* m_InvertBox;
    QLabel* m_Label[4];
    std::vector<int32_t> m_Ids;
};
