#pragma once

// The brush-variant move dialog: where a brush variant is to go, an existing
// category or a new one with the name typed (dialog section
// "BrushVariantMoveDialog").

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TBrushVariantMoveForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBrushVariantMoveForm(QWidget* owner = nullptr);
    ~TBrushVariantMoveForm() override;

    // The variant of the brush library to move.
    void Setup(int32_t category, int32_t variant);
    // The target category index; -1 for a new category.
    int32_t GetTarget() const;
    // The new category's name made fit for a folder name (empty when nothing usable).
    QString GetNewCategoryName() const;
    void TargetBoxChange();

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* Label1;
    QLabel* SourceLabel;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* NewCategoryEdit;
    QComboBox* TargetBox;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int32_t m_Category = -1;
    int32_t m_Variant = -1;
};
