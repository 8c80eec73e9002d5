#pragma once

// The preset manager: one modal dialog to look through, import, export,
// rename, delete and move the presets of seven kinds (brush variants of one
// category, papers, image stamps, captured tips, gradients, the colours of
// the colour set, custom shapes). The actions are the owning palettes'
// commands, reached through PresetManagerServices; the dialog rebuilds its
// list after each. It keeps its position and size under "PresetManagerDialog".

#include "presets/GenericPresetLib.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QAction;
class TCVPresetSelector;
class TCVResourceBtn;
class TCVSizeGrip;

// The kinds, as SetKind takes them.
enum TPresetManagerKind : int32_t {
    pmkBrushVariants = 1,
    pmkPapers = 2,
    pmkImageStamps = 3,
    pmkCapturedTips = 4,
    pmkGradients = 5,
    pmkColorSet = 6,
    pmkCustomShapes = 7,
};

// The palettes' commands the manager runs; the shell sets them, and each
// palette's owner sets the entries of its commands. The brush, tool and
// colour-set palettes (and for import, rename and delete the tool options
// palette) must exist for an action: without them a button does nothing.
// An empty entry does nothing (or answers false).
struct TPresetManagerServices
{
    std::function<bool()> ActionPalettesExist;       // brush, tool and colour-set palettes
    std::function<bool()> ToolOptionsPaletteExists;
    // The palettes' commands for kinds 1..5 and 7; index: the kind's
    // remembered index; category: the shown brush category (kind 1).
    std::function<void(int32_t kind)> Import;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Rename;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Delete;
    std::function<void(int32_t kind, int32_t category, int32_t index)> Export;
    std::function<void(int32_t category)> RenameBrushCategory;
    std::function<void(int32_t category)> DeleteBrushCategory;
    // The colour-set palette's load and save (kind 6).
    std::function<void()> LoadColorSet;
    std::function<void()> SaveColorSet;
    // An exception of an action (ShowCommandError).
    std::function<void()> ShowCommandError;
};

extern TPresetManagerServices PresetManagerServices;

class TPresetManagerForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int32_t FixedWidth = 584;
    static constexpr int32_t MinimumHeight = 250;

    explicit TPresetManagerForm(QWidget* owner = nullptr);
    ~TPresetManagerForm() override;

    // Selects a kind (1..7); the list is rebuilt also when it is the current one.
    void SetKind(int32_t kind);
    int32_t Kind() const { return m_Kind; }
    // The kind's remembered index (-1: the library's active item).
    int32_t RememberedIndex(int32_t kind) const;
    int32_t ShownCategory() const { return m_ShownCategory; }
    void SetShownCategory(int32_t category);

    // Handlers the tests drive
    void PresetBoxChange();
    void SelectItem(int32_t index);
    void ImportBtnClick();
    void ExportBtnClick();
    void RenameBtnClick();
    void DeleteBtnClick();
    void MoveBtnClick();
    void MenuRenameBrushTypeClick();
    void MenuDeleteBrushTypeClick();
    // The move itself, with the target the move dialog returned: true when moved.
    bool MoveVariant(int32_t target, const QString& newCategoryName);

    // The list's captions, as rebuilt.
    QStringList ItemCaptions() const;

    QPushButton* OKBtn;
    QLabel* Label1;
    QComboBox* PresetBox;
    QWidget* SelectorFrame;
    TCVPresetSelector* PresetSelector;
    TCVResourceBtn* BrushTypeSelector;
    QPushButton* BrushMenuBtn;
    QMenu* BrushTypeSelectorPopup;
    QAction* MenuRenameBrushType;
    QAction* MenuDeleteBrushType;
    QPushButton* ImportBtn;
    QPushButton* ExportBtn;
    QPushButton* RenameBtn;
    QPushButton* DeleteBtn;
    QPushButton* MoveBtn;
    QMenu* PresetSelectorPopup;
    QAction* MenuRenamePreset;
    QAction* MenuDeletePreset;
    TCVSizeGrip* SizeGrip;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RebuildList();
    void FillList();
    void FillCategoryPicker();
    void DrawItem(class QPainter& canvas, const QRect& rect, int32_t index, const QString& caption);
    const TCVPresetImageList* KindImages() const;
    TCVGenericPresetLibrary* KindLibrary() const;
    bool CanAct(bool needsToolOptions) const;
    void RunAction(const std::function<void()>& action);

    int32_t m_Kind = 0;
    std::array<int32_t, 8> m_Remembered {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_ShownCategory = -1;
    TCVPresetImageList m_BrushVariantImages;
};

// The palettes' preset-manager command: the manager on a kind, modal.
void ShowPresetManagerDialog(QWidget* owner, int32_t kind);
