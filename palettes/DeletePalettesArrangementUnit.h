#pragma once

// Deleting a named palette layout: the list of layouts and a delete button.

#include <QDialog>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

class TDeletePalettesArrangementForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDeletePalettesArrangementForm(QWidget* owner = nullptr);

    int32_t GetSelectedIndex() const;

    QListWidget* PresetsListBox;
    QPushButton* DeleteBtn;
    QPushButton* CancelBtn;
    QLabel* Label1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
