#pragma once
// The navigator's options: the colour and the width of its view rectangle.

#include <QDialog>

#include <cstdint>

class QRadioButton;
class QPushButton;
class QFrame;

class TPreviewPaletteOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPreviewPaletteOptionsForm(QWidget* owner = nullptr);

    // Red low, as the options keep colours.
    uint32_t Color() const { return m_Color; }
    void SetColor(uint32_t colour);
    // 0 small, 1 big.
    int32_t FrameSize() const;
    void SetFrameSize(int32_t size);
    QRadioButton* BigRadioBtn() const { return m_Big; }
    QPushButton* OKBtn() const { return m_OK; }
    // Opens the colour selection for the panel.
    void ColorPanelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint32_t m_Color = 0;
    QFrame* m_Panel = nullptr;
    QRadioButton* m_Small = nullptr;
    QRadioButton* m_Big = nullptr;
    QPushButton* m_OK = nullptr;
    QPushButton* m_Cancel = nullptr;
};
