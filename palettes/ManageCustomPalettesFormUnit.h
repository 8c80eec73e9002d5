#pragma once

// The list of custom palettes with rename, delete and new.

#include <QDialog>

class QListWidget;
class QPushButton;

class TManageCustomPalettesForm : public QDialog
{
    Q_OBJECT

public:
    // The result of the New button.
    static constexpr int NewResult = 6;

    explicit TManageCustomPalettesForm(QWidget* owner = nullptr);

    void RenameBtnClick();
    void DeleteBtnClick();

    QListWidget* PalettesListBox;
    QPushButton* RenameBtn;
    QPushButton* DeleteBtn;
    QPushButton* NewBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Fills the list and keeps the selection, limited to the new list.
    void FillList(int selected);
    void UpdateButtons();
};
