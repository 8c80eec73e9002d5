#pragma once

// The layer palette's options: the size of the layer list's thumbnails.

#include <QDialog>

#include <cstdint>

class QFrame;
class QLabel;
class QRadioButton;

class TLayerPaletteOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLayerPaletteOptionsForm(QWidget* owner = nullptr);
    ~TLayerPaletteOptionsForm() override;

    // 0 small, 1 normal, anything else large.
    void SetPreviewSize(int32_t size);
    // 0, 1, or 2 when neither of the first two is chosen.
    int32_t GetPreviewSize() const;

    QLabel* PrevImg(int32_t i) const { return m_PrevImg[i]; }
    QRadioButton* RadioBtn(int32_t i) const { return m_RadioBtn[i]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_BackgroundFrame;
    QLabel* m_PrevImg[3];
    QRadioButton* m_RadioBtn[3];
};
