/*
 * Builds the main window and runs what hangs on it: menus, document windows, full-screen mode, the
 * start-up and shutdown steps and the file, view and help commands. Menus are made from tables and
 * found again by object name, and most work is reached through the ShellSeams hooks. Commands run
 * inside BeginCommand and EndCommand, whose nesting count, together with the interface flag,
 * decides whether new user actions and files from outside are accepted. The start-up methods are
 * separate steps; the menus stay disabled until FinishStartup. Closing first closes the documents,
 * then runs the shutdown steps once.
 */
#include "shell/MainFormUnit.h"

#include "CVControls/CVControlsLib.h"
#include "dialogs/CVFileDialogs.h"

#include "engine/AreaIteratorLib.h"
#include "files/plugins/PluginFileHandler.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Types.h"
#include "engine/viewer/FGE_GridOverlay.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/CVDDocument.h"
#include "foundation/CVExceptions.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "shell/CVMenus.h"
#include "shell/CommandLinksWiring.h"
#include "shell/DDEManager.h"
#include "shell/EventWiring.h"
#include "shell/FillImageCommand.h"
#include "shell/EditCommands.h"
#include "shell/TransformToolWiring.h"
#include "shell/HTMLHelpLib.h"
#include "shell/ImageCommands.h"
#include "shell/MenuSortingLib.h"
#include "shell/MenuStateRules.h"
#include "shell/PaintFormUnit.h"
#include "shell/PaperColorCommand.h"
#include "shell/PrintCommands.h"
#include "shell/SessionManager.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"
#include "shell/SingleInstanceLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoManager.h"
#include "presets/GenericPresetLib.h"
#include "operations/PaintFormHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "platform/VirtualKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <optional>

#include <sched.h>

// Set at the start of the constructor and cleared in the destructor. Code that can run before or
// after the window's life has to test it.
TMainForm* MainForm = nullptr;

// Called by RunGuardedStep with the number of the start-up step that threw. It is a variable so
// that the report can be replaced.
std::function<void(int32_t number)> StartupFailureHandler = [](int32_t number) { ShowUnknownError(true, number); };

namespace {

// The main menu and the tools' context menus: parent, component name,
// German caption ("-" a separator). A parent of "" is the menu bar (or, in
// the context-menu table, the context menu itself is named by a row with
// parent "*").
struct TMenuEntry
{
    // Has to name a row further up in the table, because the builders look the parent up among the
    // entries made so far.
    const char* Parent;
    // Becomes the object name, the key by which FindMenuItem and the command connections find the
    // item.
    const char* Name;
    const char* Caption;
};

// The order of the rows is the order in the menus. A row used as a parent needs an empty parent
// itself or an entry in SubMenuNames, or it gets no menu to add to. Separators have names too
// because SortMenus marks its ranges by them, so renaming or removing one changes what is sorted
// or makes SortMenus throw.
const TMenuEntry MainMenuEntries[] = {
    {"", "MenuFile", "&Datei"},
    {"MenuFile", "MenuNew", "&Neu..."},
    {"MenuFile", "MenuOpen", "Ö&ffnen..."},
    {"MenuFile", "MenuRecentFiles", "&Zuletzt geöffnet"},
    {"MenuRecentFiles", "MenuSeperator41", "-"},
    {"MenuRecentFiles", "MenuClearFileHistory", "Liste leeren"},
    {"MenuFile", "MenuSeperator1", "-"},
    {"MenuFile", "MenuOpenEvent", "Event-Datei öffnen..."},
    {"MenuFile", "MenuSeperator2", "-"},
    {"MenuFile", "MenuSave", "&Speichern"},
    {"MenuFile", "MenuSaveAs", "Speichern &unter..."},
    {"MenuFile", "MenuIterativeSave", "Iterativ speichern"},
    {"MenuFile", "MenuSaveEvent", "Event-Datei speichern..."},
    {"MenuFile", "MenuSeperator4", "-"},
    {"MenuFile", "MenuImport", "&Importieren"},
    {"MenuFile", "MenuExport", "&Exportieren"},
    {"MenuFile", "MenuSeperator35", "-"},
    {"MenuFile", "MenuSeperator11", "-"},
    {"MenuFile", "MenuPageSetup", "Seite einrichten..."},
    {"MenuFile", "MenuPrintWithPreview", "Druckvorschau..."},
    {"MenuFile", "MenuPrint", "&Drucken..."},
    {"MenuFile", "MenuSeperator5", "-"},
    {"MenuFile", "MenuClone", "Klonen"},
    {"MenuFile", "MenuCloneSource", "Klonquelle"},
    {"MenuFile", "MenuSeperator6", "-"},
    {"MenuFile", "MenuCloseChild", "S&chließen"},
    {"MenuFile", "MenuQuit", "&Beenden"},

    {"", "MenuEdit", "&Bearbeiten"},
    {"MenuEdit", "MenuUndo", "&Rückgängig"},
    {"MenuEdit", "MenuRedo", "&Wiederherstellen"},
    {"MenuEdit", "MenuSeperator7", "-"},
    {"MenuEdit", "MenuCut", "&Ausschneiden"},
    {"MenuEdit", "MenuCopy", "&Kopieren"},
    {"MenuEdit", "MenuCopyImage", "Bild kopieren"},
    {"MenuEdit", "MenuPaste", "&Einfügen"},
    {"MenuEdit", "MenuDelete", "&Löschen"},
    {"MenuEdit", "MenuSeperator9", "-"},
    {"MenuEdit", "MenuPurge", "Entleeren"},
    {"MenuPurge", "MenuPurgeClipboard", "Zwischenablage"},
    {"MenuPurge", "MenuPurgeHistory", "Protokoll"},
    {"MenuPurge", "MenuPurgeAll", "Alles"},
    {"MenuEdit", "MenuSeperator36", "-"},
    {"MenuEdit", "MenuSeperator17", "-"},
    {"MenuEdit", "MenuShortcutsEditor", "Tastaturbefehle..."},
    {"MenuEdit", "MenuPresetManager", "Vorgaben-Manager..."},
    {"MenuEdit", "MenuPreferences", "&Voreinstellungen..."},

    {"", "MenuImage", "Bi&ld"},
    {"MenuImage", "MenuAdjustments", "&Anpassungen"},
    {"MenuImage", "MenuSeperator10", "-"},
    {"MenuImage", "MenuDuplicateImage", "Bild duplizieren"},
    {"MenuImage", "MenuFillImage", "Bild füllen..."},
    {"MenuImage", "MenuSetPaperColor", "Papierfarbe setzen..."},
    {"MenuImage", "MenuSeperator12", "-"},
    {"MenuImage", "MenuCanvasSize", "Arbeitsfläche..."},
    {"MenuImage", "MenuImageSize", "Bildgröße..."},
    {"MenuImage", "MenuRotateCanvas", "Arbeitsfläche drehen"},
    {"MenuRotateCanvas", "MenuRotate180", "180°"},
    {"MenuRotateCanvas", "MenuRotate90CW", "90° im Uhrzeigersinn"},
    {"MenuRotateCanvas", "MenuRotate90CCW", "90° gegen den Uhrzeigersinn"},
    {"MenuRotateCanvas", "MenuArbitrary", "Per Eingabe..."},
    {"MenuRotateCanvas", "MenuSeperator13", "-"},
    {"MenuRotateCanvas", "MenuMirrorHorizontal", "Horizontal spiegeln"},
    {"MenuRotateCanvas", "MenuMirrorVertical", "Vertikal spiegeln"},
    {"MenuImage", "MenuCropImage", "Freistellen"},
    {"MenuImage", "MenuSeperator22", "-"},

    {"", "MenuLayer", "&Ebene"},
    {"MenuLayer", "MenuNewLayerSubMenu", "&Neu"},
    {"MenuNewLayerSubMenu", "MenuNewLayer", "Ebene..."},
    {"MenuNewLayerSubMenu", "MenuNewLayerGroup", "Gruppe..."},
    {"MenuLayer", "MenuDuplicateLayer", "Ebene duplizieren"},
    {"MenuLayer", "MenuDeleteLayer", "Ebene löschen"},
    {"MenuLayer", "MenuLayerProperties", "Ebeneneigenschaften..."},
    {"MenuLayer", "MenuSeperator14", "-"},
    {"MenuLayer", "MenuRasterize", "Rastern"},
    {"MenuLayer", "MenuClearImpasto", "Impasto löschen"},
    {"MenuLayer", "MenuSeperator15", "-"},
    {"MenuLayer", "MenuFreeTransform", "Frei transformieren"},
    {"MenuLayer", "MenuTransform", "Transformieren"},
    {"MenuTransform", "MenuTransformScale", "Skalieren"},
    {"MenuTransform", "MenuTransformRotate", "Drehen"},
    {"MenuTransform", "MenuTransformSkew", "Neigen"},
    {"MenuTransform", "MenuSeperator16", "-"},
    {"MenuTransform", "MenuTransformHorizontal", "Horizontal spiegeln"},
    {"MenuTransform", "MenuTransformVertical", "Vertikal spiegeln"},
    {"MenuLayer", "MenuSeperator18", "-"},
    {"MenuLayer", "MenuMoveLayerToBack", "In den Hintergrund"},
    {"MenuLayer", "MenuMoveLayerToFront", "In den Vordergrund"},
    {"MenuLayer", "MenuMoveLayerOneDown", "Eine Ebene nach unten"},
    {"MenuLayer", "MenuMoveLayerOneUp", "Eine Ebene nach oben"},
    {"MenuLayer", "MenuSeperator19", "-"},
    {"MenuLayer", "MenuUngroupLayers", "Gruppierung aufheben"},
    {"MenuLayer", "MenuLockLayersInGroup", "Ebenen der Gruppe sperren"},
    {"MenuLayer", "MenuSeperator20", "-"},
    {"MenuLayer", "MenuMergeDown", "Mit darunter liegender zusammenfügen"},
    {"MenuLayer", "MenuMergeVisible", "Sichtbare zusammenfügen"},
    {"MenuLayer", "MenuFlatten", "Auf eine Ebene reduzieren"},
    {"MenuLayer", "MenuSeperator8", "-"},

    {"", "MenuSelect", "&Auswahl"},
    {"MenuSelect", "MenuSelectAll", "&Alles auswählen"},
    {"MenuSelect", "MenuDeselect", "Auswahl au&fheben"},
    {"MenuSelect", "MenuInvertSelection", "Auswahl &umkehren"},
    {"MenuSelect", "MenuSeperator21", "-"},
    {"MenuSelect", "MenuFeatherSelection", "Weiche Auswahlkante..."},
    {"MenuSelect", "MenuModifySelection", "Auswahl verändern"},
    {"MenuModifySelection", "MenuExpandSelection", "Erweitern..."},
    {"MenuModifySelection", "MenuContractSelection", "Verkleinern..."},
    {"MenuSelect", "MenuGrowSelection", "Auswahl vergrößern"},
    {"MenuSelect", "MenuSeperator23", "-"},
    {"MenuSelect", "MenuLoadSelection", "Auswahl laden..."},
    {"MenuSelect", "MenuSaveSelection", "Auswahl speichern..."},
    {"MenuSelect", "MenuSeperator24", "-"},
    {"MenuSelect", "MenuSeperator25", "-"},

    {"", "MenuFilter", "&Filter"},
    {"MenuFilter", "MenuRunLastFilter", "Letzter Filter"},
    {"MenuFilter", "MenuSeperator38", "-"},
    {"MenuFilter", "MenuSeperator39", "-"},
    {"MenuFilter", "MenuSeperator40", "-"},

    {"", "MenuView", "A&nsicht"},
    {"MenuView", "MenuZoomIn", "Ein&zoomen"},
    {"MenuView", "MenuZoomOut", "Aus&zoomen"},
    {"MenuView", "MenuFitToPixels", "In Fenster einpassen"},
    {"MenuView", "MenuActualPixels", "Tatsächliche Pixel"},
    {"MenuView", "MenuPrintSize", "Ausgabegröße"},
    {"MenuView", "MenuSeperator26", "-"},
    {"MenuView", "MenuShowHideGrid", "Raster"},
    {"MenuView", "MenuShowHidePerspectiveGrid", "Perspektivisches Raster"},
    {"MenuView", "MenuShowHideGuides", "Hilfslinien"},
    {"MenuView", "MenuShowHideImpasto", "Impasto"},
    {"MenuView", "MenuSeperator27", "-"},
    {"MenuView", "MenuScreenMode", "Bildschirmmodus"},
    {"MenuScreenMode", "MenuStandardScreenMode", "Standardmodus"},
    {"MenuScreenMode", "MenuFullScreenMode", "Vollbildmodus"},
    {"MenuView", "MenuSeperator28", "-"},
    {"MenuView", "MenuLockGuides", "Hilfslinien sperren"},
    {"MenuView", "MenuClearGuides", "Hilfslinien löschen"},
    {"MenuView", "MenuNewGuide", "Neue Hilfslinie..."},
    {"MenuView", "MenuSeperator31", "-"},

    {"", "MenuWindow", "Fe&nster"},
    {"MenuWindow", "MenuWindowCascade", "Überlappend"},
    {"MenuWindow", "MenuWindowTileHorizontal", "Nebeneinander"},
    {"MenuWindow", "MenuWindowArrange", "Symbole anordnen"},
    {"MenuWindow", "MenuWindowMinimizeAll", "Alle minimieren"},
    {"MenuWindow", "MenuWindowCloseAll", "Alle schließen"},
    {"MenuWindow", "MenuSeperator29", "-"},
    {"MenuWindow", "MenuShowHideAllPalettes", "Alle Paletten ausblenden"},
    {"MenuWindow", "MenuPalettesArrangement", "Palettenanordnung"},
    {"MenuPalettesArrangement", "MenuSavePalettesArrangement", "Anordnung speichern..."},
    {"MenuPalettesArrangement", "MenuDeletePalettesArrangement", "Anordnung löschen..."},
    {"MenuPalettesArrangement", "MenuSeperator30", "-"},
    {"MenuPalettesArrangement", "MenuDefaultPalettesPosition", "&Standard"},
    {"MenuWindow", "MenuManageCustomPalettes", "Eigene Paletten verwalten..."},
    {"MenuWindow", "MenuSeperator3", "-"},

    {"", "MenuHelp", "&Hilfe"},
    {"MenuHelp", "MenuHelpContent", "&Inhalt"},
    {"MenuHelp", "MenuHelpIndex", "I&ndex"},
    {"MenuHelp", "MenuSeperator32", "-"},
    {"MenuHelp", "MenuCorvennaOnline", "Corvenna Studio im Internet"},
    {"MenuHelp", "MenuAboutPlugins", "Über Plugins"},
    {"MenuHelp", "MenuSeperator33", "-"},
    {"MenuHelp", "MenuAbout", "Ü&ber Corvenna Studio..."},
    {"MenuHelp", "MenuSeperator37", "-"},
};

// Items that hold sub-items even while they have none (plug-ins, recent
// files, clone sources and the about boxes of plug-ins fill them).
const char* const SubMenuNames[] = {
    "MenuRecentFiles", "MenuImport", "MenuExport", "MenuCloneSource", "MenuPurge", "MenuAdjustments",
    "MenuRotateCanvas", "MenuNewLayerSubMenu", "MenuTransform", "MenuModifySelection", "MenuScreenMode",
    "MenuPalettesArrangement", "MenuAboutPlugins",
};

// Each "*" row opens a context menu and has to come before the rows that name it. The digits at
// the end of names such as MenuZoomIn2 keep them apart from the menu bar's items, since a search
// by name covers both.
const TMenuEntry PopupMenuEntries[] = {
    {"*", "ZoomToolPopupMenu", ""},
    {"ZoomToolPopupMenu", "MenuFitToPixels2", "In Fenster einpassen"},
    {"ZoomToolPopupMenu", "MenuActualPixels2", "Tatsächliche Pixel"},
    {"ZoomToolPopupMenu", "MenuPrintSize2", "Ausgabegröße"},
    {"ZoomToolPopupMenu", "MenuZoomIn2", "Einzoomen"},
    {"ZoomToolPopupMenu", "MenuZoomOut2", "Auszoomen"},
    {"*", "HandToolPopupMenu", ""},
    {"HandToolPopupMenu", "MenuFitToPixels3", "In Fenster einpassen"},
    {"HandToolPopupMenu", "MenuActualPixels3", "Tatsächliche Pixel"},
    {"HandToolPopupMenu", "MenuPrintSize3", "Ausgabegröße"},
    {"*", "TransformToolPopupMenu", ""},
    {"TransformToolPopupMenu", "MenuTransformApply", "Anwenden"},
    {"TransformToolPopupMenu", "MenuTransformCancel", "Abbrechen"},
    {"*", "TextToolPopupMenu", ""},
    {"TextToolPopupMenu", "MenuApplyText", "Anwenden"},
    {"TextToolPopupMenu", "MenuCancelText", "Abbrechen"},
    {"*", "ShapeToolPopupMenu", ""},
    {"ShapeToolPopupMenu", "MenuShapeLine", "Linie"},
    {"ShapeToolPopupMenu", "MenuShapeRect", "Rechteck"},
    {"ShapeToolPopupMenu", "MenuShapeRoundRect", "Abgerundetes Rechteck"},
    {"ShapeToolPopupMenu", "MenuShapeEllipse", "Ellipse"},
    {"ShapeToolPopupMenu", "MenuShapePolygon", "Polygon"},
    {"ShapeToolPopupMenu", "MenuShapeCustom", "Eigene Form"},
    {"*", "DropperToolPopupMenu", ""},
    {"DropperToolPopupMenu", "MenuDropper1Pixel", "1 Pixel"},
    {"DropperToolPopupMenu", "MenuDropper3Pixel", "3 x 3 Pixel"},
    {"DropperToolPopupMenu", "MenuDropper5Pixel", "5 x 5 Pixel"},
    {"*", "CropToolPopupMenu", ""},
    {"CropToolPopupMenu", "MenuCropApply", "Anwenden"},
    {"CropToolPopupMenu", "MenuCropCancel", "Abbrechen"},
    {"*", "BrushToolPopupMenu", ""},
    {"BrushToolPopupMenu", "MenuBrushSave", "Variante speichern..."},
    {"BrushToolPopupMenu", "MenuBrushSet", "Variante setzen"},
    {"BrushToolPopupMenu", "MenuBrushRestore", "Variante wiederherstellen"},
    {"BrushToolPopupMenu", "MenuSeperator44", "-"},
    {"*", "SelectionToolPopupMenu", ""},
    {"SelectionToolPopupMenu", "MenuSelectAll2", "Alles auswählen"},
    {"SelectionToolPopupMenu", "MenuSelectLayerContent", "Ebeneninhalt auswählen"},
    {"SelectionToolPopupMenu", "MenuDeselect2", "Auswahl aufheben"},
    {"SelectionToolPopupMenu", "MenuInvertSelection2", "Auswahl umkehren"},
    {"*", "ChildStatusBarInfoPopupMenu", ""},
    {"ChildStatusBarInfoPopupMenu", "MenuFileSizes", "Dateigrößen"},
    {"ChildStatusBarInfoPopupMenu", "MenuDocumentSizes", "Dokumentgröße"},
    {"ChildStatusBarInfoPopupMenu", "MenuCurrentTool", "Aktuelles Werkzeug"},
};

// The workspace colour when there are no preferences, and the default handed to the preferences
// when they are read.
inline constexpr TClassColor clAppWorkSpace = TClassColor(0x8000000Cu);

// May be nullptr, when there is no preferences manager; callers test it and fall back to defaults
// of their own.
const TCVPreferences* Options()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
}

// The main window as the options store places it.
// Maximizes the main window. It takes the free area of its screen itself as
// well, so that it fills it also where no window manager carries out the
// maximized state (or before one does).
void MaximizeMainWindow(QWidget* window)
{
    // The window's centre decides which screen it belongs to. A centre outside all screens gives
    // nullptr, and then the primary screen is taken.
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        window->setGeometry(screen->availableGeometry());
    // The flag is added to the present state, so other state bits are kept.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

// Adapts the main window to the interface through which the preferences load and save window
// positions. It holds a plain pointer and is created on the stack for a single load or save, so it
// must not outlive the window.
class TPlacedMainWindow : public TCVPlacedWindow
{
public:
    explicit TPlacedMainWindow(QMainWindow* window) : m_Window(window) {}

    int32_t Top() const override { return m_Window->geometry().top(); }
    int32_t Left() const override { return m_Window->geometry().left(); }
    int32_t ClientWidth() const override { return m_Window->width(); }
    int32_t ClientHeight() const override { return m_Window->height(); }
    void SetTop(int32_t value) override { m_Window->move(m_Window->geometry().left(), value); }
    void SetLeft(int32_t value) override { m_Window->move(value, m_Window->geometry().top()); }
    void SetClientWidth(int32_t value) override { m_Window->resize(value, m_Window->height()); }
    void SetClientHeight(int32_t value) override { m_Window->resize(m_Window->width(), value); }
    bool IsMaximized() const override { return m_Window->windowState().testFlag(Qt::WindowMaximized); }
    // Takes the same path as the start-up, so a stored maximized state also fills the screen where
    // no window manager acts on it.
    void SetMaximized() override { MaximizeMainWindow(m_Window); }
    int32_t MonitorCount() const override { return int32_t(QGuiApplication::screens().size()); }
    int32_t MonitorIndex() const override
    {
        QScreen* screen = m_Window->screen();
        // An unknown screen has the index -1, which is raised to 0, the first monitor.
        return std::max<int32_t>(0, int32_t(QGuiApplication::screens().indexOf(screen)));
    }
    void MoveToMonitor(int32_t index) override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // A stored monitor may no longer be connected; an index outside the list leaves the window
        // where it is.
        if (index < 0 || index >= screens.size())
            return;
        const QRect from = m_Window->screen()->geometry();
        const QRect to = screens.at(index)->geometry();
        // The window keeps its offset from the screen's corner. At 100,50 on a screen at 0,0 it
        // goes to 2020,50 on a screen that begins at 1920,0.
        m_Window->move(m_Window->geometry().topLeft() - from.topLeft() + to.topLeft());
    }

private:
    QMainWindow* m_Window;
};

// False is the fallback, so without a session hook nothing counts as being played back.
bool PlayingEvents()
{
    return SeamCall(ShellSeams.Session.IsPlayingEvents, false);
}

// The main window as the tools' host.
class TMainFormToolHost : public TCVToolHost
{
public:
    explicit TMainFormToolHost(TMainForm* form) : m_Form(form) {}

    TCVDocumentWindow* ActiveDocumentForm() override { return GetActiveDocumentForm(); }
    // The scope operator picks the free function; without it the method would call itself without
    // end.
    bool IsReadyForUserAction() override { return ::IsReadyForUserAction(); }
    bool PlaybackActive() override { return PlayingEvents(); }
    // The busy flags are the session's.
    bool ToolBusy() override { return SessionManager != nullptr && SessionManager->ToolOperationBusy(); }
    // Without a session manager the value is dropped, and the getter reports not busy.
    void SetToolBusy(bool value) override
    {
        if (SessionManager != nullptr)
            SessionManager->SetToolOperationBusy(value);
    }
    bool ToolDragging() override { return SessionManager != nullptr && SessionManager->PointerDragBusy(); }
    void SetToolDragging(bool value) override
    {
        if (SessionManager != nullptr)
            SessionManager->SetPointerDragBusy(value);
    }
    TFGEMemoryManager* MemoryManager() override { return m_Form->FGEMemoryManager(); }

private:
    TMainForm* m_Form;
};

} // namespace

// ---- Creation

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Set before the remaining construction, so that whatever the later steps call already finds
    // the window.
    MainForm = this;
    m_MemoryManager = std::make_unique<TFGEMemoryManager>();
    m_ToolHost = std::make_unique<TMainFormToolHost>(this);
    // The tools get a plain pointer while this form keeps ownership, so the destructor has to take
    // it back.
    SetToolHost(m_ToolHost.get());
    // These hooks let code that doesn't know the main window ask for the active document. Some of
    // them capture this form or reach through it, which is why the destructor empties them all.
    ActiveDocumentFormHook = [] { return static_cast<TCVDocumentWindowAccess*>(GetActiveDocumentForm()); };
    ActiveDocumentContextHook = []() -> TCVDocumentContext* {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr ? window->Context() : nullptr;
    };
    ActiveCVDDocumentHook = []() -> TCVDDocumentAccess* {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr ? window->FileAccess() : nullptr;
    };
    ApplicationExceptionHandler = [this](const QString& message) { ApplicationEventsException(message); };
    ActiveAreaIteratorFormHook = [] {
        TCVAreaIteratorForm form;
        TPaintForm* window = GetActiveDocumentForm();
        TCVDocumentViewAccess* view = window != nullptr ? window->DocumentViewer() : nullptr;
        // Without a window, a viewer and a document view the record goes back as it was
        // constructed, with no selection and no update functions set.
        if (window == nullptr || window->Viewer() == nullptr || view == nullptr)
            return form;
        form.Selection = window->Viewer()->Selection();
        form.HasViewer = true;
        // The record can outlive the window. The guarded pointer becomes null when the window is
        // destroyed, and the two update calls then do nothing.
        QPointer<TPaintForm> guarded(window);
        form.BeginViewUpdate = [guarded] {
            if (guarded != nullptr && guarded->DocumentViewer() != nullptr)
                guarded->DocumentViewer()->BeginUpdate();
        };
        form.EndViewUpdate = [guarded] {
            if (guarded != nullptr && guarded->DocumentViewer() != nullptr)
                guarded->DocumentViewer()->EndUpdate();
        };
        return form;
    };
    AvailableMemoryHook = [this] { return int64_t(m_MemoryManager->GetAvailableBytes()); };
    ShowErrorMessageHook = [](const QString& text) { MessageDlg(text, mtError, Btn(mbOK)); };
    m_MdiArea = new QMdiArea(this);
    m_MdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_MdiArea);
    // Double-clicks on the empty workspace arrive at the viewport, not at this form, so they are
    // caught by the event filter.
    m_MdiArea->viewport()->installEventFilter(this);
    connect(m_MdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::SubWindowActivated);
    m_MainMenu = new TCVMainMenu(this);
    setMenuBar(m_MainMenu);
    // The items have to exist before ConnectMenuCommands looks them up by name, because a name not
    // found is skipped without a message.
    BuildMenus();
    BuildPopupMenus();
    ConnectMenuCommands();
    // Every state other than active, hidden and suspended included, is treated as leaving the
    // program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationEventsActivate();
        else
            ApplicationEventsDeactivate();
    });
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The child windows are destroyed after this form has stopped being a
    // TMainForm: nothing they signal on the way may reach its slots.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    m_ActiveDocument = nullptr;
    // A tool change from here on must not lead into a form that is being destroyed.
    if (ToolManager != nullptr)
        ToolManager->OnChange = nullptr;
    // Taken back only if it is still this form's host, so one that was set in the meantime stays
    // in place.
    if (GetToolHost() == m_ToolHost.get())
        SetToolHost(nullptr);
    ActiveDocumentFormHook = nullptr;
    ActiveDocumentContextHook = nullptr;
    ApplicationExceptionHandler = nullptr;
    ActiveAreaIteratorFormHook = nullptr;
    ActiveCVDDocumentHook = nullptr;
    AvailableMemoryHook = nullptr;
    ShowErrorMessageHook = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// Ends the construction: translates the form, places the window and leaves the menus disabled. It
// runs after the menus are built because TranslateForm needs their German captions in place.
void TMainForm::FormCreate()
{
    TranslateForm(this);
    setWindowTitle(QStringLiteral("Corvenna Studio"));
    // The default size, centred on the primary screen, is set first. A stored placement then
    // replaces it if there is one.
    resize(1004, 748);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect screen = primary->geometry();
        move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
    }
    TPlacedMainWindow placed(this);
    // Without preferences, or when no placement could be loaded, the window starts maximized.
    bool maximize =
        PreferencesManager == nullptr || !PreferencesManager->LoadMainWindowPlacement(placed, QStringLiteral("MainWindow"));
    // Portable and temporary profiles start maximized whatever was loaded; FormClose likewise
    // saves a placement for the normal profile only.
    if (AppEnvironment.ProfileMode == pmPortable || AppEnvironment.ProfileMode == pmTemporary)
        maximize = true;
    if (maximize)
        MaximizeMainWindow(this);
    const TClassColor colour = PreferencesManager != nullptr
                                   ? PreferencesManager->ReadInteger(QStringLiteral("Dialogs\\MainWindow"),
                                                                     QStringLiteral("Color"), clAppWorkSpace)
                                   : clAppWorkSpace;
    m_MdiArea->setBackground(QColor::fromRgb(ColorToARGB(colour)));
    m_InterfaceEnabled = isEnabled();
    m_CommandNesting = 0;
    RegisterFullScreenCommand();
    SeamRun(ShellSeams.Palettes.FormCreated);
    // The start-up steps still have to run, so no menu command may be chosen yet. FinishStartup
    // enables the items again.
    m_MainMenu->DisableAllItems();
}

// Goes through the table once and keeps the items made so far by name, so that a later row can be
// added to its parent's menu.
void TMainForm::BuildMenus()
{
    QHash<QString, QAction*> items;
    QSet<QString> subMenus;
    for (const char* name : SubMenuNames)
        subMenus.insert(QString::fromLatin1(name));
    for (const TMenuEntry& entry : MainMenuEntries) {
        const QString parent = QString::fromUtf8(entry.Parent);
        const QString name = QString::fromUtf8(entry.Name);
        const QString caption = QString::fromUtf8(entry.Caption);
        TCVMenuItem* item = m_MainMenu->CreateMenuItem();
        item->setObjectName(name);
        if (caption == QLatin1String("-"))
            item->setSeparator(true);
        else
            item->setText(caption);
        // Rows that pass this test can be parents. The others get no QMenu, and adding a child to
        // one of them would go through a null pointer.
        if (parent.isEmpty() || subMenus.contains(name)) {
            auto* menu = new QMenu(this);
            // The suffix keeps the menu's object name apart from its item's, so MenuFile is the
            // item and MenuFileMenu the menu that it opens.
            menu->setObjectName(name + QStringLiteral("Menu"));
            item->setMenu(menu);
        }
        if (parent.isEmpty())
            m_MainMenu->addAction(item);
        else
            items.value(parent)->menu()->addAction(item);
        items.insert(name, item);
    }
}

void TMainForm::BuildPopupMenus()
{
    QHash<QString, QMenu*> menus;
    for (const TMenuEntry& entry : PopupMenuEntries) {
        const QString parent = QString::fromUtf8(entry.Parent);
        const QString name = QString::fromUtf8(entry.Name);
        if (parent == QLatin1String("*")) {
            // The form is the direct parent, because FindPopupMenu searches direct children only.
            auto* menu = new QMenu(this);
            menu->setObjectName(name);
            menus.insert(name, menu);
            continue;
        }
        auto* item = new TCVMenuItem(menus.value(parent));
        item->setObjectName(name);
        const QString caption = QString::fromUtf8(entry.Caption);
        if (caption == QLatin1String("-"))
            item->setSeparator(true);
        else
            item->setText(caption);
        menus.value(parent)->addAction(item);
    }
}

// Connects the items to their handlers. Some handlers are wrapped in RunCommand here; methods such
// as MenuOpenClick open the bracket themselves, so wrapping them again would only nest it.
void TMainForm::ConnectMenuCommands()
{
    // An unknown name makes no connection and gives no error, so a misspelt name shows up only as
    // a menu item that does nothing.
    auto on = [this](const char* name, auto handler) {
        if (QAction* item = FindMenuItem(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, handler);
    };
    on("MenuNew", [this] { SeamRun(ShellSeams.Dialogs.NewCommand, this); });
    on("MenuQuit", [this] { close(); });
    on("MenuCloseChild", [this] {
        if (TPaintForm* window = GetActiveDocumentForm())
            window->CloseDocument(false);
    });
    on("MenuWindowCloseAll", [this] { RunCommand([this] { CloseAllDocuments(true); }); });
    on("MenuWindowCascade", [this] { m_MdiArea->cascadeSubWindows(); });
    on("MenuWindowTileHorizontal", [this] { m_MdiArea->tileSubWindows(); });
    on("MenuWindowArrange", [this] { ArrangeMinimizedWindows(); });
    on("MenuWindowMinimizeAll", [this] {
        for (QMdiSubWindow* sub : m_MdiArea->subWindowList())
            sub->showMinimized();
    });
    // This item and the next share one toggle. Each acts only when the window is in the other
    // mode, so choosing the present mode again changes nothing.
    on("MenuFullScreenMode", [this] {
        if (!m_FullScreen.On)
            ToggleFullScreen();
    });
    on("MenuStandardScreenMode", [this] {
        if (m_FullScreen.On)
            ToggleFullScreen();
    });
    on("MenuOpen", [this] { MenuOpenClick(); });
    on("MenuOpenEvent", [this] { RunCommand([] { MenuOpenEventClick(); }); });
    on("MenuSaveEvent", [this] { RunCommand([] { MenuSaveEventClick(); }); });
    on("MenuSave", [this] { MenuSaveClick(); });
    on("MenuSaveAs", [this] { MenuSaveAsClick(); });
    on("MenuIterativeSave", [this] { MenuIterativeSaveClick(); });
    on("MenuPageSetup", [this] { MenuPageSetupClick(this); });
    on("MenuPrintWithPreview", [this] { MenuPrintWithPreviewClick(this); });
    on("MenuPrint", [this] { MenuPrintClick(this); });
    on("MenuClearFileHistory", [this] { MenuClearFileHistoryClick(); });
    // The list is rebuilt whenever the submenu is about to open, so changes to the recent files
    // need no update of the menu.
    if (QAction* recent = FindMenuItem(QStringLiteral("MenuRecentFiles")))
        connect(recent->menu(), &QMenu::aboutToShow, this, [this] { MenuRecentFilesClick(); });
    on("MenuPurgeHistory", [this] { MenuPurgeHistoryClick(); });
    on("MenuFillImage", [this] { MenuFillImageClick(this); });
    // These modules look their items up in the form by name, so the calls have to follow the
    // building of the menus.
    ConnectImageCommands(this);
    ConnectEditCommands(this);
    ConnectTransformToolCommands(this);
    ConnectPaperColorCommand(this);
    ConnectCommandLinks(this);
    on("MenuShowHideGrid", [this] { MenuShowHideGridClick(); });
    on("MenuShowHideGuides", [this] { MenuShowHideGuidesClick(); });
    on("MenuShowHidePerspectiveGrid", [this] { MenuShowHidePerspectiveGridClick(); });
    const std::pair<const char*, int32_t> dropperItems[] = {{"MenuDropper1Pixel", 0}, {"MenuDropper3Pixel", 1}, {"MenuDropper5Pixel", 2}};
    for (const auto& [name, item] : dropperItems)
        on(name, [item = item] { SeamRun(ShellSeams.Palettes.DropperModeItemClick, item); });
    on("MenuLockGuides", [this] { MenuLockGuidesClick(); });
    on("MenuClearGuides", [this] { MenuClearGuidesClick(); });
    on("MenuNewGuide", [this] { MenuNewGuideClick(); });
    on("MenuHelpContent", [this] { MenuHelpContentClick(); });
    on("MenuHelpIndex", [this] { MenuHelpIndexClick(); });
    on("MenuAbout", [this] { RunCommand([this] { SeamRun(ShellSeams.Dialogs.AboutCommand, this); }); });
    on("MenuShortcutsEditor", [this] { SeamRun(ShellSeams.Units.ShortcutEditorCommand, this); });
    on("MenuPreferences", [this] { RunCommand([this] { SeamRun(ShellSeams.Dialogs.PreferencesCommand, this); }); });
    on("MenuPresetManager", [this] { SeamRun(ShellSeams.Dialogs.PresetManagerCommand, this); });
    // Handed to the palettes (nothing while the palette does not exist). The
    // zoom hooks are the steps to the next larger and next smaller zoom (the
    // navigator's zoom-out and zoom-in buttons respectively).
    on("MenuUndo", [] { SeamRun(ShellSeams.Palettes.HistoryStepBack); });
    on("MenuRedo", [] { SeamRun(ShellSeams.Palettes.HistoryStepForward); });
    for (const char* name : {"MenuZoomIn", "MenuZoomIn2"})
        on(name, [] { SeamRun(ShellSeams.Palettes.ZoomInCommand); });
    for (const char* name : {"MenuZoomOut", "MenuZoomOut2"})
        on(name, [] { SeamRun(ShellSeams.Palettes.ZoomOutCommand); });
    for (const char* name : {"MenuFitToPixels", "MenuFitToPixels2", "MenuFitToPixels3"})
        on(name, [] { SeamRun(ShellSeams.Palettes.FitToWindow); });
    for (const char* name : {"MenuActualPixels", "MenuActualPixels2", "MenuActualPixels3"})
        on(name, [] { SeamRun(ShellSeams.Palettes.ActualPixels); });
    for (const char* name : {"MenuPrintSize", "MenuPrintSize2", "MenuPrintSize3"})
        on(name, [] { SeamRun(ShellSeams.Palettes.ZoomToPrintSize); });
    // The document window's status-bar info: file sizes, document size, tool.
    const std::pair<const char*, uint8_t> infoModes[] = {{"MenuFileSizes", 0}, {"MenuDocumentSizes", 1}, {"MenuCurrentTool", 2}};
    for (const auto& [name, mode] : infoModes)
        if (QAction* item = findChild<QAction*>(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [mode = mode] {
                // Runs outside the command bracket, since only the status text changes. It
                // therefore has to catch and show its errors itself, as RunCommand would do.
                try {
                    if (TPaintForm* window = GetActiveDocumentForm()) {
                        window->SetInfoMode(mode);
                        UpdateDocumentInfoText(window);
                    }
                } catch (...) {
                    ShowCommandError();
                }
            });
    ConnectMenuStateHandlers(this);
}

// Searches all descendants, so items of the context menus and the recent-file entries are found as
// well; nullptr when no action has the name.
QAction* TMainForm::FindMenuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

QMenu* TMainForm::FindPopupMenu(const QString& name) const
{
    // Context menus are direct children of the form. The menu bar's menus are too, but their names
    // end in "Menu" after the item's name.
    return findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

// ---- Command bracket

void TMainForm::BeginCommand()
{
    // Taking the focus at the outermost level ends typing in whatever field had it before the
    // command works. Inner commands leave the focus alone.
    if (!QGuiApplication::screens().isEmpty() && m_CommandNesting == 0)
        setFocus(Qt::OtherFocusReason);
    RestoreActiveTemporaryTool();
    // Tested before the count goes up, so the active tool hears of the command once, from the
    // outermost level. EndCommand reports the end in the same way.
    if (m_CommandNesting == 0 && SeamCall(ShellSeams.Tools.HasActiveTool, false))
        SeamRun(ShellSeams.Tools.CommandStateChanged, true);
    ++m_CommandNesting;
    // The selection outline is hidden at each level but shown again only when the outermost
    // command ends.
    if (TPaintForm* active = GetActiveDocumentForm())
        SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, active, false);
}

void TMainForm::EndCommand(bool processMessages)
{
    // Done at each level, so a command may begin a wait cursor and return early or throw without
    // ending it. SaveDocumentAs and others rely on this.
    SeamRun(ShellSeams.Tools.ResetWaitCursor);
    // ApplicationEventsException sets the count to 0 even while commands are open. Their
    // EndCommand calls still follow, and the lower limit keeps the count from going to -1.
    m_CommandNesting = std::max(0, m_CommandNesting - 1);
    if (m_CommandNesting == 0) {
        // Read again instead of remembered from BeginCommand, because the command may have closed
        // the document or opened another.
        TPaintForm* active = GetActiveDocumentForm();
        if (TFGERotableImageViewer* viewer = GetDocumentViewer(active); viewer != nullptr && !viewer->hasFocus())
            viewer->setFocus(Qt::OtherFocusReason);
        SeamRun(ShellSeams.Units.EndProgress);
        if (active != nullptr)
            SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, active, true);
        if (SeamCall(ShellSeams.Tools.HasActiveTool, false))
            SeamRun(ShellSeams.Tools.CommandStateChanged, false);
    }
    // Processing events can start further actions. It comes last, when the count has already been
    // lowered.
    if (processMessages)
        QCoreApplication::processEvents();
}

// The usual way to run a command. An exception from the body is shown and goes no further, so
// EndCommand runs in either case. The body runs before this returns, so it may capture the
// caller's locals by reference.
void TMainForm::RunCommand(const std::function<void()>& body)
{
    BeginCommand();
    try {
        body();
    } catch (...) {
        ShowCommandError();
    }
    EndCommand(false);
}

// A plain switch, not a count: after two calls a single EnableInterface turns everything on again.
// The flag also makes IsReadyForUserAction and OpenFile refuse.
void TMainForm::DisableInterface()
{
    m_InterfaceEnabled = false;
    m_MainMenu->DisableAllItems();
    SeamRun(ShellSeams.Units.SetShortcutsEnabled, false);
    SetDocumentWindowsEnabled(false);
    SeamRun(ShellSeams.Palettes.DisableAllPalettes);
}

void TMainForm::EnableInterface()
{
    m_InterfaceEnabled = true;
    m_MainMenu->EnableAllItems();
    SeamRun(ShellSeams.Units.SetShortcutsEnabled, true);
    SetDocumentWindowsEnabled(true);
    SeamRun(ShellSeams.Palettes.EnableAllPalettes);
}

// Tells whether a new action may start. Playback comes first, because replayed actions have to go
// through even with the interface disabled or a command open. Callers that must not run during
// playback therefore test for it separately.
bool IsReadyForUserAction()
{
    if (PlayingEvents())
        return true;
    return MainForm != nullptr && MainForm->InterfaceEnabled() && MainForm->CommandNesting() == 0;
}

// Needs an existing main window, as does GetMemoryManager; neither tests the pointer.
TCVMainMenu* GetMainMenu()
{
    return MainForm->MainMenu();
}

TFGEMemoryManager* GetMemoryManager()
{
    return MainForm->FGEMemoryManager();
}

// ---- Document windows

QList<TPaintForm*> TMainForm::DocumentWindows() const
{
    // A window counts until its close handler has finished.
    QList<TPaintForm*> windows;
    // The order of creation doesn't change when the user switches windows, so callers get a stable
    // order.
    for (QMdiSubWindow* sub : m_MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<TPaintForm*>(sub->widget()); window != nullptr && !window->Closed())
            windows.append(window);
    return windows;
}

// Closes the windows one after another until one refuses. It returns no result: a caller that
// needs to know looks at whether DocumentWindows is empty afterwards, as TntFormCloseQuery does.
void TMainForm::CloseAllDocuments(bool reportErrors)
{
    if (DocumentWindows().isEmpty())
        return;
    SeamRun(ShellSeams.Tools.BeginWaitCursor);
    try {
        // Closing changes the list, so the loop goes over a copy made beforehand.
        const QList<TPaintForm*> snapshot = DocumentWindows();
        for (TPaintForm* window : snapshot) {
            // The first refusal ends the loop. Windows closed before it stay closed, the ones
            // after it are not asked.
            if (!window->TntFormCloseQuery())
                break;
            window->TntFormClose();
            // The subwindow owns the document window, so deleting it deletes both. A document
            // window without a subwindow is deleted directly.
            if (QMdiSubWindow* sub = window->SubWindow()) {
                m_MdiArea->removeSubWindow(sub);
                delete sub;
            } else {
                delete window;
            }
        }
    } catch (...) {
        // With reportErrors off the exception is dropped. The windows that remain then tell the
        // caller that closing did not finish.
        if (reportErrors)
            ShowCommandError();
    }
    SeamRun(ShellSeams.Tools.EndWaitCursor);
}

void TMainForm::SubWindowActivated()
{
    QMdiSubWindow* sub = m_MdiArea->activeSubWindow();
    auto* window = sub != nullptr ? qobject_cast<TPaintForm*>(sub->widget()) : nullptr;
    // Qt can report the same window again; without this test it would be deactivated and activated
    // for nothing.
    if (window == m_ActiveDocument)
        return;
    // A window that is closing is not told that it lost activation, since its own closing already
    // runs.
    if (m_ActiveDocument != nullptr && !m_ActiveDocument->Closing())
        m_ActiveDocument->TntFormDeactivate();
    m_ActiveDocument = window;
    if (window != nullptr && !window->Closing()) {
        // The stored pointer is a plain one. When the window is destroyed the pointer is cleared,
        // but only if no other window has become active since.
        connect(window, &QObject::destroyed, this, [this, window] {
            if (m_ActiveDocument == window)
                m_ActiveDocument = nullptr;
        });
        window->TntFormActivate();
    }
}

// The icons of the minimized document windows in rows along the bottom of
// the workspace, left to right, a further row above when one is full; the
// other windows stay where they are.
void TMainForm::ArrangeMinimizedWindows()
{
    const QRect area = m_MdiArea->viewport()->rect();
    int32_t x = area.left();
    // QRect::bottom is the last row inside the area. Adding 1 gives the edge below it, from which
    // heights can be subtracted directly.
    int32_t bottom = area.bottom() + 1;
    int32_t rowHeight = 0;
    for (QMdiSubWindow* sub : m_MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A further row starts when the icon would reach past the right edge. In an area 500 wide,
        // icons of 200 go to 0 and 200; the third would end at 600 and starts the row above. The
        // first icon of a row stays there even if it is too wide.
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            bottom -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        // The icons stand on the row's lower edge, so icons of different heights line up at the
        // bottom.
        sub->move(x, bottom - size.height());
        x += size.width();
    }
}

// ---- Application events

bool TMainForm::ApplicationEventsMessage(QEvent* event)
{
    // Hands keys to the active document window without consuming them: all paths return false, so
    // the key also goes on to its usual receiver. While a command runs no keys are handed over.
    if (m_CommandNesting != 0)
        return false;
    TPaintForm* active = GetActiveDocumentForm();
    if (active == nullptr || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    // Keys typed into an open menu are the menu's.
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key repeats as release and press pairs; only its last release
    // lets the key go.
    if (event->type() == QEvent::KeyRelease && key->isAutoRepeat())
        return false;
    // The Alt key is a system key: the document window's own key handler
    // takes it.
    if (key->key() == Qt::Key_Alt)
        return false;
    const uint16_t shift = GetModifierKeys();
    const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
    const uint16_t code = VirtualKeys::FromQtKey(key->key(), keypad);
    if (event->type() == QEvent::KeyPress) {
        // A code of 0 means that the key has no virtual key. Such a press still delivers its
        // characters below, while its release is dropped.
        if (code != 0)
            DocumentKeyDown(active, code, true, shift);
        // One press can carry several characters or none. They follow the key-down call, and null
        // characters are left out.
        for (QChar c : key->text())
            if (c.unicode() != 0)
                DocumentKeyPress(active, c);
    } else if (code != 0) {
        DocumentKeyUp(active, code, shift);
    }
    return false;
}

void TMainForm::ApplicationEventsException(const QString& message)
{
    // This is the last stop for an exception, so a failure while reporting or tidying up is
    // swallowed instead of being thrown on.
    try {
        ShowErrorReportForm(message, 1, QString());
        QCoreApplication::processEvents();
        SeamRun(ShellSeams.Session.ResetBusyState);
        // Set to 0 rather than lowered by one, because the number of commands left open by the
        // exception isn't known here. Otherwise IsReadyForUserAction would go on refusing.
        m_CommandNesting = 0;
        SeamRun(ShellSeams.Tools.ResetWaitCursor);
        SeamRun(ShellSeams.Units.EndProgress);
        if (TPaintForm* active = GetActiveDocumentForm()) {
            RefreshDocumentView(active, 1);
            UpdatePalettesForDocument(active, 31, 31);
            SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, active, true);
        }
        // Also undoes a DisableInterface whose matching call was skipped by the exception.
        EnableInterface();
        QCoreApplication::processEvents();
    } catch (...) {
    }
}

void TMainForm::ApplicationEventsActivate()
{
    SeamRun(ShellSeams.Palettes.AppActivated);
    SeamRun(ShellSeams.Palettes.RestoreTopMosts);
    // Bringing the window forward is a convenience; a failure must not keep the outline below from
    // returning.
    try {
        if (!isActiveWindow())
            activateWindow();
    } catch (...) {
    }
    if (TPaintForm* active = GetActiveDocumentForm())
        SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, active, true);
}

// Mirrors ApplicationEventsActivate: the selection outline is hidden while another program is in
// front, and the palettes give up their place above other windows.
void TMainForm::ApplicationEventsDeactivate()
{
    if (TPaintForm* active = GetActiveDocumentForm())
        SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, active, false);
    SeamRun(ShellSeams.Palettes.AppDeactivated);
    SeamRun(ShellSeams.Palettes.NormalizeTopMosts);
}

void TMainForm::ToolChanged()
{
    // Bit 4 of the tool's flags lets the view stay rotated. Flags of 5 contain it and keep the
    // rotation; flags of 3 don't, and the view is turned back. Missing flags count as 0.
    if (SeamCall(ShellSeams.Tools.HasActiveTool, false) && (SeamCall<uint8_t>(ShellSeams.Tools.ActiveToolFlags, 0) & 4) == 0)
        SeamRun(ShellSeams.Tools.ResetViewRotation);
    SeamRun(ShellSeams.Palettes.SyncToolPalettes);
}

void TMainForm::ActiveDocumentChanged()
{
    // Only the id -100 stands for no document. The fallback of -1, used without a session hook,
    // therefore takes the path for an attached document.
    if (SeamCall(ShellSeams.Session.ActiveDocumentId, -1) != -100) {
        SeamRun(ShellSeams.Palettes.AttachActiveDocument);
        SeamRun(ShellSeams.Files.BroadcastCommand, 13);
        return;
    }
    SeamRun(ShellSeams.Palettes.DetachDocument);
    SeamRun(ShellSeams.Files.BroadcastCommand, 14);
    // The window being closed still counts until its close handler has finished, so a count of 1
    // can already mean the last one. Full-screen mode then ends, since ToggleFullScreenCommand
    // doesn't act without a document.
    if (DocumentWindows().size() <= 1 && m_FullScreen.On)
        ToggleFullScreen();
}

void TMainForm::TntFormDblClick()
{
    // Playback is tested on its own because IsReadyForUserAction says yes during playback. The
    // state has to be 1; FormClose sets it to 2.
    if (!IsReadyForUserAction() || SeamCall(ShellSeams.Session.IsToolOperationBusy, false) || PlayingEvents()
        || SeamCall(ShellSeams.Session.ApplicationState, 0) != 1)
        return;
    // 0 opens the dialog for a new document and 1 the open dialog; other values do nothing.
    // Without preferences it is 0.
    const uint8_t action = Options() != nullptr ? Options()->MainWindowClick : 0;
    if (action == 0)
        SeamRun(ShellSeams.Dialogs.NewCommand, this);
    else if (action == 1)
        SeamRun(ShellSeams.Dialogs.OpenCommand, this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click is only observed. It goes on to the base class, so the workspace's own
    // handling is not cut off.
    if (watched == m_MdiArea->viewport() && event->type() == QEvent::MouseButtonDblClick)
        TntFormDblClick();
    return QMainWindow::eventFilter(watched, event);
}

// ---- Full-screen mode

void TMainForm::ToggleFullScreen()
{
    // Read before the window flags change, so that the rest works on the document that was active
    // when the mode was switched.
    QMdiSubWindow* active = m_MdiArea->activeSubWindow();
    if (m_FullScreen.On) {
        m_FullScreen.On = false;
        // Changing window flags hides the window in Qt, which is why show() has to follow here and
        // in the other branch.
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        setGeometry(m_FullScreen.SavedBounds);
        show();
        // The document window is restored only if full-screen mode maximized it. If the user has
        // already brought it back to normal size it is left alone.
        if (m_FullScreen.ChildMaximizedByFullScreen && !DocumentWindows().isEmpty() && active != nullptr
            && (active->isMaximized() || active->isMinimized()))
            active->showNormal();
        update();
        return;
    }
    m_FullScreen.On = true;
    // Taken before the flags and the geometry change; leaving the mode puts exactly these bounds
    // back.
    m_FullScreen.SavedBounds = geometry();
    m_FullScreen.ChildMaximizedByFullScreen = false;
    // Uses the whole screen, not the available area that MaximizeMainWindow takes, so that panels
    // and task bars are covered.
    QRect monitor = screen() != nullptr ? screen()->geometry() : geometry();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setGeometry(monitor);
    show();
    // Remembers that the document window was maximized here. One that was maximized before stays
    // so when the mode ends.
    if (!DocumentWindows().isEmpty() && active != nullptr && !active->isMaximized()) {
        active->showMaximized();
        m_FullScreen.ChildMaximizedByFullScreen = true;
    }
}

void TMainForm::RegisterFullScreenCommand()
{
    m_FullScreen = TFullScreenState {false, geometry(), false};
    // The command has no menu item of its own and is known by the number 2. The layer palette
    // registers 3 and 4, so a further command needs another number.
    SeamRun(ShellSeams.Units.RegisterCustomCommand, 2, TranslateText(QStringLiteral("Bildmodus umschalten")),
            std::function<void()>([this] { ToggleFullScreenCommand(); }));
}

void TMainForm::ToggleFullScreenCommand()
{
    // A shortcut can arrive while a command is open, and changing the window's flags and size in
    // the middle of it is avoided.
    if (m_CommandNesting > 0)
        return;
    RunCommand([this] {
        if (GetActiveDocumentForm() != nullptr)
            ToggleFullScreen();
    });
}

// ---- Start-up steps

void RunGuardedStep(int32_t errorNumber, const std::function<void()>& work)
{
    // Step number 0 means unguarded: an exception goes on to the caller. For any other number the
    // handler is told, and if it returns the start-up goes on with the next step.
    if (errorNumber == 0) {
        work();
        return;
    }
    try {
        work();
    } catch (...) {
        StartupFailureHandler(errorNumber);
    }
}

namespace {

QString ProfileFolder()
{
    // Nothing is put between the two parts, so the base folder has to end with a separator.
    return AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0");
}

// Shared by PrepareProfile, which opens the cache, and FormClose, which saves it, so that both use
// the same path.
QString PreviewCacheFile()
{
    return ProfileFolder() + QStringLiteral("/Preset Preview Cache");
}

} // namespace

void TMainForm::PrepareProfile()
{
    // OpenFile refuses files as long as this lock doesn't exist, which is so before this step and
    // again after FormClose.
    m_OpenLock = std::make_unique<std::recursive_mutex>();
    // A failed reset is ignored, and the start-up goes on with the profile as it is.
    try {
        SeamRun(ShellSeams.Units.ProcessResetSwitches);
        SeamRun(ShellSeams.Units.ResetProfileIfShiftHeld);
    } catch (...) {
    }
    // Comes after the resets, so that the folder exists for the cache and later steps whatever
    // they did to it. Without the folder the step fails with an exception.
    if (!ForceFoldersChecked(ProfileFolder()))
        throw ECVException(std::string("The profile folder cannot be created."));
    SeamRun(ShellSeams.Presets.PresetImgCacheOpen, PreviewCacheFile());
}

void TMainForm::CheckSystem()
{
    if (Options() == nullptr)
        return;
    const std::optional<TMinimumSystemFailure> failure = CheckMinimumSystem(*Options());
    if (!failure)
        return;
    // A file error is reported and the process ends at once, without the shutdown steps of
    // FormClose. Other failures go to the error message below instead.
    if (failure->Kind == TMinimumSystemFailure::fkFileError) {
        ShowFileError(failure->FileErrorCode, failure->FileName);
        TerminateOwnProcess();
    }
    ShowUnknownErrorText(TranslateText(failure->Text), true);
}

void TMainForm::InitPresetsAndHandlers()
{
    SeamRun(ShellSeams.Presets.LoadImageSizePresets);
    SeamRun(ShellSeams.Tools.RegisterCursors);
    SeamRun(ShellSeams.Tools.InstallToolChangedHandler, this);
    SeamRun(ShellSeams.Files.InstallColorSelectorHandler, this);
    SeamRun(ShellSeams.Session.InstallActiveDocumentHandler, this);
    SeamRun(ShellSeams.Presets.LoadPerspectiveGridPresets);
}

// The swap file, its folder, the limit and the paging thread are all set before Activate. Without
// preferences the limit is 75 percent and the paging thread is on.
void TMainForm::InitMemoryManager()
{
    const TCVPreferences* options = Options();
    m_MemoryManager->SetSwapFileName(QStringLiteral("Corvenna"));
    m_MemoryManager->SetSwapFolder(options != nullptr ? options->TempDir : QString());
    m_MemoryManager->SetMaxMemoryPercent(uint32_t(options != nullptr ? options->MaxMemoryUsage : 75));
    m_MemoryManager->SetUsePaggingThread(options == nullptr || options->UsePaggingThread);
    m_MemoryManager->Activate();
}

void TMainForm::InitPlugins()
{
    SeamRun(ShellSeams.Files.InitPlugins, this);
}

void TMainForm::LoadPresetLibrary(int32_t library)
{
    SeamRun(ShellSeams.Presets.LoadPresetLibrary, library);
}

void TMainForm::CreatePaintCore()
{
    SeamRun(ShellSeams.Presets.CreatePaintCore);
}

void TMainForm::LoadBrushes()
{
    SeamRun(ShellSeams.Presets.LoadBrushes);
}

void TMainForm::CreateTools()
{
    SeamRun(ShellSeams.Tools.CreateTools, this);
}

void TMainForm::LoadShortcuts()
{
    SeamRun(ShellSeams.Units.LoadShortcuts);
}

void TMainForm::InitEvents()
{
    SeamRun(ShellSeams.History.RegisterEventClasses);
}

// Sorts the parts of the menus that plug-ins and other modules fill, leaving the fixed items in
// place. Positions are read from the menus as they are now, so it has to run after those items
// have been added.
void TMainForm::SortMenus()
{
    auto item = [this](const char* name) {
        QAction* found = FindMenuItem(QString::fromLatin1(name));
        // A missing separator would give a wrong range, so it stops the sorting with the name of
        // the item.
        if (found == nullptr)
            throw ECVException(std::string("Menu item missing: ") + name);
        return found;
    };
    auto indexOf = [&](const char* menu, const char* child) { return MenuItemIndexOf(item(menu), item(child)); };
    auto countOf = [&](const char* menu) { return MenuItemCount(item(menu)); };
    TCVMenuSorter sorter;
    // A range runs from its first index up to, but not including, its end. In the File menu the
    // two separators stand at 13 and 14 at first, which gives the empty range 14 to 14. Three
    // items put between them move the second to 17, and 14 to 16 are sorted.
    sorter.AddRange(item("MenuFile"), indexOf("MenuFile", "MenuSeperator35") + 1, indexOf("MenuFile", "MenuSeperator11"));
    sorter.AddRange(item("MenuImport"), 0, countOf("MenuImport"));
    sorter.AddRange(item("MenuExport"), 0, countOf("MenuExport"));
    sorter.AddRange(item("MenuEdit"), indexOf("MenuEdit", "MenuSeperator36") + 1, indexOf("MenuEdit", "MenuSeperator17"));
    // No separator closes this range, so it goes to the end of the menu, and all items added after
    // MenuSeperator22 are sorted together.
    sorter.AddRange(item("MenuImage"), indexOf("MenuImage", "MenuSeperator22") + 1, countOf("MenuImage"));
    sorter.AddRange(item("MenuAdjustments"), 0, countOf("MenuAdjustments"));
    sorter.AddRange(item("MenuLayer"), indexOf("MenuLayer", "MenuSeperator8") + 1, countOf("MenuLayer"));
    sorter.AddRange(item("MenuFilter"), indexOf("MenuFilter", "MenuSeperator38") + 1,
                    indexOf("MenuFilter", "MenuSeperator39"));
    sorter.AddRange(item("MenuFilter"), indexOf("MenuFilter", "MenuSeperator39") + 1,
                    indexOf("MenuFilter", "MenuSeperator40"));
    sorter.AddRange(item("MenuFilter"), indexOf("MenuFilter", "MenuSeperator40") + 1, countOf("MenuFilter"));
    QAction* filter = item("MenuFilter");
    // Filters can be grouped in submenus; those that have items are sorted completely, in addition
    // to the ranges of the Filter menu itself.
    for (int32_t i = 0; i < MenuItemCount(filter); ++i)
        if (QAction* child = MenuItemAt(filter, i); MenuItemCount(child) > 0)
            sorter.AddRange(child, 0, MenuItemCount(child));
    sorter.AddRange(item("MenuView"), indexOf("MenuView", "MenuSeperator31") + 1, countOf("MenuView"));
    sorter.AddRange(item("MenuHelp"), indexOf("MenuHelp", "MenuSeperator37") + 1, countOf("MenuHelp"));
    sorter.AddRange(item("MenuAboutPlugins"), 0, countOf("MenuAboutPlugins"));
    sorter.AddRange(item("MenuSelect"), indexOf("MenuSelect", "MenuSeperator24") + 1,
                    indexOf("MenuSelect", "MenuSeperator25"));
    // Sorting comes last, once all positions have been read, so that no index is taken from a menu
    // that has already been rearranged.
    sorter.Sort();
}

void TMainForm::CreatePalettes()
{
    // Tells whether the profile is the normal one. FormClose passes the same value when it saves
    // and frees the palettes, so the two calls have to agree.
    SeamRun(ShellSeams.Palettes.CreatePalettes, AppEnvironment.ProfileMode == pmNormal);
}

// The last step of the start-up: turns on the ways in which files reach the program from outside,
// then the menus. It has to follow the other steps, because commands can be chosen from here on.
void TMainForm::FinishStartup()
{
    SeamRun(ShellSeams.Units.ApplyShortcutsToMainMenu);
    SeamRun(ShellSeams.Units.EnableFileDrop);
    SeamRun(ShellSeams.Units.InstallDDEOpenHandler, this);
    SeamRun(ShellSeams.Units.EnableProgress);
    SeamRun(ShellSeams.Session.LoadFileMRU);
    SeamRun(ShellSeams.Files.ClipboardStartViewer);
    if (Options() != nullptr && Options()->BindToFirstCore) {
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(0, &first);
        // The process id 0 means the calling thread. Threads started later from it inherit the
        // binding to the first core, while threads that already run keep their own. A failure is
        // ignored, as the program also runs without the binding.
        sched_setaffinity(0, sizeof(first), &first);
    }
    // Ends the state that FormCreate set with DisableAllItems.
    m_MainMenu->EnableAllItems();
    SeamRun(ShellSeams.Units.InstallSingleInstanceReceiver, this);
}

// ---- Files from outside

void TMainForm::OpenFile(const QString& fileName)
{
    // A file that comes at the wrong moment is dropped, not queued. Start-up, shutdown, an open
    // command, a busy tool or a missing file all end the call here.
    if (SeamCall(ShellSeams.Session.ApplicationState, 0) != 1 || !m_InterfaceEnabled || m_CommandNesting > 0
        || SeamCall(ShellSeams.Session.IsToolOperationBusy, false) || !QFileInfo::exists(fileName) || !m_OpenLock)
        return;
    // Keeps a second thread out without waiting for the lock. The mutex is recursive, so on the
    // same thread it would let a nested call through; there the test of the command nesting above
    // does that work.
    std::unique_lock lock(*m_OpenLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    RunCommand([&fileName] {
        // The names can come from a command line, so a switch is passed over even if a file of
        // that name exists.
        if (fileName.isEmpty() || IsSwitchArgument(fileName))
            return;
        switch (OpenFileKindOf(fileName)) {
        case ofIgnore:
            return;
        case ofPlayEvents:
            SeamRun(ShellSeams.Tools.BeginWaitCursor);
            SeamRun(ShellSeams.History.PlayEventFile, fileName);
            // Playing ends the wait cursor itself before its report.
            SeamRun(ShellSeams.Tools.ResetWaitCursor);
            return;
        case ofDocument:
            SeamRun(ShellSeams.Tools.BeginWaitCursor);
            // Only a file that was opened goes to the recent files, so failed ones don't push out
            // good entries.
            if (SeamCall(ShellSeams.Files.OpenImageFile, false, fileName) && SessionManager != nullptr)
                SessionManager->FileMRU()->AddFile(fileName);
            SeamRun(ShellSeams.Tools.EndWaitCursor);
            return;
        }
    });
    // Released before events are processed. These may bring the next file, which would find the
    // lock taken, or close the window, which destroys the mutex.
    lock.unlock();
    QCoreApplication::processEvents();
}

// ---- Closing

bool TMainForm::TntFormCloseQuery()
{
    // Playback runs below this call on the main thread: the program stays.
    if (!IsReadyForUserAction() || PlayingEvents())
        return false;
    SeamRun(ShellSeams.Tools.BeginWaitCursor);
    // Errors are not shown here. Whether the program may close is judged below by the windows that
    // are left, so a refused or failed closing keeps it open.
    CloseAllDocuments(false);
    SeamRun(ShellSeams.Tools.EndWaitCursor);
    return DocumentWindows().isEmpty();
}

// Saves and frees what the start-up set up. The order matters: files from outside are shut out
// first, the state is set to 2, then things are saved and freed, and the lock against a second
// start goes last.
void TMainForm::FormClose()
{
    // Each step runs on its own: one that fails is reported and the rest
    // still save and release what they own.
    auto step = [](const std::function<void()>& work) {
        try {
            work();
        } catch (...) {
            ShowUnknownError(false, 19);
        }
    };
    // Without the lock OpenFile returns at once, so no file can be opened while the steps below
    // take the program apart.
    step([this] { m_OpenLock.reset(); });
    step([] { SeamRun(ShellSeams.Files.ClipboardStopViewer); });
    step([] { SeamRun(ShellSeams.Files.ClipboardClear); });
    step([] { SeamRun(ShellSeams.Session.SetApplicationState, 2); });
    step([] { SeamRun(ShellSeams.Units.DisableFileDrop); });
    step([] { SeamRun(ShellSeams.Presets.FreePaintCore); });
    step([] { SeamRun(ShellSeams.Files.UnloadPlugins); });
    step([] { SeamRun(ShellSeams.Session.SaveSession); });
    step([] { SeamRun(ShellSeams.Palettes.SaveAndFreePalettes, AppEnvironment.ProfileMode == pmNormal); });
    step([] { SeamRun(ShellSeams.Presets.SaveBrushSettingsCache); });
    step([] { SeamRun(ShellSeams.Presets.PresetImgCacheSave, PreviewCacheFile()); });
    step([this] {
        // In full-screen mode the window's geometry is that of the screen, so it isn't saved and
        // the last stored placement stays. Portable and temporary profiles save none.
        if (AppEnvironment.ProfileMode == pmNormal && !m_FullScreen.On && PreferencesManager != nullptr) {
            TPlacedMainWindow placed(this);
            PreferencesManager->SaveMainWindowPlacement(placed, QStringLiteral("MainWindow"));
        }
    });
    step([] { SeamRun(ShellSeams.Palettes.FormDestroyed); });
    // Last, so that a second start isn't let in as a new instance while this one is still writing
    // its settings.
    step([] { SeamRun(ShellSeams.Units.ReleaseSingleInstanceMutex); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A further close event after the shutdown is accepted without running the steps again, which
    // would free things twice.
    if (m_Closed) {
        event->accept();
        return;
    }
    if (!TntFormCloseQuery()) {
        event->ignore();
        return;
    }
    // Set before FormClose, so that a close event that arrives during the steps doesn't start them
    // a second time.
    m_Closed = true;
    FormClose();
    event->accept();
}

// ---- File commands

QString NextIterativeFileName(const QString& path)
{
    // Without a slash the index is -1, so the folder becomes empty and the whole path is taken as
    // the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    if (dot >= 0)
        name.truncate(dot);
    // A counter is recognized by an underscore just before the last three characters. "Pic.png"
    // and "Pic_1.png" have none and become "Pic_001.png" and "Pic_1_001.png".
    if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('_'))
        return folder + name + QStringLiteral("_001") + extension;
    const QString digits = name.right(3);
    bool isNumber = true;
    for (QChar c : digits)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // "Pic_007.png" gives 8 and becomes "Pic_008.png". Three characters that are not all digits
    // count as 0 and are replaced, so "Pic_abc.png" becomes "Pic_001.png".
    const int32_t next = (isNumber ? digits.toInt() : 0) + 1;
    // Filled up to three digits. After 999 comes 1000, so "Pic_999" becomes "Pic_1000"; its
    // underscore no longer stands where it is looked for, and the name after that is
    // "Pic_1000_001".
    const QString counter = (next < 10 ? QStringLiteral("00") : next < 100 ? QStringLiteral("0") : QString())
                            + QString::number(next);
    return folder + name.left(name.size() - 3) + counter + extension;
}

// True when the file may be written. A file that doesn't exist needs no question, and any answer
// but Yes, a closed dialog included, counts as no.
bool ConfirmOverwrite(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    // The name is put in after the translation, because the sentence with its placeholder is what
    // gets looked up.
    const QString text = TranslateText(QStringLiteral("Eine Datei \"%s\" ist schon vorhanden.\rSoll diese überschrieben werden?"))
                             .replace(QStringLiteral("%s"), QFileInfo(path).fileName());
    return MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
}

// Finds the entry of the save dialog's filter that fits the document's present extension, so that
// saving again proposes the same format.
int32_t TMainForm::FilterIndexForDocument(TPaintForm* window) const
{
    const QString fileName = GetDocumentFileName(window);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    // A dot counts only behind the last slash. In "/work.old/picture" it belongs to the folder,
    // and the extension stays empty.
    const QString extension = dot > slash ? UpperCaseUnits(fileName.mid(dot)) : QString();
    const QStringList parts = SeamCall(ShellSeams.Files.SaveDialogFilter, QString()).split(QLatin1Char('|'));
    // The filter alternates between descriptions and patterns, so patterns stand at the odd
    // places. With "A|*.aaa|B|*.bbb;*.bb" and a file "x.bb", pair 1 has the pattern "*.bb";
    // without its star it matches, and the result is 2, as the dialog counts from 1.
    for (qsizetype pair = 0; pair * 2 + 1 < parts.size(); ++pair)
        for (const QString& pattern : parts.at(pair * 2 + 1).split(QLatin1Char(';')))
            if (!extension.isEmpty() && UpperCaseUnits(pattern.mid(1)) == extension)
                return int32_t(pair + 1);
    // An unknown or missing extension gets the first entry.
    return 1;
}

namespace {

void AddRecentFile(const QString& path)
{
    if (SessionManager != nullptr)
        SessionManager->FileMRU()->AddFile(path);
}

// Saves the window under the name under the wait cursor; the name goes to
// the recent files when saving succeeds.
void SaveDocumentAs(TPaintForm* window, const QString& fileName)
{
    // The cursor isn't ended here. Callers run this inside RunCommand, and EndCommand resets it,
    // also when saving throws.
    SeamRun(ShellSeams.Tools.BeginWaitCursor);
    // The saver may have changed the extension's letter case: the window
    // carries the name that was written.
    if (SeamCall(ShellSeams.Files.SaveImageFile, false, window, fileName))
        AddRecentFile(GetDocumentFileName(window).isEmpty() ? fileName : GetDocumentFileName(window));
}

// The document save dialog: the proposed name in the start folder.
bool RunDocumentSaveDialog(QString& fileName, int32_t filterIndex, const QString& folder)
{
    TCVSaveDialog dialog(MainForm);
    dialog.SetFileName(fileName);
    dialog.SetFilterIndex(filterIndex);
    dialog.SetInitialDir(folder);
    dialog.SetFilter(SeamCall(ShellSeams.Files.SaveDialogFilter, QString()));
    // On cancel the name is left as it was passed in, and the caller saves nothing.
    if (!dialog.Execute())
        return false;
    fileName = dialog.FileName();
    return true;
}

} // namespace

void TMainForm::MenuOpenClick()
{
    RunCommand([this] {
        QStringList files;
        const QString folder = Options() != nullptr ? Options()->DefaultOpenDir : QString();
        // The hook fills the list and returns false when the user cancels or no hook is set.
        if (!SeamCall(ShellSeams.Files.RunOpenDialog, false, files, folder))
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        // A file that fails with false is skipped and the others are still opened; an exception
        // ends the whole command.
        for (const QString& file : files)
            if (SeamCall(ShellSeams.Files.OpenImageFile, false, file))
                AddRecentFile(file);
    });
}

// Without a window the active document is saved. A given window need not be the active one.
void TMainForm::MenuSaveClick(TPaintForm* window)
{
    if (window == nullptr)
        window = GetActiveDocumentForm();
    if (window == nullptr)
        return;
    // A document not saved yet, or whose file has gone from the disk, needs a name first. The call
    // stands outside a bracket because MenuSaveAsClick opens its own.
    if (!QFileInfo::exists(window->FileName())) {
        MenuSaveAsClick(window);
        return;
    }
    RunCommand([window] {
        // An unchanged document isn't written again, so its file keeps its date.
        if (IsDocumentModified(window) != 0)
            SaveDocumentAs(window, window->FileName());
    });
}

void TMainForm::MenuSaveAsClick(TPaintForm* target)
{
    // BeginCommand runs hooks before the body, and the window could be gone by then. The guarded
    // pointer is null in that case.
    QPointer<TPaintForm> chosen(target);
    RunCommand([this, chosen, target] {
        // The raw pointer only tells whether a window was asked for. If that window has vanished
        // nothing is saved, instead of the active document being saved in its place.
        TPaintForm* window = target != nullptr ? chosen.data() : GetActiveDocumentForm();
        if (window == nullptr)
            return;
        // The extension is left out of the proposal; the filter index carries the present format
        // instead.
        QString name = RemoveFileExtension(QFileInfo(window->FileName()).fileName());
        const QString folder = Options() != nullptr ? Options()->DefaultSaveDir : QString();
        const int32_t filterIndex = FilterIndexForDocument(window);
        // The hook, if set, takes the place of the built-in dialog. Both change the name in place
        // and return false on cancel.
        const bool chosen = ShellSeams.Files.RunSaveDialog ? ShellSeams.Files.RunSaveDialog(name, filterIndex, folder)
                                                           : RunDocumentSaveDialog(name, filterIndex, folder);
        if (chosen)
            SaveDocumentAs(window, name);
    });
}

void TMainForm::MenuIterativeSaveClick()
{
    TPaintForm* window = GetActiveDocumentForm();
    if (window == nullptr)
        return;
    // A number can only be added to a file that exists. Otherwise this goes by way of
    // MenuSaveClick, which asks for a name.
    if (!QFileInfo::exists(window->FileName())) {
        MenuSaveClick();
        return;
    }
    RunCommand([window] {
        // No new version is written for a document without changes.
        if (IsDocumentModified(window) == 0)
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        const QString next = NextIterativeFileName(window->FileName());
        // If the next number is already taken the user is asked. After a no, nothing is saved and
        // no higher number is tried.
        if (ConfirmOverwrite(next))
            SaveDocumentAs(window, next);
    });
}

void TMainForm::MenuRecentFilesClick()
{
    // With an empty list the submenu is left as it stands.
    if (SessionManager == nullptr || SessionManager->FileMRU()->Count() == 0)
        return;
    QMenu* menu = FindMenuItem(QStringLiteral("MenuRecentFiles"))->menu();
    const QList<QAction*> items = menu->actions();
    // Removes the entries of the previous opening. The last two rows are the separator and the
    // item for clearing the list; the loop stops before them, and the names are tested as well.
    // Deleting an action also takes it out of its menu.
    for (qsizetype i = 0; i + 2 < items.size(); ++i)
        if (items.at(i)->objectName() != QLatin1String("MenuSeperator41")
            && items.at(i)->objectName() != QLatin1String("MenuClearFileHistory"))
            delete items.at(i);
    const TCVFileMRUManager& list = *SessionManager->FileMRU();
    // Runs from the end because each item is inserted at the top. With three files the indexes 2,
    // 1 and 0 go in, and the menu shows 1, 2 and 3 from top to bottom.
    for (int32_t index = list.Count() - 1; index >= 0; --index) {
        const QString& path = list.Item(index);
        // Longer paths are cut to their first three characters and the file name, so
        // "/home/.../pic.png" is shown as "/ho../pic.png". The item still opens the full path,
        // because it works by index.
        const QString shown = path.size() > 110 ? path.left(3) + QStringLiteral("../") + QFileInfo(path).fileName() : path;
        auto* item = new TCVMenuItem(menu);
        item->setObjectName(QStringLiteral("MenuRecentFilesItem") + QString::number(index));
        item->setText(QString::number(index + 1) + QLatin1Char(' ') + shown);
        item->setData(index);
        // The entries change with each opening, so a shortcut bound to one would soon lead to a
        // different file.
        item->SetShortcutMode(msNone);
        connect(item, &QAction::triggered, this, [this, index] { MenuRecentFilesItemClick(index); });
        menu->insertAction(menu->actions().value(0), item);
    }
}

void TMainForm::MenuRecentFilesItemClick(int32_t index)
{
    RunCommand([index] {
        // Tested again at the time of the click, since the list may have become shorter after the
        // menu was built.
        if (SessionManager == nullptr || index < 0 || index >= SessionManager->FileMRU()->Count())
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        // A copy, not a reference: AddRecentFile changes the list that the name comes from.
        const QString path = SessionManager->FileMRU()->Item(index);
        if (SeamCall(ShellSeams.Files.OpenImageFile, false, path))
            AddRecentFile(path);
    });
}

void TMainForm::MenuClearFileHistoryClick()
{
    RunCommand([] {
        if (SessionManager != nullptr)
            SessionManager->FileMRU()->ClearList();
    });
}

// ---- Edit, view and help commands

void TMainForm::MenuPurgeHistoryClick()
{
    RunCommand([] {
        TPaintForm* window = GetActiveDocumentForm();
        if (window == nullptr)
            return;
        // Purging can't be undone, so it is confirmed before anything is touched.
        if (!ConfirmPurge())
            return;
        // The wait cursor ends with the purge, also when it fails: a cursor
        // left waiting would stay for the rest of the session.
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        try {
            if (TCVUndoRedoManager* history = GetDocumentUndoManager(window))
                history->ClearHistory();
        } catch (...) {
            // The exception goes on to RunCommand, which shows it; the palettes are then not
            // updated.
            SeamRun(ShellSeams.Tools.EndWaitCursor);
            throw;
        }
        SeamRun(ShellSeams.Tools.EndWaitCursor);
        UpdatePalettesForDocument(window, 2, 4);
    });
}

namespace {

// The show/hide commands of the view aids: under the wait cursor the aid of
// the active document window is switched, the document counts as changed and
// the view is painted again.
void ToggleViewAid(TMainForm* form, const std::function<void(TPaintForm* window)>& toggle)
{
    // The toggle can be captured by reference because RunCommand returns only after the body has
    // run.
    form->RunCommand([&toggle] {
        TPaintForm* window = GetActiveDocumentForm();
        if (window == nullptr)
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        toggle(window);
        MarkDocumentModified(window, 1);
        SeamRun(ShellSeams.Tools.EndWaitCursor);
        // Repainted after the switch, so the view shows the new state; if the toggle throws,
        // neither the mark nor the repaint happens.
        RefreshDocumentView(window, 0);
    });
}

// What the guide commands change afterwards: the document, the view and the
// history palette.
void GuidesChanged(TPaintForm* window)
{
    MarkDocumentModified(window, 1);
    RefreshDocumentView(window, 0);
    UpdatePalettesForDocument(window, 2, 4);
}

} // namespace

void TMainForm::MenuShowHideGridClick()
{
    ToggleViewAid(this, [](TPaintForm* window) { SetGridVisible(window, !IsGridVisible(window)); });
}

void TMainForm::MenuShowHideGuidesClick()
{
    ToggleViewAid(this, [](TPaintForm* window) { SetGuidesVisible(window, !AreGuidesVisible(window)); });
}

void TMainForm::MenuShowHidePerspectiveGridClick()
{
    ToggleViewAid(this, [](TPaintForm* window) {
        // The two directions to show come from the stored presets, or from the default values when
        // the hook isn't set.
        const TFGEPerspectiveGridValues values =
            SeamCall<TFGEPerspectiveGridValues>(ShellSeams.Presets.PerspectiveGridValues, TFGEPerspectiveGridValues {});
        SetPerspectiveGridVisible(window, !IsPerspectiveGridVisible(window), values.ShowVertical,
                                  values.ShowHorizontal);
        // Switching the grid with its own tool active turns editing on again, so that the tool can
        // go on working with it.
        if (SeamCall<int32_t>(ShellSeams.Tools.ActiveToolIndex, -1) == tiPerspectiveGrid)
            SetPerspectiveGridEditing(window, true);
    });
}

// Locking is neither recorded as an undo step nor followed by a repaint or a changed mark, unlike
// the other guide commands.
void TMainForm::MenuLockGuidesClick()
{
    RunCommand([] {
        if (TPaintForm* window = GetActiveDocumentForm())
            SetGuidesLocked(window, !AreGuidesLocked(window));
    });
}

void TMainForm::MenuClearGuidesClick()
{
    RunCommand([] {
        TPaintForm* window = GetActiveDocumentForm();
        if (window == nullptr)
            return;
        SeamRun(ShellSeams.Tools.BeginWaitCursor);
        // Recorded before the guides are cleared, because the step has to hold them to bring them
        // back.
        RecordClearGuidesUndo(window, TranslateText(QStringLiteral("Hilfslinien löschen")));
        ClearGuides(window);
        SeamRun(ShellSeams.Tools.EndWaitCursor);
        GuidesChanged(window);
    });
}

void TMainForm::MenuNewGuideClick()
{
    RunCommand([this] {
        // Both values are the dialog's start values as well as its results: position 0 and a
        // vertical guide unless the user changes them. They are passed by reference.
        int32_t position = 0;
        uint8_t kind = kGuideVertical;
        if (!SeamCall<bool>(ShellSeams.Dialogs.AddGuideDialog, false, this, position, kind))
            return;
        // Looked up after the dialog, so the guide goes to the document that is active when the
        // dialog closes.
        TPaintForm* window = GetActiveDocumentForm();
        if (window == nullptr)
            return;
        // The step holds the guides as they were, so that undoing it removes the new one.
        RecordNewGuideUndo(window, TranslateText(QStringLiteral("Neue Hilfslinie")));
        AddGuide(window, position, kind);
        GuidesChanged(window);
    });
}

namespace {

// The help's contents page: program folder, "Help" and the help the
// translated file name names.
QString HelpFile()
{
    // The file name is itself a translatable text, so each language can name its own help. When no
    // page name results, the path stays empty and no help is shown.
    const QString page = HelpContentsPageName(TranslateText(QStringLiteral("Corvenna_en.chm")));
    return page.isEmpty() ? QString() : AppEnvironment.ProgramFolder + QStringLiteral("/Help/") + page;
}

// Shows a page of the help file; nothing when the file is missing.
void ShowHelpFile(const std::function<void(const QString& file)>& show)
{
    // Both help commands come through here and differ only in the hook they pass, so a missing
    // help file is handled in one place.
    const QString file = HelpFile();
    if (!file.isEmpty() && QFileInfo::exists(file))
        SeamRun(show, file);
}

} // namespace

void TMainForm::MenuHelpContentClick()
{
    RunCommand([] { ShowHelpFile(ShellSeams.Units.ShowHelpContents); });
}

void TMainForm::MenuHelpIndexClick()
{
    RunCommand([] { ShowHelpFile(ShellSeams.Units.ShowHelpIndex); });
}
