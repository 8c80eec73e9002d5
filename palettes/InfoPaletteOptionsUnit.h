#pragma once
// The info palette's options: the unit of its lengths.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TInfoPaletteOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TInfoPaletteOptionsForm(QWidget* owner = nullptr);

    // Items in the order of the formats 0..4.
    QComboBox* FormatBox() const { return m_FormatBox; }
    QPushButton* OKBtn() const { return m_OK; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_Label = nullptr;
    QComboBox* m_FormatBox = nullptr;
    QPushButton* m_OK = nullptr;
    QPushButton* m_Cancel = nullptr;
};
