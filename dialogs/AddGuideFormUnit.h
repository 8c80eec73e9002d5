#pragma once

// The add-guide dialog: orientation and position (image pixels) of a new
// guide line. The guide commands' undo routines are RecordNewGuideUndo and
// RecordClearGuidesUndo of the history.

#include <QDialog>

#include <cstdint>

class QLabel;
class QRadioButton;
class TCVSpinEdit;

class TAddGuideForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAddGuideForm(QWidget* owner = nullptr);
    ~TAddGuideForm() override;

    // The position rounded to an integer (halves to even).
    int32_t GetPosition() const;
    // Entry 0 (horizontal) is chosen.
    bool IsHorizontal() const;

    QRadioButton* HorizontalEntry() const { return m_Horizontal; }
    QRadioButton* VerticalEntry() const { return m_Vertical; }
    TCVSpinEdit* PosEdit() const { return m_PosEdit; }

    void done(int result) override;

private:
    QRadioButton* m_Horizontal;
    QRadioButton* m_Vertical;
    TCVSpinEdit* m_PosEdit;
};
