#pragma once

// The colour-set palette's sort options: the key (hue, saturation or
// lightness, items 0 to 2) and the direction. The palette sorts; the dialog
// stores no position.

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

class TSortColorSetForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSortColorSetForm(QWidget* owner = nullptr);

    // 0 and 1 for those items, 2 for any other (also for no selection).
    int32_t GetSortBy() const;
    bool GetAscending() const;

    // The radio group's selected item, -1 for none.
    int32_t SortByItemIndex() const;
    void SetSortByItemIndex(int32_t index);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* SortByRadioGroup;
    QCheckBox* SortASCCheckBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QButtonGroup* m_SortByItems;
};
