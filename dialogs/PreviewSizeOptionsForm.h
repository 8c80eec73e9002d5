#pragma once

// The options dialog of a palette whose list shows previews: three pictures
// of the small, normal and large preview size, each with a radio button
// below it; clicking a picture checks its button. The palette applies the
// size; the dialog stores no position.

#include <QDialog>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPainter;
class QRadioButton;

class TPreviewSizeOptionsForm : public QDialog
{
    Q_OBJECT

public:
    ~TPreviewSizeOptionsForm() override;

    // 0 small, 1 normal, anything else large.
    void SetPreviewSize(int32_t size);
    // 0, 1, or 2 when neither of the first two is chosen.
    int32_t GetPreviewSize() const;

    QLabel* PrevImg(int32_t i) const { return m_PrevImg[i]; }
    QRadioButton* RadioBtn(int32_t i) const { return m_RadioBtn[i]; }

protected:
    // paint draws the inside of a picture of side pixels (white, grey
    // border already drawn).
    TPreviewSizeOptionsForm(QWidget* owner, const char* name, const char* title,
                            const std::function<void(QPainter& painter, int side)>& paint);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_BackgroundFrame;
    QLabel* m_PrevImg[3];
    QRadioButton* m_RadioBtn[3];
};
