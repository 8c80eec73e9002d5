#pragma once

// The tool options bar: one strip, normally docked in the top bar, showing
// the options of the active tool. It holds one notebook page per tool (the
// page index is the tool id), the active tool's icon with a reset menu, and a
// page with the progress of event playback. The controls of most pages are
// placed left to right from fixed name lists by ArrangeOptionControls; the
// brush page is laid out at run time from the brush engine's capabilities.
//
// While the update counter is above 0 the bar itself is writing values into
// its controls; the handlers that would act on a tool, the brush library or a
// document then do nothing.
//
// Pages are units of their own (TToolOptionPage) registered with
// RegisterToolOptionPage; the bar builds every registered page at creation,
// and SyncToolPropertiesPalette asks them, in their sync order, to show the
// tools' settings.
//
// Main thread only.

#include "palettes/CVPaletteFrame.h"

#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QFontMetrics;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QStackedWidget;
class TCVClickImage;
class TCVCustomizeBevel;
class TCVDocumentWindow;
class TCVPaletteManager;
class TCVPopupBtn;
class TCVResourceBtn;
class TCVSpeedButton;
class TCVSpinEditEx;
struct TCVPresetImageList;
class TToolPropertiesPaletteFrame;

// ---- Layout of option controls

// Places one control at the running x by its class and advances x; previous
// is the control placed before it (nullptr for the first) and becomes this
// control. Texts are measured with the metrics.
//  label: left := x; x += text width + 4.
//  check box: 4 more after a panel or a check box; left := x; width := text
//    width + height + 2; x += width + 4.
//  bevel: a left line at x, any other shape ending 2 right of x; x += 8.
//  speed button: after a speed button 2 more when that one is at least 30
//    wide, else 4 back (narrow buttons of one group touch); x += width + 4.
//  spin edits, combo boxes, panels, resource pickers: left := x; x += width + 4.
void ArrangeOptionControl(QWidget* control, int32_t& x, QWidget*& previous, const QFontMetrics& canvas);
// Finds each named control under the frame (names not found are skipped) and
// places them in list order from startX; texts are measured with the font of
// the named label ("NoneLabel" when the name is empty, the frame's font when
// there is no such label).
void ArrangeOptionControls(QWidget* frame, int32_t startX, std::span<const char* const> names,
                           const QString& measuringLabel = QString());
void ArrangeOptionControlsAtStart(QWidget* frame, std::span<const char* const> names,
                                  const QString& measuringLabel = QString());

// The seventeen name lists of the pages laid out at creation, each from x = 0.
struct TToolOptionNameList
{
    const char* Page;
    std::span<const char* const> Names;
};
extern const std::array<TToolOptionNameList, 17> ToolOptionNameLists;

// ---- Pages

// Notebook pages: the page index is the tool id.
inline constexpr int32_t ToolOptionPageCount = 20;
inline constexpr int32_t NoneToolPage = 0;
inline constexpr int32_t BrushToolPage = 1;
inline constexpr int32_t PlaybackToolPage = 18;
// The image shown while events play back.
inline constexpr int32_t PlaybackToolImage = 9927;

// One page of the bar. Build makes the page's controls (children of the
// notebook page, each named as the name lists and the handlers know it);
// Init sets them up once all pages exist; Sync copies the tool's settings
// into them (the bar's counter is raised meanwhile).
class TToolOptionPage
{
public:
    virtual ~TToolOptionPage() = default;
    virtual void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) = 0;
    virtual void Init(TToolPropertiesPaletteFrame&) {}
    // After the bar laid out its fixed controls: the page places what follows them.
    virtual void Arranged(TToolPropertiesPaletteFrame&) {}
    virtual void Sync(TToolPropertiesPaletteFrame&) {}
};

// The place of a page in SyncToolPropertiesPalette's order (pages with no
// settings to copy use osrNone).
enum TToolOptionSyncRank : int32_t {
    osrNone = 0,
    osrMove,
    osrShapeSelection,
    osrZoom,
    osrDropper,
    osrGradient,
    osrShape,
    osrText,
    osrLasso,
    osrBucketFill,
    osrMagicWand,
    osrCrop,
    osrEraser,
    osrStamp,
};

using TToolOptionPageFactory = std::function<std::unique_ptr<TToolOptionPage>()>;
// The factory of a page unit made from the arguments.
template<class T, class... Args>
TToolOptionPageFactory PageOf(Args... args)
{
    return [args...] { return std::unique_ptr<TToolOptionPage>(std::make_unique<T>(args...)); };
}
// Adds a page unit for the notebook page; a second registration for the same
// page replaces the first. Bars created afterwards build it.
void RegisterToolOptionPage(int32_t page, TToolOptionSyncRank rank, TToolOptionPageFactory factory);
// The pages of the tools that have option pages in this program (idempotent).
void RegisterStandardToolOptionPages();

// ---- What the bar needs of the program above it

// Each entry stays empty until the shell sets it; an empty entry does nothing
// or answers the value noted.
struct TToolPropertiesHooks
{
    std::function<bool()> PlayingEvents;             // false
    std::function<bool()> ApplicationClosing;        // false
    std::function<bool()> ReadyForUserAction;        // true
    // The main window's command bracket.
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    // The number of open document windows (0).
    std::function<int32_t()> DocumentWindowCount;
    // The active window shows the perspective grid (false); the current grid
    // values are pushed into the active window's grid overlay (and its view
    // repainted when it shows the grid).
    std::function<bool()> ActiveWindowShowsPerspectiveGrid;
    std::function<void()> ApplyPerspectiveGridToActiveWindow;
    // The main window's preview image lists ("BrushTypePreviewList",
    // "BrushVariantPreviewList"): nullptr.
    std::function<const TCVPresetImageList*(const QString& name)> ImageList;
    // The brush editor shown inside the brush page's pop-up: creates it in
    // the panel and answers it, and applies and frees it when the pop-up
    // closes. Empty until the brush variant editor exists: the pop-up then
    // stays empty.
    std::function<QWidget*(QWidget* panel)> CreateBrushEditorFrame;
    std::function<void(QWidget* editor)> FreeBrushEditorFrame;
    // The brush palette's command that makes the current variant a command
    // (double click on the category picker). Empty until the brush palette
    // offers it: the double click then does nothing.
    std::function<void()> VariantAsCommand;
};
extern TToolPropertiesHooks ToolPropertiesHooks;

// A colour panel that reports clicks (the dropper's and the perspective
// grid's colour displays).
class TToolOptionColorPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TToolOptionColorPanel(QWidget* parent = nullptr);
    QColor Color() const { return m_Color; }
    void SetColor(const QColor& colour);
    std::function<void(QObject* sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_Color = Qt::black;
};

// Runs the handler whenever the watched object gets an event of the type;
// the event goes on as usual.
class TOptionEventHook : public QObject
{
public:
    TOptionEventHook(QObject* parent, QEvent::Type type, std::function<void()> handler)
        : QObject(parent), m_Type(type), m_Handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type m_Type;
    std::function<void()> m_Handler;
};

class TToolPropertiesPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TToolPropertiesPaletteFrame(QWidget* parent = nullptr);
    ~TToolPropertiesPaletteFrame() override;

    // ---- Components
    TCVClickImage* ToolImage;
    TCVCustomizeBevel* ToolImageBevel;
    QStackedWidget* ToolSettingsNotebook;
    QMenu* ResetToolSettingsPopupMenu;
    QAction* MenuResetTool;
    QAction* MenuResetAllTools;
    QLabel* NoneLabel;
    TCVCustomizeBevel* NoneBevel;
    QProgressBar* EventPlaybackProgress;
    QLabel* EventPlaybackLabel1;
    TCVCustomizeBevel* EventPlaybackBevel1;
    // The brush page.
    TCVResourceBtn* BrushChildTypeSelector;
    TCVResourceBtn* BrushChildVariantSelector;
    TCVCustomizeBevel* BrushSelectorBevel;
    QLabel* BrushModeLab;
    TCVSpeedButton* BrushModeFreehandBtn;
    TCVSpeedButton* BrushModeLineBtn;
    TCVCustomizeBevel* BrushModeBevel;
    TCVPopupBtn* BrushEditorPopupBtn;
    TCVCustomizeBevel* BrushEditorBevel;

    // A control of any page by its name; nullptr when there is none of that
    // name and class.
    template<class T = QWidget>
    T* Control(const QString& name) const
    {
        return findChild<T*>(name);
    }
    TCVSpinEditEx* Edit(const QString& name) const;
    // The notebook page of the index (nullptr outside 0..19).
    QWidget* Page(int32_t index) const;

    // ---- Update counter
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { m_UpdateCount = m_UpdateCount > 0 ? m_UpdateCount - 1 : 0; }
    int32_t UpdateCount() const { return m_UpdateCount; }
    bool Updating() const { return m_UpdateCount > 0; }
    // Confirm-on-Enter: with it on only the Enter handlers apply the values of
    // the costly edits, with it off only the change handlers.
    bool ConfirmEdits() const { return m_ConfirmEdits; }
    void SetConfirmEdits(bool value) { m_ConfirmEdits = value; }

    // ---- Operations of the bar
    // Page 0 for an index outside 0..page count - 1.
    void ShowToolPage(int32_t index);
    int32_t ToolPageIndex() const;
    void SetToolImage(const QImage& bitmap);
    const QImage& ToolImageBitmap() const { return m_ToolBitmap; }
    void LayoutBrushOptions();
    void UpdateBrushOptionStates();
    void UpdateBrushValues();
    // false while events play back or the application closes.
    void DefaultAllowEditHandler(QObject* sender, bool& allow);
    // Every registered page copies its tool's settings, in sync order.
    void SyncToolPages();
    // Event playback: the playback page at progress 0 (answers the page shown
    // before), its progress, and the return to a page.
    int32_t ShowPlaybackPage();
    void SetPlaybackProgress(int32_t percent);
    void RestoreToolPage(int32_t page);
    // Shows a value in an edit of the bar without asking its edit permission
    // (clamped to its range while the range is not empty); nothing when it
    // already shows the value.
    static void ShowEditValue(TCVSpinEditEx* edit, int32_t value);

    // ---- Brush page state
    uint32_t BrushLayoutMask() const { return m_BrushLayoutMask; }
    uint32_t BrushStateMask() const { return m_BrushStateMask; }

    // ---- Reset menu
    void ToolImageClick();
    void ResetToolSettingsPopupMenuPopup();
    void MenuResetToolClick();
    void MenuResetAllToolsClick();

    // ---- Brush page handlers
    void BrushSizeEditChange();
    void BrushSizeEditEnterPressed();
    void BrushValueEditChange(const QString& name);
    void BrushModeFreehandBtnClick();
    void BrushModeLineBtnClick();
    void BrushChildTypeSelectorHidePanel();
    void BrushChildVariantSelectorHidePanel();
    void BrushChildTypeSelectorDblClick();
    void BrushEditorPopupBtnCreatePanel(QWidget* panel);
    void BrushEditorPopupBtnDestroyPanel();

    // ---- Operations of the tool pages (ToolOptionPages.cpp)
    void ShowDropperColor(uint32_t colour, bool visible);
    void DropperModeBoxChange();
    void SetEraserSize(int32_t size);
    void SetStampSize(int32_t size);
    void ShowCropButtons(bool visible);
    void CropRatioBoxClick();
    void CropApplyBtnClick();
    void CropCancelBtnClick();
    void UpdateRotateCanvasAngle(int32_t degrees);
    void InitPerspectiveGridPage();
    void UpdatePerspectiveGridValues();
    void PerspectiveGridChanged();
    void PersGridAddPresetBtnClick();
    void PersGridDelPresetBtnClick();
    void FillPerspectiveGridPresets();

    // ---- Operations of the gradient page (FillToolOptionPages.cpp)
    void InitGradientPage();
    void GradientChildSelectorCustomDrawPreview(QImage& bitmap);
    void GradientChildSelectorHidePanel();
    // The active gradient's kind (linear 0, bilinear 1, radial 2, square 3,
    // conical 5, spiral 7); unless updating.
    void SetGradientType(uint8_t type);
    // Presses the kind button of a gradient picker's glyph (0 to 5).
    void SetGradientKindButton(int32_t glyph);

private:
    void BuildComponents();
    void BuildBrushPage(QWidget* page);
    void InitBrushPage();
    void CVPaletteFrameCreate();
    void CVPaletteFrameDestroy();
    // The capability masks of the brush engine's current category and the
    // effective one (the method's when the category delegates to it).
    void BrushMasks(uint32_t& category, uint32_t& effective) const;
    // The brush page's label ("Lab"), edit ("Edit") or bevel ("Bevel") of a group.
    QWidget* BrushGroupControl(const char* name, const char* part) const;
    void BrushSizeChanged();

    struct TPageSlot
    {
        int32_t Page;
        TToolOptionSyncRank Rank;
        std::unique_ptr<TToolOptionPage> Unit;
    };
    std::vector<TPageSlot> m_Pages;
    int32_t m_UpdateCount = 0;
    bool m_ConfirmEdits = true;
    uint32_t m_BrushLayoutCategory = 0;
    uint32_t m_BrushLayoutMask = 0;
    uint32_t m_BrushStateCategory = 0;
    uint32_t m_BrushStateMask = 0;
    QWidget* m_BrushEditorFrame = nullptr;
    QImage m_ToolBitmap;
};

// The one bar while it exists; every caller checks it for nil.
extern TToolPropertiesPaletteFrame* ToolPropertiesPaletteFrame;

// Runs a handler of the bar; an exception goes to the command error dialog
// and the bar stays usable.
void RunBarHandler(const std::function<void()>& body);

// Copies the settings of all tools into the bar; nothing without the bar.
void SyncToolPropertiesPalette();

// Creates the bar and hands it to the manager; forgets it again.
void CreateToolPropertiesPaletteFrame(TCVPaletteManager& manager);
void ClearToolPropertiesPaletteFrame();
