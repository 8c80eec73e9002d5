#pragma once

// The brushes palette: picks a brush category and variant of the brush
// library and edits the selected variant's settings record on tabbed pages.
// Every edit goes straight into the library's current record and reaches the
// paint core through TCVBrushLibrary::ApplyBrush. The rows are greyed by the
// capability masks of the paint core's current category and method; the tip
// preview follows the brush generator; the palette also keeps a brush per
// tablet pen end and refuses tips while the eraser or stamp tool is active
// (those tools keep their own settings).
//
// Main thread only, except PostTipReady, which the generator calls on its
// own thread.

#include "CVControls/BrushPaletteFrameHelper.h"
#include "palettes/CVPaletteFrame.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QAction;
class QComboBox;
class QMenu;
class QLabel;
class QStackedWidget;
class TBrushImpastoLightingPanel;
class TCVBrushLibrary;
class TCVCustomizeBevel;
class TCVGradientSelectorBtn;
class TCVInvertBox;
class TCVMiniResourceBtn;
class TCVPaletteManager;
class TCVResourceBtn;
class TCVSpeedButton;
class TCVSpinEditEx;
class TCVTabSet2;
struct TCVBrushSettings;
struct TCVPresetImageList;
struct TCVWinTabCursorItem;

// The largest brush size the palette stores.
inline constexpr int32_t MaxBrushSize = 500;
// The window message of a built tip and its two parameters.
inline constexpr uint32_t TipReadyMessage = 32872;
inline constexpr uintptr_t TipReadyWParam = 252;
inline constexpr intptr_t TipReadyLParam = 254;
// The tool positions whose tools keep their own brush settings.
inline constexpr int32_t EraserToolIndex = 14;
inline constexpr int32_t StampToolIndex = 15;

// The capability masks of the paint core's current category and method
// (both 0 without a paint core or category).
void CurrentBrushCapabilityMasks(uint32_t& categoryMask, uint32_t& effectiveMask);

// The gradient kinds of the gradient pickers' glyphs and of the options bar's
// kind buttons 0 to 5 (linear, radial, square, bilinear, spiral, conical), and
// the glyph of a kind (-1 for the kinds that have none).
inline constexpr std::array<uint8_t, 6> GlyphGradientTypes = {0, 2, 3, 1, 7, 5};
int32_t GlyphOfGradientType(uint8_t type);
// A gradient picker's preview: the active gradient framed in grey, or the
// preview background when the library holds no active gradient (a failure
// is reported and gives the background too).
void DrawActiveGradientPreview(QImage& buffer);

// What the palette needs of palettes and units that are built elsewhere;
// the shell fills them. An empty entry does nothing (or answers the neutral
// value noted).
struct TBrushPaletteHooks
{
    // The program is closing (application state 2): false.
    std::function<bool()> ApplicationClosing;
    // The tool options bar; each entry does nothing without the bar.
    std::function<void()> UpdateBrushValues;
    std::function<void()> LayoutBrushOptions;
    std::function<void()> UpdateBrushOptionStates;
    std::function<void()> ToolPropertiesBeginUpdate;
    std::function<void()> ToolPropertiesEndUpdate;
    // One of the bar's value edits by its name ("BrushSizeEdit",
    // "EraserSizeEdit", "BrushOpacityEdit"...): nullptr without the bar.
    std::function<TCVSpinEditEx*(const QString& name)> ToolPropertiesEdit;
    // The colour palette's clone-colour button.
    std::function<void()> UpdateColors;
    // The tool palette's paper picker follows the grain group.
    std::function<void(bool enabled)> SetToolPaperPickerEnabled;
    // The clone mode dialog over the record's clone and clone-colour modes:
    // true when the user confirmed (the record then holds the new modes).
    std::function<bool(QWidget* owner, TCVBrushSettings& record)> EditCloneModes;
    // The tool options bar's gradient kind button of the picker's glyph
    // (0 linear, 1 radial, 2 square, 3 bilinear, 4 spiral, 5 conical) goes down.
    std::function<void(int32_t glyph)> SetGradientKindButton;
    // The main window's image lists by name ("BrushTypePreviewList",
    // "BrushVariantPreviewList", "BrushControllerPreviewList",
    // "BrushProfilePreviewList"): nullptr.
    std::function<const TCVPresetImageList*(const QString& name)> ImageList;
};

extern TBrushPaletteHooks BrushPaletteHooks;

class TBrushPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TBrushPaletteFrame(QWidget* parent = nullptr);
    ~TBrushPaletteFrame() override;

    // ---- Components
    TCVResourceBtn* BrushTypeSelector;
    TCVResourceBtn* BrushVariantSelector;
    QLabel* BrushTypeNameLab;
    QLabel* BrushVariantNameLab;
    QWidget* BrushNameSeperatorPanel;
    QLabel* BrushPreviewImage;
    TCVTabSet2* SettingsTabSet;
    QStackedWidget* SettingsNotebook;
    TCVCustomizeBevel* SettingsFrame;
    QComboBox* BrushCategoryBox;
    QComboBox* BrshMethodBox;
    QComboBox* BrshSubmethodBox;
    TCVSpinEditEx* BrshSizeEdit;
    TCVSpinEditEx* BrshMinSizeEdit;
    TCVSpinEditEx* BrshSpacingEdit;
    TCVSpinEditEx* BrshFeatureEdit;
    QCheckBox* BrshContinousBox;
    QLabel* BrshContinousImage;
    QCheckBox* BrshAntiAliasBox;
    QLabel* BrshAntiAliasImage;
    TCVMiniResourceBtn* BrshProfileSelector;
    QComboBox* BrshColorVariationBox;
    TCVSpinEditEx* BrshColorVariationAEdit;
    TCVSpinEditEx* BrshColorVariationBEdit;
    TCVSpinEditEx* BrshColorVariationCEdit;
    QLabel* BrshColorVariationLab;
    QLabel* BrshColorVariationLab2;
    QLabel* BrshColorVariationLab3;
    QLabel* BrshColorVariationLab4;
    QComboBox* BrshImpastoDrawToBox;
    QComboBox* BrshImpastoMethodBox;
    TCVSpinEditEx* BrshImpastoDepthEdit;
    TCVSpinEditEx* BrshImpastoSmoothEdit;
    TCVInvertBox* BrshImpastoInvertBox;
    QLabel* BrshImpastoDrawToLab;
    QLabel* BrshImpastoMethodLab;
    QLabel* BrshImpastoDepthLab;
    QLabel* BrshImpastoSmoothLab;
    QLabel* BrshImpastoControllerLab;
    TCVSpeedButton* BrshCloneSettingsBtn;
    TCVSpeedButton* BrshPluginSettingsBtn;
    // The resource pickers (filled by their own unit).
    TCVResourceBtn* ChildPaperSelector;
    TCVResourceBtn* CapturedSelector;
    TCVResourceBtn* ImagestampSelector;
    TCVGradientSelectorBtn* GradientSelector;
    // The relief page's lighting panel for the active document's view.
    TBrushImpastoLightingPanel* ImpastoLightingPanel = nullptr;

    // The nine input-controller rows: button, invert box, label.
    struct TControllerRow
    {
        const char* Name;
        TCVMiniResourceBtn* Button;
        TCVInvertBox* InvertBox;
        QLabel* Label;
    };
    std::array<TControllerRow, 9> ControllerRows {};
    TCVMiniResourceBtn* ControllerButton(const QString& name) const;
    TCVInvertBox* ControllerInvertBox(const QString& name) const;

    // ---- Operations
    // Nothing while locked or when the value equals Size; Size := min(value,
    // 500); with updateEdits the size edits show the value (without sending it
    // back); then the tip is requested.
    void SetBrushSize(int32_t value, bool updateEdits);
    // Shows the current record in every row and re-syncs the paint core.
    void LoadFromBrushSettings();
    void SyncEngine();
    void UpdateSettingGroups();
    void UpdateChildPickersEnabled();
    void UpdateImpastoRowsEnabled();
    void UpdateColorVariationFlag();
    void UpdateColorVariationLabels();
    void ShowCloneSettingsButton(bool cloneColorMode);

    // Brush library events.
    void RebuildBrushLists();
    void ShowCategory();
    void ShowVariant();
    // The eraser and stamp veto (OnBeforeApply).
    void BeforeApply(int32_t kind, bool& allow);

    // The generator's tip-ready notification: handled at once on the main
    // thread, queued (not waited for) from any other.
    void PostTipReady();
    // The handler of the tip-ready message.
    void TipReadyMessageHandler(uintptr_t wParam, intptr_t lParam);
    bool TipPreviewPrepared() const { return m_TipPreview; }
    const QImage& TipPreviewBitmap() const { return m_PreviewBitmap; }

    // Keyboard commands 5 to 8.
    void BrushSizeStep(int32_t delta);
    void BrushOpacityStep(int32_t delta);

    // Per-pen brush memory.
    void StorePenBrush(TCVWinTabCursorItem& item);
    void RestorePenBrush(TCVWinTabCursorItem& item);

    // ---- Handlers
    void BrushTypeSelectorHidePanel();
    void BrushVariantSelectorHidePanel();
    void BrushCategoryBoxChange();
    void BrshMethodBoxChange();
    void BrshSubmethodBoxChange();
    void BrshSizeEditChange();
    void BrshSizeEditEnterPressed();
    void BrshMinSizeEditChange();
    void BrshMinSizeEditEnterPressed();
    void BrshSpacingEditChange();
    void BrshSpacingEditEnterPressed();
    void BrshFeatureEditChange();
    void BrshFeatureEditEnterPressed();
    void BrshContinousBoxClick();
    void BrshContinousImageClick();
    void BrshAntiAliasBoxClick();
    void BrshAntiAliasImageClick();
    void BrshProfileSelectorHidePanel();
    void ControllerHidePanel(int32_t row);
    void ControllerInvertBoxClick(int32_t row);
    void BrshColorVariationBoxChange();
    void BrshColorVariationEditChange(int32_t range);
    void BrshImpastoDrawToBoxChange();
    void BrshImpastoMethodBoxChange();
    void BrshImpastoDepthEditChange();
    void BrshImpastoDepthEditEnterPressed();
    void BrshImpastoSmoothEditChange();
    void BrshImpastoSmoothEditEnterPressed();
    void BrshImpastoInvertBoxClick();
    void BrshCloneSettingsBtnClick();
    void BrushPreviewImageDblClick();
    void SettingsTabSetTabChanged(int32_t oldIndex, int32_t newIndex);
    // False while a tool's pointer action runs or the program closes.
    void DefaultAllowEditHandler(QObject* sender, bool& allowEdit);

    // ---- Menus (each item is a QAction named as in the form)
    QMenu* BrushPopupMenu;
    QMenu* BrushTypeSelectorPopupMenu;
    QMenu* BrushVariantSelectorPopupMenu;
    QMenu* CapturedSelectorPopupMenu;
    QMenu* ImagestampSelectorPopupMenu;
    QMenu* GradientSelectorPopupMenu;
    QAction* MenuItem(const QString& name) const;

    // ---- Brush variant and category commands
    void BrushPopupMenuPopup();
    void BrushVariantSelectorPopupMenuPopup();
    void MenuSaveBrushVariantClick();
    void MenuSaveBrushVariant2Click();
    void MenuSetBrushVariantClick();
    void MenuDeleteBrushVariantClick();
    void MenuDeleteBrushVariant2Click();
    void MenuRestoreBrushVariantClick();
    void MenuRestoreAllBrushVariantsClick();
    void MenuRenameBrushVariantClick();
    void MenuRenameBrushCategoryClick();
    void MenuDeleteBrushCategoryClick();
    void MenuImportBrushVariantClick();
    void MenuExportBrushVariantClick();
    void MenuEditBrushClick();
    void MenuVariantAsCommandClick();
    void MenuBrushPresetManagerClick();
    void MenuBrushCategoryPresetManagerClick();
    void MenuBrushVariantPresetManagerClick();
    void MenuResetImpastoClick();
    void RenameBrushCategory(int32_t category);
    void DeleteBrushCategory(int32_t category);
    void RenameBrushVariant(int32_t category, int32_t variant);
    void DeleteBrushVariant(int32_t category, int32_t variant);
    void ExportBrushVariants(int32_t category, int32_t variant);
    // Kinds 1 brushes, 2 papers, 3 image stamps, 4 captured tips, 5
    // gradients, 7 custom shapes.
    void ShowPresetManager(int32_t kind);
    void CloseBrushPickers();

    // ---- Resource pickers and their preset commands
    void SetupResourcePickers();
    void FillCapturedList();
    void SyncCapturedPicker();
    void FillImagestampList();
    void SyncImagestampPicker();
    void FillGradientList();
    void SyncGradientPicker();
    void ChildPaperSelectorHidePanel();
    void ChildPaperSelectorCustomDrawPreview(QImage& buffer);
    void CapturedSelectorHidePanel();
    void CapturedSelectorPopupMenuPopup();
    void ImagestampSelectorHidePanel();
    void ImagestampSelectorPopupMenuPopup();
    void GradientSelectorSelectItem();
    void GradientSelectorShowPanel();
    void GradientSelectorDrawPreview(QImage& buffer);
    void GradientSelectorPopupMenuPopup();
    void GradientSelectorWorkingBtnChange(int32_t glyph);
    void GradientSelectorWorkingBigPreviewUpdate(QImage& buffer);
    void GradientSelectorWorkingSmallPreviewUpdate(QImage& buffer);
    void GradientSelectorWorkingBigPreviewMouseDown(int32_t x, int32_t y);
    void GradientSelectorWorkingBigPreviewMouseMove(int32_t x, int32_t y);
    void GradientSelectorWorkingBigPreviewMouseUp(int32_t x, int32_t y);
    bool GradientDragging() const { return m_GradientDrag; }
    void SyncGradientKind();
    void MenuCaptureBrushClick();
    void MenuCaptureCapturedClick();
    void MenuEditCapturedClick();
    void MenuGenerateCapturedClick();
    void MenuRenameCapturedClick();
    void MenuDeleteCapturedClick();
    void MenuCapturedPresetManagerClick();
    void MenuImportCapturedClick();
    void MenuCaptureImagestampClick();
    void MenuEditImagestampClick();
    void MenuRenameImagestampClick();
    void MenuDeleteImagestampClick();
    void MenuImagestampPresetManagerClick();
    void MenuImportImagestampClick();
    void MenuCaptureGradientClick();
    void MenuMapGradientClick();
    void MenuEditGradientClick();
    void MenuSaveGradientClick();
    void MenuRenameGradientClick();
    void MenuDeleteGradientClick();
    void MenuGradientPresetManagerClick();
    void MenuImportGradientClick();
    void RenameCaptured(int32_t index);
    void RenameImagestamp(int32_t index);
    void RenameGradient(int32_t index);
    void DeleteCaptured(int32_t index);
    void DeleteImagestamp(int32_t index);
    void DeleteGradient(int32_t index);
    // The replays of the edit-preset event (captured tip, image stamp) and
    // of the gradient map's misc-task event.
    void ReplayNewPresetA();
    void ReplayNewPresetB();
    void ReplayApplyGradient(int32_t layerIndex);

    // ---- State
    int32_t LockCount() const { return m_Lock; }
    void Lock() { ++m_Lock; }
    void Unlock() { m_Lock = m_Lock > 0 ? m_Lock - 1 : 0; }
    bool ConfirmEdits() const { return m_ConfirmEdits; }
    void SetConfirmEdits(bool value) { m_ConfirmEdits = value; }
    int32_t RememberedSubmethod(int32_t method) const;
    uint32_t CachedCategoryMask() const { return m_GroupCache.Masks().Category; }
    uint32_t CachedMask() const { return m_GroupCache.Masks().Effective; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void ConnectHandlers();
    void CVPaletteFrameCreate();
    void CVPaletteFrameDestroy();
    void RegisterCommands();
    void CreateMenus();
    void HookPresetLibraries();
    void UnhookPresetLibraries();
    void ClosePickers(std::initializer_list<class TCVCustomResourceBtn*> pickers);
    void HookLibrary();
    void UnhookLibrary();
    // Whether a tool's pointer action runs.
    static bool ToolBusy();
    TCVBrushSettings* Record() const;
    void TakeSize();
    void TakeFeature();
    // A plain value edit into a byte field of the record.
    void TakeByteEdit(TCVSpinEditEx* edit, uint8_t TCVBrushSettings::*field, bool enterPressed);

    int32_t m_Lock = 0;
    bool m_TipPreview = false;
    bool m_ConfirmEdits = true;
    bool m_GradientDrag = false;
    std::vector<int32_t> m_RememberedSubmethods;
    TBrushSettingGroupCache m_GroupCache;
    QImage m_PreviewBitmap;
    TCVBrushLibrary* m_HookedLibrary = nullptr;
    bool m_GeneratorHooked = false;
    bool m_CursorHooked = false;
};

// The one brushes palette while it exists.
extern TBrushPaletteFrame* BrushPaletteFrame;

// Creates the palette and hands it to the manager.
void CreateBrushPaletteFrame(TCVPaletteManager& manager);
// Forgets the program-wide reference (the manager frees the frame).
void ClearBrushPaletteFrameReference();
