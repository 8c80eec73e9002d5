#pragma once

// The document window: the MDI child that shows one open document. It owns
// the engine document, the view, the document's history, recorded events,
// saved selections and print settings, its file name, change flags and
// paper colour, routes pointer and key input to the active tool, keeps
// temporary tools, and asks whether to save when it closes. Every other part
// of the program reaches it through the free functions below, which all
// accept a missing window.

#include "foundation/ColorConversionLib.h"
#include "shell/ShellSeams.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QMdiSubWindow;
class TFGEDocument;
class TFGERotableImageViewer;
class TMainForm;

// The paper colour as the document window keeps it: the class-library
// packing 0xBBGGRR.
using TPaperColor = TColor;
inline constexpr TPaperColor WhitePaperColor = TPaperColor(0xFFFFFF);
// The paper colour as a background layer is filled with: 0x00RRGGBB.
TEngineColor PaperColorToLayerColor(TPaperColor colour);

// Change flag bits; any non-zero value means "modified".
enum : uint8_t { dcModified = 1 };

class TPaintForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPaintForm(QWidget* parent = nullptr);
    ~TPaintForm() override;

    TFGERotableImageViewer* FGE() const { return m_Viewer; }
    TFGEDocument* Document() const { return m_Document.get(); }
    QMdiSubWindow* SubWindow() const;

    bool Closing() const { return m_Closing; }
    // The close handler has run.
    bool Closed() const { return m_Closed; }
    int32_t DocumentId() const { return m_DocumentId; }
    const QString& FileName() const { return m_FileName; }
    void SetFileName(const QString& name);
    uint8_t ChangeFlags() const { return m_ChangeFlags; }
    void SetChangeFlags(uint8_t flags) { m_ChangeFlags = flags; }
    TPaperColor PaperColor() const;
    void SetPaperColor(TPaperColor colour);
    uint8_t InfoMode() const { return m_InfoMode; }
    void SetInfoMode(uint8_t mode) { m_InfoMode = mode; }
    int32_t LayerNameCounter = 0;
    int32_t GroupNameCounter = 0;
    int32_t ZoomEditUpdateCount = 0;

    TCVUndoRedoManager* UndoManager() const { return m_UndoManager; }
    TCVEventHolder* EventHolder() const { return m_EventHolder; }
    TCVSelectionHolder* SelectionHolder() const { return m_SelectionHolder; }
    TCVPrintSettings* PrintSettings() const { return m_PrintSettings; }

    int32_t SavedToolIndex() const { return m_SavedToolIndex; }
    bool TemporaryToolActive() const { return m_TemporaryToolActive; }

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

    // Pointer input from the input devices.
    void ViewerMouseDown(const TShellPointerInput& input);
    void ViewerMouseMove(const TShellPointerInput& input);
    void ViewerMouseUp(const TShellPointerInput& input);
    void FGEMouseEnter();
    void FGEMouseLeave();
    // down: turned towards the user. False when the wheel is left alone.
    bool FGEMouseWheel(bool down);
    bool IsPointerOverView() const;
    void FocusView();
    void ShowPointerPosition(int32_t x, int32_t y);

    // Temporary tools.
    void BeginTemporaryTool(int32_t index);
    void RestoreTemporaryTool();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend TPaintForm* CreateDocumentWindow(TMainForm*, const QString&, int32_t, bool, const QString&, TPaperColor,
                                            int32_t, int32_t, int32_t);
    void FormCreate();
    void FreeMembers();

    TFGERotableImageViewer* m_Viewer = nullptr;
    std::unique_ptr<TFGEDocument> m_Document;
    bool m_Closing = false;
    bool m_Closed = false;
    int32_t m_SavedToolIndex = -1;
    bool m_TemporaryToolActive = false;
    bool m_AltKeyDown = false;
    uint8_t m_ChangeFlags = 0;
    QString m_FileName;
    uint16_t m_PaperColorLow = 0xFFFF;
    uint8_t m_PaperColorHigh = 0xFF;
    int32_t m_DocumentId = 0;
    uint8_t m_InfoMode = 2;
    TCVUndoRedoManager* m_UndoManager = nullptr;
    TCVEventHolder* m_EventHolder = nullptr;
    TCVSelectionHolder* m_SelectionHolder = nullptr;
    TCVPrintSettings* m_PrintSettings = nullptr;
};

// Creates a document window in the main window's frame; nullptr when any
// step fails (the caller reports). The paper colour is 0xBBGGRR; background
// kind 2 adds a background layer in the paper colour, 3 a transparent layer.
TPaintForm* CreateDocumentWindow(TMainForm* owner, const QString& fileName, int32_t width, bool noLayer,
                                 const QString& historyCaption, TPaperColor paperColor, int32_t backgroundKind,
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
TPaperColor GetDocumentPaperColor(TPaintForm* w);
void SetDocumentPaperColor(TPaintForm* w, TPaperColor colour);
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

// Keys for the active document window. The key is the platform's
// virtual-key number, the shift state the modifier keys (1 Shift, 2 Alt,
// 4 Ctrl, 8 middle button on pointer input).
void DocumentKeyDown(TPaintForm* window, QWidget* target, uint16_t key, bool forward, uint16_t shift);
void DocumentKeyUp(TPaintForm* window, QWidget* target, uint16_t key, uint16_t shift);
void DocumentKeyPress(TPaintForm* window, QWidget* target, QChar key);
void RestoreTemporaryTool(TPaintForm* window);
