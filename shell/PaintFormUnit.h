#pragma once

// The document window: the MDI child that shows one open document. It owns
// the engine document, the view, the document's history, recorded events,
// saved selections and print settings, its file name, change flags and
// paper colour, routes pointer and key input to the active tool through the
// tool manager, keeps temporary tools, and asks whether to save when it
// closes. Every other part of the program reaches it through the free
// functions below, which all accept a missing window; the lower subsystems
// reach it through the interfaces it implements (the tools' document window,
// the history's window access and the operations' document context).

#include "files/CVPrintSettings.h"
#include "foundation/ColorConversionLib.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"
#include "shell/ShellSeams.h"
#include "tools/GenericTool.h"
#include "tools/ToolHost.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QProgressBar;
class QStatusBar;
class QToolButton;
class TFGEDocument;
class TFGERotableImageViewer;
class TMainForm;
class TCVDDocumentAccess;
class TCVDDocument;

// The paper colour is the history's record (blue, green, red); these convert
// it to and from the class-library packing 0xBBGGRR and to the colour a
// background layer is filled with (0x00RRGGBB).
inline constexpr TCVPaperColor WhitePaperColor {};
TCVPaperColor PaperColorFromColor(TColor colour);
TColor PaperColorToColor(TCVPaperColor colour);
TFGEColor PaperColorToLayerColor(TCVPaperColor colour);

// Change flag bits; any non-zero value means "modified".
enum : uint8_t { dcModified = 1 };

class TPaintForm : public QWidget, public TCVDocumentWindow, public TCVDocumentWindowAccess
{
    Q_OBJECT

public:
    explicit TPaintForm(QWidget* parent = nullptr);
    ~TPaintForm() override;

    TFGERotableImageViewer* FGE() const { return m_Viewer; }
    QMdiSubWindow* SubWindow() const;

    // The tools' document window.
    TFGERotableImageViewer* Viewer() override { return m_Closing ? nullptr : m_Viewer; }
    TFGEDocument* Document() override { return m_Document.get(); }
    TFGEDocument* Document() const { return m_Document.get(); }
    bool Closing() const override { return m_Closing; }
    void ViewerMouseDown(const TCVToolInput& input) override;
    void ViewerMouseMove(const TCVToolInput& input) override;
    void ViewerMouseUp(const TCVToolInput& input) override;
    void RefreshStatus() override;

    // The history's window access.
    TCVDocumentViewAccess* DocumentViewer() override;
    TCVUndoRedoManager* UndoManager() override { return m_UndoManager.get(); }
    TCVSelectionHolder* SelectionHolder() override { return m_SelectionHolder.get(); }
    // The guides live in the view's grid overlay (the routines below).
    int32_t GetGuideCount() override;
    uint8_t GetGuideKind(int32_t index) override;
    int32_t GetGuidePosition(int32_t index) override;
    void SetGuideKind(int32_t index, uint8_t kind) override;
    void SetGuidePosition(int32_t index, int32_t position) override;
    void AddGuide(int32_t position, uint8_t kind) override;
    void ClearGuides() override;
    void DeleteLastGuide() override;
    bool GuidesVisible();
    void SetGuidesVisible(bool visible);
    uint8_t ChangeFlags() override { return m_ChangeFlags; }
    // New bits tell the history that the document changed (see
    // TCVUndoRedoManager::NoteModified).
    void SetChangeFlags(uint8_t flags) override;
    TCVPaperColor PaperColor() override { return m_PaperColor; }
    void SetPaperColor(const TCVPaperColor& colour) override { m_PaperColor = colour; }
    int32_t DocumentId() override { return m_DocumentId; }
    void SetDocumentId(int32_t id) override { m_DocumentId = id; }
    int32_t LayerNameCounter() override { return m_Context.LayerCounter; }
    void SetLayerNameCounter(int32_t value) override { m_Context.LayerCounter = value; }
    int32_t GroupNameCounter() override { return m_Context.GroupCounter; }
    void SetGroupNameCounter(int32_t value) override { m_Context.GroupCounter = value; }

    // The operations' document context: the document, the view's
    // projection, relief lighting and selection, the name counters, the
    // view's update bracket and the saved selections. The view makes a new
    // projection when the document changes size, so the context is brought
    // up to date each time it is handed out.
    TCVDocumentContext* Context();

    // Takes over a document built aside (a file read into it): its layers,
    // relief lighting, name counters, guides, saved selections and print
    // settings replace the window's empty document.
    void AdoptDocument(TCVDDocument& source);

    // The close handler has run.
    bool Closed() const { return m_Closed; }
    const QString& FileName() const { return m_FileName; }
    // Stores the name; the caption shows it without folder, with the zoom.
    void SetFileName(const QString& name);
    void UpdateCaption();
    uint8_t InfoMode() const { return m_InfoMode; }
    void SetInfoMode(uint8_t mode) { m_InfoMode = mode; }
    int32_t ZoomEditUpdateCount = 0;

    // The status bar: panel 0 the zoom edit, panel 1 the info text with the
    // button of its pop-up menu, panel 2 the pointer position.
    QStatusBar* StatusBar() const { return m_StatusBar; }
    QLineEdit* ZoomEdit() const { return m_ZoomEdit; }
    QLabel* InfoPanel() const { return m_InfoPanel; }
    QLabel* PositionPanel() const { return m_PositionPanel; }
    QToolButton* StatusBarInfoPopupBtn() const { return m_InfoButton; }
    // The progress bar laid over the status bar while a long operation runs.
    QProgressBar* ProgressBar() const { return m_ProgressBar; }
    void BeginZoomEditUpdate() { ++ZoomEditUpdateCount; }
    void EndZoomEditUpdate() { --ZoomEditUpdateCount; }
    // The zoom edit's key filter: answers the key to pass on (0 swallows it).
    QChar ZoomEditKeyPress(QChar key);
    void StatusBarInfoPopupBtnMouseDown();
    // The checkerboard of the view from the options.
    void ApplyViewOptions();

    // What the document files read and write of the window.
    TCVDDocumentAccess* FileAccess() const;

    TCVEventHolder* EventHolder() const { return m_EventHolder; }
    TCVPrintSettings* PrintSettings() const { return m_PrintSettings.get(); }

    bool TemporaryToolActive() const { return TemporaryTool.InUse; }

    // Clears the change flags first when discarding, then closes the window.
    void CloseDocument(bool discard);
    bool TntFormCloseQuery();
    bool AskSaveChanges();
    void TntFormClose();
    void TntFormActivate();
    void TntFormDeactivate();
    bool TntFormCanResize() const;
    // The smallest size of the window.
    QSize TntFormConstrainedResize() const;
    void TntFormResize();
    // Whether a minimize, maximize, restore, next, previous or arrange
    // request of the window system may act now.
    bool SysCommandAllowed() const;

    void FGEMouseEnter();
    void FGEMouseLeave();
    // down: turned towards the user. False when the wheel is left alone.
    bool FGEMouseWheel(bool down);
    bool IsPointerOverView() const;
    void FocusView();
    void ShowPointerPosition(int32_t x, int32_t y);

    // Gives a tool lent out by a temporary key or the middle button back.
    void RestoreTemporaryTool();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    class TViewAccess;
    class TFileAccess;
    void FormCreate();
    void FreeMembers();

    TFGERotableImageViewer* m_Viewer = nullptr;
    std::unique_ptr<TFGEDocument> m_Document;
    std::unique_ptr<TViewAccess> m_ViewAccess;
    std::unique_ptr<TFileAccess> m_FileAccess;
    TCVDocumentContext m_Context;
    bool m_Closing = false;
    bool m_Closed = false;
    bool m_AltKeyDown = false;
    uint8_t m_ChangeFlags = 0;
    QString m_FileName;
    TCVPaperColor m_PaperColor;
    int32_t m_DocumentId = 0;
    uint8_t m_InfoMode = 2;
    std::unique_ptr<TCVUndoRedoManager> m_UndoManager;
    std::unique_ptr<TCVSelectionHolder> m_SelectionHolder;
    TCVEventHolder* m_EventHolder = nullptr;
    // Every document window keeps its own print settings.
    std::unique_ptr<TCVPrintSettings> m_PrintSettings;
    QStatusBar* m_StatusBar = nullptr;
    QLineEdit* m_ZoomEdit = nullptr;
    QLabel* m_InfoPanel = nullptr;
    QLabel* m_PositionPanel = nullptr;
    QToolButton* m_InfoButton = nullptr;
    QProgressBar* m_ProgressBar = nullptr;
};

// Creates a document window in the main window's frame; nullptr when any
// step fails (the caller reports). Background kind 2 adds a background layer in the paper colour, 3 a transparent layer.
TPaintForm* CreateDocumentWindow(TMainForm* owner, const QString& fileName, int32_t width, bool noLayer,
                                 const QString& historyCaption, TCVPaperColor paperColor, int32_t backgroundKind,
                                 int32_t resolution, int32_t height);
// Unless the main window is in full-screen mode, every maximized document
// window returns to the normal state.
void RestoreMaximizedDocuments(TMainForm* mainWindow);

TPaintForm* GetActiveDocumentForm();
TPaintForm* FindDocumentFormById(int32_t id);
int32_t GetDocumentCount();
int32_t GetNextDocumentId();
TFGERotableImageViewer* GetDocumentViewer(TPaintForm* w);
TCVUndoRedoManager* GetDocumentUndoManager(TPaintForm* w);
TCVEventHolder* GetDocumentEventHolder(TPaintForm* w);
TCVSelectionHolder* GetDocumentSelectionHolder(TPaintForm* w);
int32_t GetDocumentId(TPaintForm* w);
QString GetDocumentFileName(TPaintForm* w);
void SetDocumentFileName(TPaintForm* w, const QString& name);
TCVPaperColor GetDocumentPaperColor(TPaintForm* w);
void SetDocumentPaperColor(TPaintForm* w, const TCVPaperColor& colour);
TCVPrintSettings* GetDocumentPrintSettings(TPaintForm* w);
void MarkDocumentModified(TPaintForm* w, uint8_t bits);
void ClearDocumentModified(TPaintForm* w);
uint8_t IsDocumentModified(TPaintForm* w);
void SetDocumentCursor(TPaintForm* w, const QCursor& cursor);
void FocusDocumentView(TPaintForm* w);
void SetDocumentViewRotation(TPaintForm* w, int32_t degrees);
int32_t GetDocumentViewRotation(TPaintForm* w);
void SetDocumentWindowsEnabled(bool enabled);
void RestoreActiveTemporaryTool();
void CountOpenedFile();
QString MakeUntitledName();
// The two process-wide counters (documents created, files opened), for tests.
void ResetDocumentCounters();

// Keys for the active document window, passed on to the tool manager. The
// key is the platform's virtual-key number, the shift state the modifier
// keys (1 Shift, 2 Alt, 4 Ctrl). Without forward only the temporary-tool
// search runs.
void DocumentKeyDown(TPaintForm* window, uint16_t key, bool forward, TCVShiftSet shift);
void DocumentKeyUp(TPaintForm* window, uint16_t key, TCVShiftSet shift);
void DocumentKeyPress(TPaintForm* window, QChar key);
void RestoreTemporaryTool(TPaintForm* window);

// ---- The view, the zoom and the status bar

// Tells the palettes what changed (flag bits, in the order 1, 2, 4, 32, 8,
// 16: layers, history, info text, impasto settings, selections, navigator;
// rebuild bits the same), then the plug-ins (command 15).
void UpdatePalettesForDocument(TPaintForm* window, uint8_t flags, uint8_t rebuild);
// Mode 0 repaints the view, 1 renders the whole image again.
void RefreshDocumentView(TPaintForm* window, int32_t mode);
void RefreshDocumentRect(TPaintForm* window, const TFGERect& imageRect, int32_t mode);
// Scale clamped to 1/16 .. 16; the caption follows.
void SetDocumentZoom(TPaintForm* window, bool resizeWindow, float scale);
void UpdateZoomEdit(TPaintForm* window, bool enabled);
// The status bar's info panel in the window's info mode (0 file sizes,
// 1 document size, 2 active tool).
void UpdateDocumentInfoText(TPaintForm* window);
void RefreshDocumentInfoText(TPaintForm* window);
// Flat: width x height x 3; layered: the bitmaps and masks of every
// non-group layer. 64-bit: several large layers pass 4 GiB.
uint64_t GetDocumentByteSize(TPaintForm* window, bool flat);
// "n bytes" below 1 KiB, "n KB" below 1 MiB, then "0.## MB".
QString FormatDocumentByteSize(uint64_t bytes);
// The status bar's progress bar: mode 0 shows it over the status bar (the
// zoom edit and the info button hidden) at the value's low byte, 1 hides it
// and shows them again, 2 sets the position of the shown bar.
void ShowDocumentProgress(TPaintForm* window, int32_t mode, int32_t value);
// A number with up to two decimals in the locale's notation ("0.##").
QString FormatFloat2(double value);
// The part of the main window's client area that the palette docks leave
// free: (0, 0, width, height) with the docks' offsets applied.
TFGERect GetFreeClientArea(TMainForm* mainWindow);
// Puts a new document window at its place in the main window's cascade of
// windows, inside the free area.
void PlaceNewDocumentWindow(TMainForm* owner, QMdiSubWindow* sub);
// Sizes a window in the normal state to show the image of that size at the
// scale, within the free client area; with shrink an image that does not fit
// is zoomed out until it does.
void SizeDocumentWindow(TPaintForm* window, int32_t height, int32_t width, bool shrink, float scale);
// The same with the document's size and the view's scale.
void FitDocumentWindowToImage(TPaintForm* window, bool shrink);
// The relief lighting of the source window goes to the target's view (the
// two light values and coefficients 3, 1 and 2); the brush palette follows
// when the target is active.
void CopyImpastoSettings(TPaintForm* source, TPaintForm* target);
// The brush palette shows the window's relief lighting.
void ShowImpastoSettings(TPaintForm* window);

// ---- The grid, the guides and the perspective grid
//
// Each routine works on the window's grid overlay (the first of its view's
// overlays); without a view it does nothing and a getter answers 0, false or
// the value named. Where a routine may create the overlay it is seeded from
// the options GridSize, GridColor and GuidesColor and from the current
// perspective-grid values (ShellSeams.Presets.PerspectiveGridValues). The
// routines marked "bracketed" change the overlay inside the view's update
// bracket; none repaints.

void SetGridVisible(TPaintForm* window, bool show);
bool IsGridVisible(TPaintForm* window);
void SetGuidesVisible(TPaintForm* window, bool show);
bool AreGuidesVisible(TPaintForm* window);
// Showing sets the perspective flag with the vertical and the horizontal
// lines as asked; hiding clears all three.
void SetPerspectiveGridVisible(TPaintForm* window, bool show, bool vertical, bool horizontal);
bool IsPerspectiveGridVisible(TPaintForm* window);
// Deletes every guide and hides the guides.
void ClearGuides(TPaintForm* window);
void SetGuidesLocked(TPaintForm* window, bool locked);
bool AreGuidesLocked(TPaintForm* window);
// Shows the guides and appends one.
void AddGuide(TPaintForm* window, int32_t position, uint8_t kind);
int32_t GetGuideCount(TPaintForm* window);
// 0 outside 0..count - 1; the setters change nothing there.
int32_t GetGuidePosition(TPaintForm* window, int32_t index);
uint8_t GetGuideKind(TPaintForm* window, int32_t index);
void SetGuidePosition(TPaintForm* window, int32_t index, int32_t position);
void SetGuideKind(TPaintForm* window, int32_t index, uint8_t kind);
void DeleteLastGuide(TPaintForm* window);
// Bracketed: the grid size and the grid and guide colours from the options again.
void ApplyGridColors(TPaintForm* window);
// The first guide within the tolerance of an image point; -1 when none.
int32_t FindGuideAt(TPaintForm* window, int32_t x, int32_t y, int32_t tolerance);
void SetPerspectiveGridEditing(TPaintForm* window, bool on);
// (0, 0) without an overlay; the setters are bracketed.
QPoint GetVanishingPoint1(TPaintForm* window);
QPoint GetVanishingPoint2(TPaintForm* window);
void SetVanishingPoint1(TPaintForm* window, const QPoint& point);
void SetVanishingPoint2(TPaintForm* window, const QPoint& point);
int32_t GetPerspectiveGridDensity(TPaintForm* window);
// Bracketed; values below 10 become 10.
void SetPerspectiveGridDensity(TPaintForm* window, int32_t value);
// Colours packed blue low; black without an overlay. The setters are bracketed.
void SetPerspectiveGridHorizontalColor(TPaintForm* window, uint32_t colour);
void SetPerspectiveGridVerticalColor(TPaintForm* window, uint32_t colour);
uint32_t GetPerspectiveGridHorizontalColor(TPaintForm* window);
uint32_t GetPerspectiveGridVerticalColor(TPaintForm* window);
// Bracketed.
void SetPerspectiveGridLineKinds(TPaintForm* window, bool vertical, bool horizontal);
void GetPerspectiveGridLineKinds(TPaintForm* window, bool& vertical, bool& horizontal);
// While any of the perspective flags is set, the window's perspective
// settings become the current perspective-grid values.
void StorePerspectiveGridSettings(TPaintForm* window);
