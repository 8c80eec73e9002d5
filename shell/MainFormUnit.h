#pragma once

// The program's main window: the MDI frame that holds the document windows,
// the main menu and the tools' context menus, the engine's memory manager,
// the command bracket every user command runs inside, the interface lock,
// the application-wide handlers (activation, keys, unhandled exceptions),
// full-screen mode, the start-up steps and the closing sequence.

#include <QList>
#include <QMainWindow>
#include <QRect>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QEvent;
class QKeyEvent;
class QMdiArea;
class QMenu;
class TCVMainMenu;
class TCVMenuItem;
class TFGEMemoryManager;
class TPaintForm;
class TCVToolHost;

struct TFullScreenState
{
    bool On = false;
    QRect SavedBounds;
    bool ChildMaximizedByFullScreen = false;
};

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TCVMainMenu* MainMenu() const { return m_MainMenu; }
    QMdiArea* MdiArea() const { return m_MdiArea; }
    TFGEMemoryManager* FGEMemoryManager() const { return m_MemoryManager.get(); }
    // A menu item or separator by its component name; nullptr when none.
    QAction* FindMenuItem(const QString& name) const;
    // A context menu by its component name; nullptr when none.
    QMenu* FindPopupMenu(const QString& name) const;

    // The command bracket.
    void BeginCommand();
    void EndCommand(bool processMessages);
    int32_t CommandNesting() const { return m_CommandNesting; }
    // Runs the body inside the bracket; an exception is reported with the
    // command-error message and the bracket is closed in any case.
    void RunCommand(const std::function<void()>& body);

    bool InterfaceEnabled() const { return m_InterfaceEnabled; }
    void DisableInterface();
    void EnableInterface();

    // The document windows in the frame's child order.
    QList<TPaintForm*> DocumentWindows() const;
    // Asks every document window to close, in child order; a refusal stops.
    void CloseAllDocuments(bool reportErrors);

    // Application-wide handlers.
    // Key messages for the active document window; false: the event goes on.
    bool ApplicationEventsMessage(QEvent* event);
    void ApplicationEventsException(const QString& message);
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();
    void ToolChanged();
    void ActiveDocumentChanged();
    void TntFormDblClick();

    // Full-screen mode.
    const TFullScreenState& FullScreen() const { return m_FullScreen; }
    void ToggleFullScreen();
    void RegisterFullScreenCommand();
    void ToggleFullScreenCommand();

    // The start-up steps that are methods of the main window.
    void PrepareProfile();
    void CheckSystem();
    void InitPresetsAndHandlers();
    void InitMemoryManager();
    void InitPlugins();
    // library: 0 papers, 1 image stamps, 2 captured tips, 3 gradients, 4 custom shapes
    void LoadPresetLibrary(int32_t library);
    void CreatePaintCore();
    void LoadBrushes();
    void CreateTools();
    void LoadShortcuts();
    void InitEvents();
    void SortMenus();
    void CreatePalettes();
    void FinishStartup();

    // The close handler's sequence (run when the window closes).
    void FormClose();
    // The close query: false unless ready; otherwise closes every document.
    bool TntFormCloseQuery();

    bool HasOpenLock() const { return m_OpenLock != nullptr; }

    // Opens a file that comes from outside (command line, second start,
    // dropped): only while running and ready; the extension decides whether
    // it is ignored, played as events or opened as a document.
    void OpenFile(const QString& fileName);

    // File commands.
    void MenuOpenClick();
    // Save and Save As act on the given document window (the one whose save
    // question runs them), by default the active one.
    void MenuSaveClick(TPaintForm* window = nullptr);
    // The Window menu's "arrange icons".
    void ArrangeMinimizedWindows();
    void MenuSaveAsClick(TPaintForm* window = nullptr);
    void MenuIterativeSaveClick();
    // The save dialog's 1-based filter index of the document's extension.
    int32_t FilterIndexForDocument(TPaintForm* window) const;
    // Rebuilds the recent-files submenu (nothing while the list is empty).
    void MenuRecentFilesClick();
    void MenuRecentFilesItemClick(int32_t index);
    void MenuClearFileHistoryClick();
    // Edit and view commands.
    void MenuPurgeHistoryClick();
    void MenuShowHideGridClick();
    void MenuShowHideGuidesClick();
    void MenuShowHidePerspectiveGridClick();
    void MenuLockGuidesClick();
    void MenuClearGuidesClick();
    // The add-guide dialog asks for the position and kind.
    void MenuNewGuideClick();
    void MenuHelpContentClick();
    void MenuHelpIndexClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildMenus();
    void BuildPopupMenus();
    void ConnectMenuCommands();
    void SubWindowActivated();

    TCVMainMenu* m_MainMenu = nullptr;
    QMdiArea* m_MdiArea = nullptr;
    std::unique_ptr<TFGEMemoryManager> m_MemoryManager;
    bool m_InterfaceEnabled = true;
    int32_t m_CommandNesting = 0;
    TFullScreenState m_FullScreen;
    std::unique_ptr<std::recursive_mutex> m_OpenLock;
    TPaintForm* m_ActiveDocument = nullptr;
    bool m_Closed = false;
    std::unique_ptr<TCVToolHost> m_ToolHost;
};

// The one main window; nullptr before it is created and after it is gone.
extern TMainForm* MainForm;

// True during event playback; otherwise exactly when the interface is
// enabled and no command bracket is open. False without a main window.
bool IsReadyForUserAction();
// The next name of an iterative save: "_001" appended, or the three digits
// after the fourth-last "_" counted up (picture_999 -> picture_1000).
QString NextIterativeFileName(const QString& path);
// True when the file does not exist or the user agrees to replace it.
bool ConfirmOverwrite(const QString& path);
TCVMainMenu* GetMainMenu();
TFGEMemoryManager* GetMemoryManager();

// What the main window reports when a start-up step fails (error number);
// by default the numbered unknown-error message, which ends the process.
extern std::function<void(int32_t number)> StartupFailureHandler;
// Runs the step's work and, when it raises, reports the number.
void RunGuardedStep(int32_t errorNumber, const std::function<void()>& work);
