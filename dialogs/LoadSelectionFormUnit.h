#pragma once

// The load-selection dialog: a saved selection of the active document or of
// another open document of the same size that holds saved selections,
// optionally inverted, combined into the selection with one of the four
// combine modes (only replace while the active document has no selection).

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class TLoadSelectionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLoadSelectionForm(QWidget* owner = nullptr);
    ~TLoadSelectionForm() override;

    int32_t GetSourceDocument() const;
    int32_t GetSelectionIndex() const;
    bool GetInvert() const;
    // 1, 2 or 3 when that mode is chosen, else 0 (replace).
    int32_t GetCombineMode() const;

    void FileBoxChange();

    QComboBox* FileBox() const { return m_FileBox; }
    QComboBox* SelectionBox() const { return m_SelectionBox; }
    QCheckBox* InvertBox() const { return m_InvertBox; }
    QRadioButton* ModeButton(int32_t mode) const { return m_Mode[mode]; }

    void done(int result) override;

private:
    QComboBox* m_FileBox;
    QComboBox* m_SelectionBox;
    QCheckBox* m_InvertBox;
    QRadioButton* m_Mode[4];
    std::vector<int32_t> m_Ids;
};
