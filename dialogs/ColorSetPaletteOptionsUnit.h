#pragma once

// The colour-set palette's options: the swatch size, 10, 13 or 16 pixels,
// each shown with a picture of swatches of that size. The palette applies
// the size; the dialog stores no position.

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TColorSetPaletteOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TColorSetPaletteOptionsForm(QWidget* owner = nullptr);

    // 10 checks the first button, 16 the third, any other size the second.
    void SetSwatchSize(int32_t size);
    // 10, 13 or 16 by the checked button.
    int32_t GetSwatchSize() const;

    void PrevImg1Click();
    void PrevImg2Click();
    void PrevImg3Click();

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* BackgroundFrame;
    QLabel* PrevImg1;
    QLabel* PrevImg2;
    QLabel* PrevImg3;
    QRadioButton* RadioBtn1;
    QRadioButton* RadioBtn2;
    QRadioButton* RadioBtn3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
