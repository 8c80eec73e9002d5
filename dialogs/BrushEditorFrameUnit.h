#pragma once

// The brush variant editor: every setting of the selected brush variant on
// nine sections, the groups the variant's category and method do not use
// greyed, a tip preview and a stroke preview. It edits a working copy of the
// library's current record; the copy reaches the library through
// ApplyToBrushLibrary (the dialog calls it on OK) or, with the live flag
// set (the tool options bar's pop-up), on every change as well.
//
// Main thread only; tips are built synchronously.

#include "CVControls/BrushPaletteFrameHelper.h"
#include "CVControls/CVFrame.h"
#include "foundation/ColorConversionLib.h"
#include "paintcore/PaintCore_Settings.h"

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class TCVAngleEdit;
class TCVInvertBox;
class TCVMiniResourceBtn;
class TCVPaintCoreGenericCategory;
class TCVPaintCoreGenericMethod;
class TCVResourceBtn;
class TCVSpeedButton;
class TCVTrackbarEdit;
struct TCVBrushTip;
struct TCVPresetImageList;
struct TFGETipImage;

// What the editor takes from the palettes and the main window; the shell
// fills these. An empty entry gives an empty list, nullptr or false.
struct TBrushEditorServices
{
    // The brush palette's category and method lists.
    std::function<QStringList()> CategoryNames;
    std::function<QStringList()> MethodNames;
    // The items of the brush palette's captured-tip and paper pickers.
    std::function<QStringList()> CapturedItems;
    std::function<QStringList()> PaperItems;
    // The main window's image lists by name ("CapturedPreviewList",
    // "PaperPreviewList", "BrushProfilePreviewList", "BrushControllerPreviewList").
    std::function<const TCVPresetImageList*(const QString& name)> ImageList;
    // A tool's pointer action runs on a document (the session's busy flag).
    std::function<bool()> SessionBusy;
};

extern TBrushEditorServices BrushEditorServices;

// ---- The stroke preview's rules

// The largest tip size the stroke preview paints with.
inline constexpr int32_t StrokePreviewMaxTipSize = 40;
// The dab step: max(1, round(size x spacing / 200)), raised to the minimum spacing.
int32_t StrokePreviewStep(int32_t size, int32_t spacing, int32_t minSpacing);
// The weight of position i of n: the stroke fades in over its first 51
// positions and out over its last 51 (the fade-in wins where both apply).
int32_t StrokePreviewWeight(int32_t i, int32_t n, int32_t alpha);
// Paints the checkerboard, the dabs of the tip along a sine wave and the
// grey frame into the right part of the bitmap (24 bits), x >= height - 1.
void DrawStrokePreview(QImage& bitmap, const TFGETipImage& tip, const TCVBrushSettings& settings,
                       const TRGBTriple& foreground, int32_t checkerSize, int32_t checkerStyle);
// The angle edit's text as an angle: the number limited to 0..360, the
// current angle when the text is not a number.
int32_t AngleFromText(const QString& text, int32_t current);

class TBrushEditorFrame : public TCVFrame
{
    Q_OBJECT

public:
    explicit TBrushEditorFrame(QWidget* parent = nullptr, bool live = false);
    ~TBrushEditorFrame() override;

    // The write-back: the working copy into the library's current record,
    // the name (an empty or unusable name keeps the old one), the paper, and
    // the library's variant-change event.
    void ApplyToBrushLibrary();
    // The pop-up heights of the captured-tip and paper pickers into the
    // options section "BrushEditorDialog".
    void SavePopupHeights();

    bool Live() const { return m_Live; }
    void SetLive(bool live) { m_Live = live; }
    const TCVBrushSettings& Settings() const { return m_Settings; }
    int32_t SectionIndex() const { return m_SectionIndex; }
    void SelectSection(int32_t index);
    const TBrushSettingGroupCache& GroupCache() const { return m_GroupCache; }
    const QImage& TipPreview() const { return m_TipBitmap; }
    const QImage& StrokePreview() const { return m_StrokeBitmap; }
    // The size the last stroke preview's tip was built with (0 when none).
    int32_t StrokeTipSize() const { return m_StrokeTipSize; }

    // ---- Components
    QListWidget* SelectorView;
    QStackedWidget* Notebook;
    QComboBox* BrshCategoryBox;
    QComboBox* BrshMethodBox;
    QComboBox* BrshSubmethodBox;
    TCVTrackbarEdit* BrshSizeEdit;
    TCVTrackbarEdit* BrshMinSizeEdit;
    TCVTrackbarEdit* BrshShapeEdit;
    TCVAngleEdit* BrshShapeAngleControl;
    QLineEdit* BrshShapeAngleEdit;
    TCVTrackbarEdit* BrshFeatureEdit;
    TCVMiniResourceBtn* BrshProfileSelector;
    TCVTrackbarEdit* BrshSpacingEdit;
    TCVTrackbarEdit* BrshSpacingMinEdit;
    QCheckBox* BrshContinousBox;
    QCheckBox* BrshAntiAliasBox;
    TCVTrackbarEdit* BrshOpacityEdit;
    TCVTrackbarEdit* BrshGrainEdit;
    TCVResourceBtn* BrshGrainPaperSelector;
    TCVTrackbarEdit* BrshResatEdit;
    TCVTrackbarEdit* BrshBleedEdit;
    TCVTrackbarEdit* BrshDryoutEdit;
    QComboBox* BrshColorVariationBox;
    QLabel* BrshColorVariationALab;
    QLabel* BrshColorVariationBLab;
    QLabel* BrshColorVariationCLab;
    TCVTrackbarEdit* BrshColorVariationAEdit;
    TCVTrackbarEdit* BrshColorVariationBEdit;
    TCVTrackbarEdit* BrshColorVariationCEdit;
    TCVTrackbarEdit* BrshJitterEdit;
    QCheckBox* BrshCloneBox;
    QComboBox* BrshCloneSettingsModeBox;
    QComboBox* BrshCloneSettingsColorModeBox;
    QComboBox* BrshImpastoDrawToBox;
    QLabel* BrshImpastoMethodLab;
    QComboBox* BrshImpastoMethodBox;
    QLabel* BrshImpastoDepthLab;
    TCVTrackbarEdit* BrshImpastoDepthEdit;
    QLabel* BrshImpastoSmoothLab;
    TCVTrackbarEdit* BrshImpastoSmoothEdit;
    TCVInvertBox* BrshImpastoInvertBox;
    TCVTrackbarEdit* BrshFlowEdit;
    TCVTrackbarEdit* BrshFlowMinEdit;
    TCVTrackbarEdit* BrshHairyBrushBristleSizeEdit;
    TCVTrackbarEdit* BrshHairyBrushBristleClumpinessEdit;
    TCVMiniResourceBtn* BrshHairyBrushBristleProfileSelector;
    TCVResourceBtn* CapturedSelector;
    QLabel* CapturedSelectorLab;
    TCVSpeedButton* BrshPluginSettingsBtn;
    QLineEdit* PresetNameEdit;
    QLabel* BrshPreviewImage;
    QLabel* PreviewImg;
    // The eight controller pickers and their invert boxes, in the order
    // size, angle, feature, jitter, impasto, flow, opacity, grain.
    std::vector<TCVMiniResourceBtn*> ControllerButtons;
    std::vector<TCVInvertBox*> ControllerInvertBoxes;

    // ---- Handlers the tests drive
    void BrshShapeAngleEditChange();
    void BrshCloneBoxClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEditRow;
    void BuildControls();
    void Lock() { ++m_LockCount; }
    void Unlock() { m_LockCount = m_LockCount > 0 ? m_LockCount - 1 : 0; }
    bool Locked() const { return m_LockCount > 0; }
    void ShowSettings();
    void UpdateRangeLabels();
    void UpdateGroups();
    void UpdateImpastoControls();
    void FillSubmethods();
    void SelectCategoryObject();
    void SelectMethodObject();
    // After a field was written: the previews (when rebuilding) and the live write-back.
    void Changed(bool rebuild);
    void RebuildPreviews();
    bool BuildTip(const TCVBrushSettings& settings, TCVBrushTip& tip) const;

    // A caption at the left of a row, at (8, y).

    QLabel* AddCaption(QWidget* page, const char* name, const char* caption, int32_t y);

    TCVTrackbarEdit* AddEdit(QWidget* page, const char* name, const char* caption, int32_t y, int32_t low,
                             int32_t high, std::function<int32_t(const TCVBrushSettings&)> get,
                             std::function<void(TCVBrushSettings&, int32_t)> set, bool rebuild);

    std::vector<TEditRow> m_Rows;
    int32_t m_SectionIndex = 0;
    int32_t m_LockCount = 0;
    TCVBrushSettings m_Settings {};
    TBrushSettingGroupCache m_GroupCache;
    TCVPaintCoreGenericCategory* m_Category = nullptr;
    TCVPaintCoreGenericMethod* m_Method = nullptr;
    int32_t m_PaperIndex = -1;
    bool m_Live = false;
    QImage m_TipBitmap;
    QImage m_StrokeBitmap;
    int32_t m_StrokeTipSize = 0;
};
