#pragma once

// The tolerance of a colour set taken from the image or a layer, in percent.
// The palette captures the colours. The position is kept under
// "CaptureColorSetDialog".

#include <QDialog>

class QLabel;
class QPushButton;
class TCVSpinEdit;

class TCaptureColorSetForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCaptureColorSetForm(QWidget* owner = nullptr);
    ~TCaptureColorSetForm() override;

    // The percentage rounded to a whole number (halves to even), as a
    // fraction 0..1.
    float GetTolerance() const;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label1;
    TCVSpinEdit* ToleranceEdit;
    QLabel* Label2;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
