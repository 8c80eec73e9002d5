#pragma once

// Adding a brush variant or a menu command to a custom palette (a new one or
// an existing one).

#include "presets/GenericPresetLib.h"

#include <QDialog>

#include <cstdint>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TAddCustomPaletteForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAddCustomPaletteForm(QWidget* owner = nullptr);

    // 0 "Eigene Palette", 1 "Kommando hinzufügen" (target fixed to the last
    // entry), 2 "Eigene Palette erstellen".
    void SetMode(int32_t mode);
    int32_t Mode() const { return m_Mode; }
    // Entry index, or the last entry (the new-palette entry) when it does
    // not exist.
    void SelectTarget(int32_t index);

    void CategoryViewChange(int32_t row);
    void VariantViewChange(int32_t row);
    void ShortcutViewChange(QTreeWidgetItem* node);
    void OKBtnClick();

    int32_t SelectedCategory() const { return m_Category; }
    int32_t SelectedVariant() const { return m_Variant; }
    QAction* SelectedMenuItem() const { return m_MenuItem; }

    QLabel* TargetLabel;
    QComboBox* TargetBox;
    QComboBox* CommandBox;
    QStackedWidget* Notebook;
    QListWidget* CategoryView;
    QListWidget* VariantView;
    QLabel* BrushLabel;
    QTreeWidget* ShortcutView;
    QLabel* ShortcutLabel;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillBrushViews();
    void FillVariantView();
    void FillTargetBox();
    void FillShortcutView();
    void UpdateBrushLabel();

    int32_t m_Mode = 2;
    int32_t m_Updating = 0;
    int32_t m_Category = -1;
    int32_t m_Variant = -1;
    QAction* m_MenuItem = nullptr;
    TCVPresetImageList BrushVariantImages;
};
