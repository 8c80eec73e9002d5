// One painter's session through the whole program: it starts as its
// executable starts it, in a fresh profile, and is then used only through its
// main window, menus, dialogs, palettes and pointer events, as a painter uses
// it. Every step checks what the painter would see.

#include "BitmapPixels.h"
#include "ModalDriver.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVLayerPaletteTables.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpinEditEx.h"
#include "dialogs/ImagePrintLib.h"
#include "dialogs/NewImageFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Utils.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/ColorConversionLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "presets/ColorManager.h"
#include "shell/MainFormUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/CVPaletteFrame.h"
#include "tools/ToolManager.h"
#include "shell/PaintFormUnit.h"
#include "foundation/HashLib.h"
#include "history/EventHolder.h"
#include "history/UndoRedoManager.h"
#include "shell/DebugLib.h"
#include "shell/SessionManager.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellSeams.h"
#include "presets/PresetServices.h"
#include "shell/SingleInstanceLib.h"
#include "shell/StartupSequence.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointingDevice>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace {

// The layers of a document as a painter sees them.
struct TLayerLook
{
    QString Name;
    TFGEBlendMode BlendMode = bmBlend;
    uint32_t Opacity = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 4;
    std::vector<uint8_t> Pixels;   // B, G, R (, A)
};

std::vector<TLayerLook> LayersOf(TPaintForm* window)
{
    std::vector<TLayerLook> layers;
    for (int32_t i = 0; i < GetLayerCount(window->Context()); ++i) {
        TCVLayer* layer = GetLayer(window->Context(), i);
        TFGEBitmap* bitmap = layer->Bitmap();
        layers.push_back({layer->Name(), bitmap->BlendMode(), bitmap->MasterAlpha(), bitmap->Width(),
                          bitmap->Height(), bitmap->BytesPerPixel(), ReadPixels(bitmap)});
    }
    return layers;
}

// The merged picture on a transparent ground, as the image savers get it.
std::vector<uint8_t> CompositeOf(TPaintForm* window)
{
    TFGEDocument* document = window->Context()->Document;
    TFGEBitmap bitmap;
    bitmap.SetSize(document->Width(), document->Height(), pfRGBA);
    bitmap.FillRGBA(0);
    RenderImageToBitmap(window->Context(), &bitmap, kRenderFreshComposite);
    return ReadPixels(&bitmap);
}

// Equal pixel lists; otherwise how many pixels differ and the first one.
::testing::AssertionResult SamePixels(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                      size_t bytesPerPixel = 4)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i + bytesPerPixel <= actual.size(); i += bytesPerPixel)
        if (std::memcmp(&actual[i], &expected[i], bytesPerPixel) != 0 && differing++ == 0)
            first = i;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    auto bytes = [&](const std::vector<uint8_t>& pixels) {
        std::string text;
        for (size_t k = 0; k < bytesPerPixel; ++k)
            text += (k ? "," : "") + std::to_string(pixels[first + k]);
        return text;
    };
    return ::testing::AssertionFailure() << differing << " pixels differ, the first is pixel " << first / bytesPerPixel
                                         << ": " << bytes(actual) << " instead of " << bytes(expected);
}

// The pixel (x, y) of a layer, B, G, R, A.
std::array<uint8_t, 4> PixelAt(TCVLayer* layer, int32_t x, int32_t y)
{
    std::array<uint8_t, 4> pixel {};
    ReadBitmapPixel(x, y, layer->Bitmap(), pixel.data());
    return pixel;
}

// Handles events until done() holds; false when it did not within the time.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The drawing thread has handed every point over and the stroke has ended.
bool WaitForStrokeEnd()
{
    return WaitUntil([] {
        return PaintCore->PointsHolder->Points->Count() == 0 && !SessionManager->ToolOperationBusy();
    });
}

// A left click as the window system delivers it, with the cursor moved there.
void Click(QWidget* widget, QPoint local = QPoint(-1, -1))
{
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    QWidget* top = widget->window();
    QCursor::setPos(widget->mapToGlobal(local));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, local));
}

void TypeInto(QLineEdit* edit, const QString& text, bool enter)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
}

// What a dialog says: the texts of its labels.
QString Texts(QWidget* dialog)
{
    QString text;
    for (auto* label : dialog->findChildren<QLabel*>())
        text += label->text() + QLatin1Char(' ');
    return text.trimmed();
}

// A modal act: chooses the file in the file dialog and accepts it.
std::function<void(QWidget*)> ChooseFile(const QString& path)
{
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "a file dialog, not " << modal->metaObject()->className();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // The painter goes to the folder, then types the name.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        TypeInto(edit, QFileInfo(path).fileName(), false);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                               : QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        // The German interface gets Qt's own dialogs in German as well.
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            EXPECT_EQ(cancel->text(), QStringLiteral("Abbrechen"));
        ASSERT_TRUE(accept->isEnabled()) << "the name " << path.toStdString() << " is taken";
        accept->click();
    };
}

// A modal act: presses the message form's button of that name ("Yes", "No", "OK").
std::function<void(QWidget*)> Answer(const char* button)
{
    return [button](QWidget* modal) {
        auto* target = modal->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << "no button " << button << " in " << modal->objectName().toStdString() << ": "
                                   << Texts(modal).toStdString();
        Click(target);
    };
}

// Opens the menu (its items take their state then) and runs the item.
void Choose(const char* menu, const char* item)
{
    QAction* top = MainForm->FindMenuItem(QString::fromLatin1(menu));
    ASSERT_NE(top, nullptr) << menu;
    ASSERT_NE(top->menu(), nullptr) << menu;
    emit top->menu()->aboutToShow();
    QAction* action = MainForm->FindMenuItem(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    ASSERT_TRUE(action->isEnabled()) << item << " is greyed out";
    action->trigger();
    emit top->menu()->aboutToHide();
}

// A modal act: presses the OK button of the program's own dialogs and notes
// ("OKBtn") or of its message form ("OK").
void PressOK(QWidget* modal)
{
    auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OKBtn"));
    if (ok == nullptr)
        ok = modal->findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr) << "no OK button in " << modal->objectName().toStdString();
    ok->click();
}

// Every hook by which the shell calls the other subsystems. Each table has
// as many entries as its hook group has members (checked when compiling), so
// that a hook added to a group must be added here.
#define CV_SHELL_HOOK(group, name) {#group "." #name, [] { return bool(ShellSeams.group.name); }}
struct TNamedHook
{
    const char* Name;
    bool (*Filled)();
};

static_assert(sizeof(TShellToolSeams) == 23 * sizeof(std::function<void()>), "Tools: a hook is missing from the list");
static_assert(sizeof(TShellHistorySeams) == 6 * sizeof(std::function<void()>), "History: a hook is missing from the list");
static_assert(sizeof(TShellSessionSeams) == 12 * sizeof(std::function<void()>), "Session: a hook is missing from the list");
static_assert(sizeof(TShellFileSeams) == 14 * sizeof(std::function<void()>), "Files: a hook is missing from the list");
static_assert(sizeof(TShellOperationSeams) == 2 * sizeof(std::function<void()>), "Operations: a hook is missing from the list");
static_assert(sizeof(TShellPresetSeams) == 14 * sizeof(std::function<void()>), "Presets: a hook is missing from the list");
static_assert(sizeof(TShellPaletteSeams) == 33 * sizeof(std::function<void()>), "Palettes: a hook is missing from the list");
static_assert(sizeof(TShellDialogSeams) == 7 * sizeof(std::function<void()>), "Dialogs: a hook is missing from the list");
static_assert(sizeof(TShellUnitSeams) == 21 * sizeof(std::function<void()>), "Units: a hook is missing from the list");
static_assert(sizeof(TShellMenuStateSeams) == 11 * sizeof(std::function<void()>), "MenuState: a hook is missing from the list");
const TNamedHook ShellHooks[] = {
    CV_SHELL_HOOK(Tools, HasActiveTool),
    CV_SHELL_HOOK(Tools, ActiveToolIndex),
    CV_SHELL_HOOK(Tools, ActiveToolFlags),
    CV_SHELL_HOOK(Tools, CommandStateChanged),
    CV_SHELL_HOOK(Tools, CloseQuery),
    CV_SHELL_HOOK(Tools, IsIdle),
    CV_SHELL_HOOK(Tools, GetCursor),
    CV_SHELL_HOOK(Tools, UpdateCursor),
    CV_SHELL_HOOK(Tools, MouseEnter),
    CV_SHELL_HOOK(Tools, MouseLeave),
    CV_SHELL_HOOK(Tools, ViewChanged),
    CV_SHELL_HOOK(Tools, ResetViewRotation),
    CV_SHELL_HOOK(Tools, CreateTools),
    CV_SHELL_HOOK(Tools, CreateDevices),
    CV_SHELL_HOOK(Tools, SetActiveForm),
    CV_SHELL_HOOK(Tools, ClearActiveForm),
    CV_SHELL_HOOK(Tools, RegisterCursors),
    CV_SHELL_HOOK(Tools, BeginWaitCursor),
    CV_SHELL_HOOK(Tools, EndWaitCursor),
    CV_SHELL_HOOK(Tools, ResetWaitCursor),
    CV_SHELL_HOOK(Tools, SetScreenCursor),
    CV_SHELL_HOOK(Tools, InstallToolChangedHandler),
    CV_SHELL_HOOK(Tools, PickCompositeColor),
    CV_SHELL_HOOK(History, CreateEventHolder),
    CV_SHELL_HOOK(History, FreeEventHolder),
    CV_SHELL_HOOK(History, EventProtectionState),
    CV_SHELL_HOOK(History, RegisterEventClasses),
    CV_SHELL_HOOK(History, PlayingNewOrLoadImageEvent),
    CV_SHELL_HOOK(History, PlayEventFile),
    CV_SHELL_HOOK(Session, SetApplicationState),
    CV_SHELL_HOOK(Session, ApplicationState),
    CV_SHELL_HOOK(Session, IsPlayingEvents),
    CV_SHELL_HOOK(Session, IsToolOperationBusy),
    CV_SHELL_HOOK(Session, IsPointerDragBusy),
    CV_SHELL_HOOK(Session, ResetBusyState),
    CV_SHELL_HOOK(Session, SetActiveDocument),
    CV_SHELL_HOOK(Session, ActiveDocumentId),
    CV_SHELL_HOOK(Session, InstallActiveDocumentHandler),
    CV_SHELL_HOOK(Session, LoadSession),
    CV_SHELL_HOOK(Session, SaveSession),
    CV_SHELL_HOOK(Session, LoadFileMRU),
    CV_SHELL_HOOK(Files, InitPlugins),
    CV_SHELL_HOOK(Files, UnloadPlugins),
    CV_SHELL_HOOK(Files, BroadcastCommand),
    CV_SHELL_HOOK(Files, InstallColorSelectorHandler),
    CV_SHELL_HOOK(Files, ClipboardStartViewer),
    CV_SHELL_HOOK(Files, ClipboardStopViewer),
    CV_SHELL_HOOK(Files, ClipboardClear),
    CV_SHELL_HOOK(Files, SaveCommand),
    CV_SHELL_HOOK(Files, OpenImageFile),
    CV_SHELL_HOOK(Files, SaveImageFile),
    CV_SHELL_HOOK(Files, SaveDialogFilter),
    CV_SHELL_HOOK(Files, OpenDialogFilter),
    CV_SHELL_HOOK(Files, RunOpenDialog),
    CV_SHELL_HOOK(Files, RunSaveDialog),
    CV_SHELL_HOOK(Operations, SetSelectionOutlineVisible),
    CV_SHELL_HOOK(Operations, TransparentFillValue),
    CV_SHELL_HOOK(Presets, PresetImgCacheOpen),
    CV_SHELL_HOOK(Presets, PresetImgCacheSave),
    CV_SHELL_HOOK(Presets, LoadImageSizePresets),
    CV_SHELL_HOOK(Presets, LoadPerspectiveGridPresets),
    CV_SHELL_HOOK(Presets, PerspectiveGridValues),
    CV_SHELL_HOOK(Presets, StorePerspectiveGridValues),
    CV_SHELL_HOOK(Presets, ColorManagerLoadSettings),
    CV_SHELL_HOOK(Presets, ColorSetLoadUserSet),
    CV_SHELL_HOOK(Presets, LoadPresetLibrary),
    CV_SHELL_HOOK(Presets, CreatePaintCore),
    CV_SHELL_HOOK(Presets, FreePaintCore),
    CV_SHELL_HOOK(Presets, LoadBrushes),
    CV_SHELL_HOOK(Presets, BuildStartBrushes),
    CV_SHELL_HOOK(Presets, SaveBrushSettingsCache),
    CV_SHELL_HOOK(Palettes, CreatePalettes),
    CV_SHELL_HOOK(Palettes, SaveAndFreePalettes),
    CV_SHELL_HOOK(Palettes, EnableAllPalettes),
    CV_SHELL_HOOK(Palettes, DisableAllPalettes),
    CV_SHELL_HOOK(Palettes, FormCreated),
    CV_SHELL_HOOK(Palettes, FormDestroyed),
    CV_SHELL_HOOK(Palettes, AppActivated),
    CV_SHELL_HOOK(Palettes, AppDeactivated),
    CV_SHELL_HOOK(Palettes, RestoreTopMosts),
    CV_SHELL_HOOK(Palettes, NormalizeTopMosts),
    CV_SHELL_HOOK(Palettes, SyncToolPalettes),
    CV_SHELL_HOOK(Palettes, SyncToolPropertiesPalette),
    CV_SHELL_HOOK(Palettes, AttachActiveDocument),
    CV_SHELL_HOOK(Palettes, DetachDocument),
    CV_SHELL_HOOK(Palettes, GetLayerColorLabel),
    CV_SHELL_HOOK(Palettes, NavigatorViewChanged),
    CV_SHELL_HOOK(Palettes, SetImpastoLighting),
    CV_SHELL_HOOK(Palettes, ApplyDockOffsets),
    CV_SHELL_HOOK(Palettes, ZoomInCommand),
    CV_SHELL_HOOK(Palettes, ZoomOutCommand),
    CV_SHELL_HOOK(Palettes, FitToWindow),
    CV_SHELL_HOOK(Palettes, ActualPixels),
    CV_SHELL_HOOK(Palettes, ZoomToPrintSize),
    CV_SHELL_HOOK(Palettes, HistoryStepBack),
    CV_SHELL_HOOK(Palettes, HistoryStepForward),
    CV_SHELL_HOOK(Palettes, LayerPaletteDocumentChanged),
    CV_SHELL_HOOK(Palettes, HistoryPaletteDocumentChanged),
    CV_SHELL_HOOK(Palettes, SelectionPaletteDocumentChanged),
    CV_SHELL_HOOK(Palettes, NavigatorRebuildPreview),
    CV_SHELL_HOOK(Palettes, InfoShowImageSize),
    CV_SHELL_HOOK(Palettes, InfoShowCursorPosition),
    CV_SHELL_HOOK(Palettes, InfoShowColorValues),
    CV_SHELL_HOOK(Palettes, DropperModeItemClick),
    CV_SHELL_HOOK(Dialogs, CreateAboutForm),
    CV_SHELL_HOOK(Dialogs, AboutCommand),
    CV_SHELL_HOOK(Dialogs, NewCommand),
    CV_SHELL_HOOK(Dialogs, OpenCommand),
    CV_SHELL_HOOK(Dialogs, AddGuideDialog),
    CV_SHELL_HOOK(Dialogs, PreferencesCommand),
    CV_SHELL_HOOK(Dialogs, PresetManagerCommand),
    CV_SHELL_HOOK(Units, SetShortcutsEnabled),
    CV_SHELL_HOOK(Units, RegisterCustomCommand),
    CV_SHELL_HOOK(Units, LoadShortcuts),
    CV_SHELL_HOOK(Units, ApplyShortcutsToMainMenu),
    CV_SHELL_HOOK(Units, ShortcutEditorCommand),
    CV_SHELL_HOOK(Units, ProcessResetSwitches),
    CV_SHELL_HOOK(Units, ResetProfileIfShiftHeld),
    CV_SHELL_HOOK(Units, EnableFileDrop),
    CV_SHELL_HOOK(Units, DisableFileDrop),
    CV_SHELL_HOOK(Units, SetDDEReady),
    CV_SHELL_HOOK(Units, InstallDDEOpenHandler),
    CV_SHELL_HOOK(Units, InstallSingleInstanceReceiver),
    CV_SHELL_HOOK(Units, ReleaseSingleInstanceMutex),
    CV_SHELL_HOOK(Units, EnableProgress),
    CV_SHELL_HOOK(Units, EndProgress),
    CV_SHELL_HOOK(Units, ProgressShownIn),
    CV_SHELL_HOOK(Units, CopyImpastoSettings),
    CV_SHELL_HOOK(Units, ShowImpastoSettings),
    CV_SHELL_HOOK(Units, ShowPerspectiveGridSettings),
    CV_SHELL_HOOK(Units, ShowHelpContents),
    CV_SHELL_HOOK(Units, ShowHelpIndex),
    CV_SHELL_HOOK(MenuState, ActiveEventsLocked),
    CV_SHELL_HOOK(MenuState, HasSavableEvents),
    CV_SHELL_HOOK(MenuState, ClipboardHasContent),
    CV_SHELL_HOOK(MenuState, UpdateWindowMenu),
    CV_SHELL_HOOK(MenuState, CloneSourceForm),
    CV_SHELL_HOOK(MenuState, SetCloneSourceForm),
    CV_SHELL_HOOK(MenuState, ShapeButtonDown),
    CV_SHELL_HOOK(MenuState, DropperModeIndex),
    CV_SHELL_HOOK(MenuState, BrushVariantNames),
    CV_SHELL_HOOK(MenuState, ActiveBrushVariant),
    CV_SHELL_HOOK(MenuState, SelectBrushVariant),
};
#undef CV_SHELL_HOOK

// Hooks that may stay empty in the program, each with the working answer its
// callers fall back on.
const char* const HooksLeftEmpty[] = {
    // New transparent layers are filled with 0 (no tiles), the value the
    // layer palette's new layers get as well.
    "Operations.TransparentFillValue",
    // Save As runs the main window's own save dialog.
    "Files.RunSaveDialog",
    // The docks lie beside the workspace, not over it: the workspace's own
    // area is the free area.
    "Palettes.ApplyDockOffsets",
    // The palette entries of the Window menu are brought up to date by the
    // palettes' own handler of the menu's opening.
    "MenuState.UpdateWindowMenu",
};

// The window that has the keyboard: an open menu's while one is open, else
// the main window.
QWindow* KeyboardWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    return MainForm->windowHandle();
}

// Keys as the window system delivers them: to the window with the keyboard,
// through the application's own delivery (shortcuts first, then the window,
// then its focus widget).
void KeyDown(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool repeat = false)
{
    QTest::simulateEvent(KeyboardWindow(), true, key, modifiers, text, repeat);
}

void KeyUp(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool repeat = false)
{
    QTest::simulateEvent(KeyboardWindow(), false, key, modifiers, text, repeat);
}

void Press(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyDown(key, text, modifiers);
    KeyUp(key, text, modifiers);
}

// A key held down: its press, the release and press pairs with which the
// window system repeats it, and its release.
void Hold(Qt::Key key, int32_t repeats, const QString& text = QString())
{
    KeyDown(key, text);
    for (int32_t i = 0; i < repeats; ++i) {
        KeyUp(key, text, Qt::NoModifier, true);
        KeyDown(key, text, Qt::NoModifier, true);
    }
    KeyUp(key, text);
}

// Presses the title-bar button of a document window, the pointer moved
// there first as a painter's hand moves it.
void PressTitleBarButton(QMdiSubWindow* sub, QStyle::SubControl button)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = int(sub->windowState());
    const QPoint at = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, button, sub).center();
    QWidget* top = sub->window();
    QTest::mouseMove(top->windowHandle(), sub->mapTo(top, at));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, sub->mapTo(top, at));
}

class PainterSession
{
public:
    explicit PainterSession(const QString& folder) : m_Folder(folder) {}

    void Run();
    bool QuitAsked() const { return m_QuitAsked; }

private:
    QString File(const char* name) const { return m_Folder + QLatin1Char('/') + QLatin1String(name); }

    // Runs show() while the acts answer the dialogs it opens, in order; fails
    // when fewer or more dialogs open.
    template<class Show>
    void WithModals(std::vector<std::function<void(QWidget*)>> acts, Show show)
    {
        const size_t expected = acts.size();
        size_t seen = 0;
        std::vector<std::function<void(QWidget*)>> counted;
        for (auto& act : acts)
            counted.push_back([act, &seen](QWidget* modal) {
                ++seen;
                act(modal);
            });
        // A dialog nobody expected fails the step, with what it said.
        counted.push_back([](QWidget* modal) {
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className() << ": "
                          << Texts(modal).toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        DriveModals(std::move(counted), [&] {
            show();
            return 0;
        });
        EXPECT_EQ(seen, expected) << "dialogs that opened";
    }

    QPoint ViewPoint(TPaintForm* window, QPoint image) const;
    void MouseStroke(TPaintForm* window, std::initializer_list<QPoint> imagePoints);
    void TabletStroke(TPaintForm* window, const std::vector<std::pair<QPoint, double>>& samples);

    void FirstStartLayout();
    void EveryHookIsFilled();
    void NewImage();
    void ChooseBrushVariant();
    void ChooseColor();
    void PaintWithMouseAndPen();
    void UndoAndRedo();
    void AddLayerWithModeAndOpacity();
    void SaveAsCVDAndPNG();
    void SaveEvents();
    void ExpectPaintedLayers(TPaintForm* window) const;
    void ReopenAndCompare();
    void PlayEvents();
    void PrintToPDF();
    void SecondNewImage();
    void WindowMenuArrangesAndRestores();
    void KeysReachTheToolOnce();
    void TypeText();
    void EscapeClosesMenu();
    void NoEnabledSubmenuIsEmpty();
    void SecondStartHandsOverFilesWhileBusy();
    void ChangeAndQuit();

    QString m_Folder;
    bool m_QuitAsked = false;
    TPaintForm* m_Window = nullptr;
    TPaintForm* m_Second = nullptr;
    std::vector<TLayerLook> m_Painted;
    std::vector<uint8_t> m_PaintedComposite;
    std::vector<TCVEventRecord> m_Recorded;
    QByteArray m_SavedCvd;
    std::unique_ptr<QPointingDevice> m_Pen;
};

// The records of a window's event list, each with its own copy of the bytes.
std::vector<TCVEventRecord> RecordsOf(TPaintForm* window)
{
    std::vector<TCVEventRecord> records;
    const TCVEventHolder* holder = window->EventHolder();
    for (int32_t i = 0; holder != nullptr && i < holder->Count(); ++i)
        records.push_back({holder->GetRecord(i).Kind,
                           QByteArray(holder->GetRecord(i).Data.constData(), holder->GetRecord(i).Data.size())});
    return records;
}

// Kind, size and bytes of every record, hashed in order.
uint32_t HashOfRecords(const std::vector<TCVEventRecord>& records)
{
    QByteArray all;
    for (const TCVEventRecord& record : records) {
        all.append(char(record.Kind));
        const uint32_t size = uint32_t(record.Data.size());
        all.append(reinterpret_cast<const char*>(&size), 4);
        all.append(record.Data);
    }
    uint32_t hash = 0;
    HashBuffer(all.constData(), all.size(), hash);
    return hash;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPoint PainterSession::ViewPoint(TPaintForm* window, QPoint image) const
{
    const QPoint control = window->FGE()->ImageToControl(image);
    const double ratio = window->FGE()->DevicePixelRatio();
    return QPoint(int32_t(control.x() / ratio), int32_t(control.y() / ratio));
}

void PainterSession::MouseStroke(TPaintForm* window, std::initializer_list<QPoint> imagePoints)
{
    QWidget* view = window->FGE();
    QPoint last = ViewPoint(window, *imagePoints.begin());
    QTest::mouseMove(view, last);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, last);
    for (auto it = imagePoints.begin() + 1; it != imagePoints.end(); ++it) {
        last = ViewPoint(window, *it);
        QTest::mouseMove(view, last);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, last);
    ASSERT_TRUE(WaitForStrokeEnd());
}

// Pen samples as the tablet driver delivers them to the main window: proximity,
// press, moves and release, each with its pressure. A sample nobody took is
// followed by the mouse event Qt makes of it.
void PainterSession::TabletStroke(TPaintForm* window, const std::vector<std::pair<QPoint, double>>& samples)
{
    if (!m_Pen)
        m_Pen = std::make_unique<QPointingDevice>(
            QStringLiteral("Stylus"), 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
            QPointingDeviceUniqueId::fromNumericId(4242));
    QWidget* view = window->FGE();
    QWidget* top = view->window();
    QWindow* handle = top->windowHandle();
    QTabletEvent enter(QEvent::TabletEnterProximity, m_Pen.get(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &enter);
    static ulong time = 1000000;
    for (size_t i = 0; i < samples.size(); ++i) {
        const QEvent::Type type = i == 0                    ? QEvent::TabletPress
                                  : i + 1 == samples.size() ? QEvent::TabletRelease
                                                            : QEvent::TabletMove;
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        const QPoint at = ViewPoint(window, samples[i].first);
        const QPointF local = view->mapTo(top, QPointF(at));
        const QPointF global = view->mapToGlobal(QPointF(at));
        QCursor::setPos(global.toPoint());
        time += 8;
        QTabletEvent event(type, m_Pen.get(), local, global, samples[i].second, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                           buttons);
        event.setTimestamp(time);
        event.setAccepted(false);
        QCoreApplication::sendEvent(handle, &event);
        if (!event.isAccepted()) {
            if (type == QEvent::TabletPress)
                QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
            else if (type == QEvent::TabletRelease)
                QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
            else
                QTest::mouseMove(view, at);
        }
        QCoreApplication::processEvents();
    }
    QTabletEvent leave(QEvent::TabletLeaveProximity, m_Pen.get(), QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &leave);
    ASSERT_TRUE(WaitForStrokeEnd());
}

void PainterSession::NewImage()
{
    const int before = MainForm->DocumentWindows().size();
    WithModals({[](QWidget* modal) {
                   auto* form = qobject_cast<TNewImageForm*>(modal);
                   ASSERT_NE(form, nullptr) << modal->metaObject()->className();
                   TypeInto(form->ImgWidthEdit, QStringLiteral("160"), false);
                   TypeInto(form->ImgHeightEdit, QStringLiteral("120"), false);
                   Click(form->OKBtn);
               }},
               [this] { Choose("MenuFile", "MenuNew"); });
    ASSERT_EQ(MainForm->DocumentWindows().size(), before + 1);
    m_Window = GetActiveDocumentForm();
    ASSERT_NE(m_Window, nullptr);
    TFGEDocument* document = m_Window->Context()->Document;
    EXPECT_EQ(document->Width(), 160);
    EXPECT_EQ(document->Height(), 120);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window->FGE()));
    m_Window->FGE()->setMouseTracking(true);
    EXPECT_EQ(GetLayerCount(m_Window->Context()), 1);
    EXPECT_EQ(IsDocumentModified(m_Window), 0);
}

void PainterSession::ChooseBrushVariant()
{
    ASSERT_NE(BrushPaletteFrame, nullptr);
    TCVResourceBtn* variants = BrushPaletteFrame->BrushVariantSelector;
    ASSERT_GE(variants->Items().size(), 2) << "the factory category has several variants";
    const int32_t chosen = variants->ActiveItem() == 1 ? 0 : 1;
    Click(variants->ArrowButton(), QPoint(7, 14));
    ASSERT_NE(variants->Popup(), nullptr) << "the variant list drops down";
    QListWidget* list = variants->PopupList();
    Click(list->viewport(), list->visualItemRect(list->item(chosen)).center());
    EXPECT_EQ(variants->Popup(), nullptr);
    EXPECT_EQ(variants->ActiveItem(), chosen);
    EXPECT_EQ(BrushLibrary->GetActiveVariantIndex(), chosen);
    EXPECT_EQ(BrushPaletteFrame->BrushVariantNameLab->text(), variants->Items().at(chosen));
}

void PainterSession::ChooseColor()
{
    ASSERT_NE(ColorPaletteFrame, nullptr);
    ColorPaletteFrame->MenuItem(QStringLiteral("MenuWebSlider"))->trigger();
    const char* channels[] = {"C8", "1E", "28"};
    for (int32_t channel = 0; channel < 3; ++channel) {
        QLineEdit* edit = ColorPaletteFrame->WebSlider(channel);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(channels[channel]));
    }
    const TRGBTriple active = ColorManager->GetActiveColor();
    EXPECT_EQ(active.Red, 0xC8);
    EXPECT_EQ(active.Green, 0x1E);
    EXPECT_EQ(active.Blue, 0x28);
}

void PainterSession::PaintWithMouseAndPen()
{
    TCVLayer* layer = GetActiveLayer(m_Window->Context());
    ASSERT_NE(layer, nullptr);
    const std::array<uint8_t, 4> paper = PixelAt(layer, 80, 5);
    MouseStroke(m_Window, {{15, 40}, {50, 42}, {90, 40}, {140, 44}});
    if (::testing::Test::HasFatalFailure())
        return;
    // Red paint on the path (memory order B, G, R, A), paper far from it.
    const std::array<uint8_t, 4> painted = PixelAt(layer, 90, 41);
    EXPECT_GT(int(painted[2]), int(painted[1]) + 40) << "the stroke is red";
    EXPECT_EQ(PixelAt(layer, 80, 5), paper);
    EXPECT_NE(IsDocumentModified(m_Window), 0);

    // The pen presses ever harder from left to right.
    std::vector<std::pair<QPoint, double>> samples;
    for (int32_t x = 15; x <= 145; x += 5)
        samples.push_back({QPoint(x, 90), 0.1 + 0.9 * (x - 15) / 130.0});
    const std::vector<uint8_t> beforePen = ReadPixels(layer->Bitmap());
    TabletStroke(m_Window, samples);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_FALSE(SamePixels(ReadPixels(layer->Bitmap()), beforePen, layer->Bitmap()->BytesPerPixel())) << "the pen painted";
    // The harder the pen presses, the more paint it leaves: the green taken
    // out of the paper, summed down a column across the pen's band.
    auto ink = [&](int32_t x) {
        int32_t sum = 0;
        for (int32_t y = 60; y < 120; ++y)
            sum += paper[1] - PixelAt(layer, x, y)[1];
        return sum;
    };
    EXPECT_GT(ink(30), 0) << "a light touch paints";
    EXPECT_GT(ink(80), ink(30));
    EXPECT_GT(ink(130), 2 * ink(30)) << "a firm press paints much more";
    EXPECT_EQ(PixelAt(layer, 80, 5), paper);
}

void PainterSession::UndoAndRedo()
{
    TCVLayer* layer = GetActiveLayer(m_Window->Context());
    const std::vector<uint8_t> afterPen = ReadPixels(layer->Bitmap());
    Choose("MenuEdit", "MenuUndo");
    const std::vector<uint8_t> undone = ReadPixels(layer->Bitmap());
    EXPECT_FALSE(SamePixels(undone, afterPen, layer->Bitmap()->BytesPerPixel())) << "undo takes the pen stroke back";
    // Only the pen's band changed back: the mouse stroke is still there.
    const std::array<uint8_t, 4> mouse = PixelAt(layer, 90, 41);
    EXPECT_GT(int(mouse[2]), int(mouse[1]) + 40);
    Choose("MenuEdit", "MenuRedo");
    EXPECT_TRUE(SamePixels(ReadPixels(layer->Bitmap()), afterPen, layer->Bitmap()->BytesPerPixel())) << "redo puts it back exactly";
}

void PainterSession::AddLayerWithModeAndOpacity()
{
    ASSERT_NE(LayerPaletteFrame, nullptr);
    const int32_t before = GetLayerCount(m_Window->Context());
    Click(LayerPaletteFrame->NewLayerBtn());
    ASSERT_EQ(GetLayerCount(m_Window->Context()), before + 1);
    TCVLayer* layer = GetActiveLayer(m_Window->Context());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(GetActiveLayerIndex(m_Window->Context()), before) << "the new layer lies on top and is active";

    // Multiply, chosen with the arrow keys in the mode list.
    QComboBox* modes = LayerPaletteFrame->BlendmodeBox();
    int32_t multiply = -1;
    for (int32_t i = 0; i < modes->count(); ++i)
        if (ListIndexToBlendMode(i) == bmMultiply)
            multiply = i;
    ASSERT_GE(multiply, 0);
    modes->setFocus();
    while (modes->currentIndex() < multiply)
        QTest::keyClick(modes, Qt::Key_Down);
    while (modes->currentIndex() > multiply)
        QTest::keyClick(modes, Qt::Key_Up);
    EXPECT_EQ(layer->Bitmap()->BlendMode(), bmMultiply);

    TypeInto(LayerPaletteFrame->OpacitySlider(), QStringLiteral("50"), true);
    EXPECT_EQ(layer->Bitmap()->MasterAlpha(), 128u);

    // A stroke on the new layer: the layer below keeps its pixels.
    TCVLayer* below = GetLayer(m_Window->Context(), before - 1);
    const std::vector<uint8_t> belowPixels = ReadPixels(below->Bitmap());
    MouseStroke(m_Window, {{40, 10}, {60, 60}, {80, 110}});
    EXPECT_TRUE(SamePixels(ReadPixels(below->Bitmap()), belowPixels, below->Bitmap()->BytesPerPixel()));
    EXPECT_NE(PixelAt(layer, 60, 60)[3], 0) << "the stroke went onto the new layer";
}

void PainterSession::SaveAsCVDAndPNG()
{
    m_Painted = LayersOf(m_Window);
    m_PaintedComposite = CompositeOf(m_Window);
    // What the session recorded: the new image, the brush of each stroke and
    // its pointer samples (mouse and pen), undo and redo, the new layer and
    // its mode and opacity. The bytes are those the program has always kept.
    m_Recorded = RecordsOf(m_Window);
    ASSERT_EQ(m_Recorded.size(), 49u);
    // The new image's record names the document ("Unbenannt<n>", counted
    // through the process), so it is checked apart from the hash.
    EXPECT_EQ(m_Recorded.front().Kind, 10);
    EXPECT_EQ(m_Recorded.front().Data.size(), 526);
    EXPECT_EQ(HashOfRecords({m_Recorded.begin() + 1, m_Recorded.end()}), 2341182564u);
    const QString cvd = File("painting.cvd");
    // The first CVD save notes once what the compatibility option does.
    WithModals({ChooseFile(cvd), PressOK}, [this] { Choose("MenuFile", "MenuSaveAs"); });
    EXPECT_TRUE(QFileInfo(cvd).isFile());
    m_SavedCvd = FileBytes(cvd);
    EXPECT_GT(QFileInfo(cvd).size(), 0);
    EXPECT_EQ(m_Window->FileName(), cvd);
    EXPECT_EQ(IsDocumentModified(m_Window), 0);

    const QString png = File("painting.png");
    // PNG has no layers: the program says it saves the merged picture.
    WithModals({ChooseFile(png), PressOK}, [this] { Choose("MenuFile", "MenuSaveAs"); });
    EXPECT_TRUE(QFileInfo(png).isFile());
    QImage written(png);
    EXPECT_EQ(written.size(), QSize(160, 120));
    // Saving changed nothing in the document.
    const std::vector<TLayerLook> after = LayersOf(m_Window);
    ASSERT_EQ(after.size(), m_Painted.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(SamePixels(after[i].Pixels, m_Painted[i].Pixels, m_Painted[i].BytesPerPixel)) << "layer " << i;
}

void PainterSession::SaveEvents()
{
    const QString cve = File("session.cve");
    WithModals({ChooseFile(cve), PressOK},
               [this] { Choose("MenuFile", "MenuSaveEvent"); });
    EXPECT_TRUE(QFileInfo(cve).isFile());
}

// The window's layers are those painted: names, modes, opacities, pixels.
void PainterSession::ExpectPaintedLayers(TPaintForm* window) const
{
    const std::vector<TLayerLook> layers = LayersOf(window);
    ASSERT_EQ(layers.size(), m_Painted.size()) << "layer count";
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i].Name, m_Painted[i].Name) << "layer " << i;
        EXPECT_EQ(layers[i].BlendMode, m_Painted[i].BlendMode) << "layer " << i;
        EXPECT_EQ(layers[i].Opacity, m_Painted[i].Opacity) << "layer " << i;
        EXPECT_EQ(layers[i].BytesPerPixel, m_Painted[i].BytesPerPixel) << "layer " << i;
        EXPECT_TRUE(SamePixels(layers[i].Pixels, m_Painted[i].Pixels, m_Painted[i].BytesPerPixel)) << "layer " << i;
    }
}

void PainterSession::ReopenAndCompare()
{
    // Closing the saved document asks nothing.
    const int windows = MainForm->DocumentWindows().size();
    Choose("MenuFile", "MenuCloseChild");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(MainForm->DocumentWindows().size(), windows - 1);
    m_Window = nullptr;

    WithModals({ChooseFile(File("painting.cvd"))}, [] { Choose("MenuFile", "MenuOpen"); });
    TPaintForm* cvd = GetActiveDocumentForm();
    ASSERT_NE(cvd, nullptr);
    EXPECT_EQ(cvd->FileName(), File("painting.cvd"));
    ExpectPaintedLayers(cvd);
    EXPECT_TRUE(SamePixels(CompositeOf(cvd), m_PaintedComposite));
    // The recorded events came back, and saving the reopened picture writes
    // the very bytes of the first save.
    EXPECT_TRUE(RecordsOf(cvd) == m_Recorded);
    ASSERT_TRUE(QFile::remove(File("painting.cvd")));
    WithModals({ChooseFile(File("painting.cvd")), PressOK}, [] { Choose("MenuFile", "MenuSaveAs"); });
    EXPECT_TRUE(FileBytes(File("painting.cvd")) == m_SavedCvd) << "the second save wrote other bytes";

    WithModals({ChooseFile(File("painting.png"))}, [] { Choose("MenuFile", "MenuOpen"); });
    TPaintForm* png = GetActiveDocumentForm();
    ASSERT_NE(png, nullptr);
    ASSERT_NE(png, cvd);
    EXPECT_EQ(GetLayerCount(png->Context()), 1) << "a PNG holds the merged picture";
    EXPECT_TRUE(SamePixels(CompositeOf(png), m_PaintedComposite));
}

void PainterSession::PlayEvents()
{
    const int windows = MainForm->DocumentWindows().size();
    // The program says how many events it played.
    WithModals({ChooseFile(File("session.cve")),
                [](QWidget* modal) {
                    EXPECT_TRUE(Texts(modal).contains(QStringLiteral("Events erfolgreich"))) << Texts(modal).toStdString();
                    PressOK(modal);
                }},
               [] { Choose("MenuFile", "MenuOpenEvent"); });
    ASSERT_TRUE(WaitUntil([] { return !SessionManager->EventPlayback(); }));
    ASSERT_EQ(MainForm->DocumentWindows().size(), windows + 1) << "the events made a new document";
    TPaintForm* played = GetActiveDocumentForm();
    ASSERT_NE(played, nullptr);
    ExpectPaintedLayers(played);
}

void PainterSession::PrintToPDF()
{
    // Without a printer the print dialog offers printing to a PDF file, and
    // the painter prints to one.
    ImagePrintServices.PrinterReady = [] { return false; };
    const QString pdf = File("painting.pdf");
    WithModals({[pdf](QWidget* modal) {
                    auto* dialog = qobject_cast<QPrintDialog*>(modal);
                    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
                    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                    ASSERT_NE(printers, nullptr);
                    int toFile = -1;
                    for (int i = 0; i < printers->count(); ++i)
                        if (printers->itemText(i).contains(QStringLiteral("PDF")))
                            toFile = i;
                    ASSERT_GE(toFile, 0) << "the dialog offers printing to a PDF file";
                    printers->setCurrentIndex(toFile);
                    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                    ASSERT_NE(name, nullptr);
                    name->setText(pdf);
                    auto* buttons = dialog->findChild<QDialogButtonBox*>();
                    ASSERT_NE(buttons, nullptr);
                    QPushButton* print = buttons->button(QDialogButtonBox::Ok);
                    ASSERT_NE(print, nullptr);
                    print->click();
                }},
               [] { Choose("MenuFile", "MenuPrint"); });
    ImagePrintServices.PrinterReady = nullptr;
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

// The first start with a fresh profile: the main window takes the screen's
// free area, every palette the Window menu calls shown is on screen, and the
// layer palette's buttons can be reached.
void PainterSession::FirstStartLayout()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(MainForm->frameGeometry(), screen);
    auto onScreen = [&](QWidget* widget) {
        const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        return widget->isVisible() && screen.contains(rect)
               && QRect(MainForm->mapToGlobal(QPoint(0, 0)), MainForm->size()).contains(rect);
    };
    ASSERT_NE(LayerPaletteFrame, nullptr);
    EXPECT_TRUE(onScreen(LayerPaletteFrame)) << "the layer palette";
    EXPECT_TRUE(onScreen(LayerPaletteFrame->NewLayerBtn())) << "the layer palette's buttons";
    ASSERT_NE(PaletteManager, nullptr);
    QAction* windowMenu = MainForm->FindMenuItem(QStringLiteral("MenuWindow"));
    ASSERT_NE(windowMenu, nullptr);
    emit windowMenu->menu()->aboutToShow();
    QStringList captions;
    for (QAction* item : windowMenu->menu()->actions())
        captions << item->text();
    emit windowMenu->menu()->aboutToHide();
    for (int32_t i = 0; i < PaletteManager->FrameCount(); ++i) {
        TCVCustomPaletteFrame* frame = PaletteManager->GetFrame(i);
        const bool saysShown = captions.contains(frame->PaletteCaption() + QStringLiteral(" ausblenden"));
        const bool saysHidden = captions.contains(frame->PaletteCaption() + QStringLiteral(" einblenden"));
        EXPECT_NE(saysShown, saysHidden) << frame->PaletteCaption().toStdString();
        EXPECT_EQ(onScreen(frame), saysShown)
            << frame->PaletteCaption().toStdString() << (saysShown ? " is said to be shown" : " is said to be hidden");
    }
}

// After the real start-up every hook by which one part of the program calls
// another is filled, but for the few listed with their fallback.
void PainterSession::EveryHookIsFilled()
{
    QStringList empty;
    for (const TNamedHook& hook : ShellHooks) {
        const QString name = QString::fromLatin1(hook.Name);
        const bool allowed = std::find_if(std::begin(HooksLeftEmpty), std::end(HooksLeftEmpty), [&](const char* left) {
                                 return name == QLatin1String(left);
                             }) != std::end(HooksLeftEmpty);
        if (!hook.Filled() && !allowed)
            empty << name;
    }
    const std::pair<const char*, bool> others[] = {
        {"CreateColorSelectorForm", bool(CreateColorSelectorForm)},
        {"CreateErrorReportForm", bool(CreateErrorReportForm)},
        {"CreatePluginAboutForm", bool(CreatePluginAboutForm)},
        {"ColorPaletteHooks.AllowEdit", bool(ColorPaletteHooks.AllowEdit)},
        {"ColorPaletteHooks.PointerActionRunning", bool(ColorPaletteHooks.PointerActionRunning)},
        {"ColorPaletteHooks.CurrentBrushCloneColor", bool(ColorPaletteHooks.CurrentBrushCloneColor)},
        {"ColorPaletteHooks.SetCurrentBrushCloneColor", bool(ColorPaletteHooks.SetCurrentBrushCloneColor)},
        {"ColorPaletteHooks.ShowCloneSettingsButton", bool(ColorPaletteHooks.ShowCloneSettingsButton)},
        {"ColorPaletteHooks.CurrentMethodMask", bool(ColorPaletteHooks.CurrentMethodMask)},
        {"ColorPaletteHooks.RepaintBrushGradientPicker", bool(ColorPaletteHooks.RepaintBrushGradientPicker)},
        {"ColorPaletteHooks.TakeTextColorFromForeground", bool(ColorPaletteHooks.TakeTextColorFromForeground)},
        {"ColorPaletteHooks.ShowColorValues", bool(ColorPaletteHooks.ShowColorValues)},
        {"PresetServices.ShowColorDialog", bool(PresetServices.ShowColorDialog)},
        {"ReportSources.TileReferenceCount", bool(ReportSources.TileReferenceCount)},
    };
    for (const auto& [name, filled] : others)
        if (!filled)
            empty << QString::fromLatin1(name);
    EXPECT_TRUE(empty.isEmpty()) << "empty hooks: " << empty.join(QStringLiteral(", ")).toStdString();
}

// Another new picture opens in the cascade of windows, inside the
// workspace, at 100 % when it fits there, and its maximise button maximises
// it.
void PainterSession::SecondNewImage()
{
    const int before = MainForm->DocumentWindows().size();
    WithModals({[](QWidget* modal) {
                   auto* form = qobject_cast<TNewImageForm*>(modal);
                   ASSERT_NE(form, nullptr) << modal->metaObject()->className();
                   TypeInto(form->ImgWidthEdit, QStringLiteral("640"), false);
                   TypeInto(form->ImgHeightEdit, QStringLiteral("480"), false);
                   Click(form->OKBtn);
               }},
               [] { Choose("MenuFile", "MenuNew"); });
    ASSERT_EQ(MainForm->DocumentWindows().size(), before + 1);
    m_Second = GetActiveDocumentForm();
    ASSERT_NE(m_Second, nullptr);
    QMdiSubWindow* sub = m_Second->SubWindow();
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Second->FGE()));
    EXPECT_TRUE(MainForm->MdiArea()->viewport()->rect().contains(sub->geometry()))
        << "the window lies inside the workspace";
    EXPECT_EQ(m_Second->FGE()->Scale(), 1.0f) << "a picture that fits the workspace opens at 100 %";
    EXPECT_GE(m_Second->FGE()->width(), 640);
    EXPECT_GE(m_Second->FGE()->height(), 480);
    // It does not lie on top of another window's corner.
    for (TPaintForm* other : MainForm->DocumentWindows())
        if (other != m_Second && other->SubWindow() != nullptr && !other->SubWindow()->isMinimized())
            EXPECT_NE(other->SubWindow()->pos(), sub->pos()) << other->FileName().toStdString();
    EXPECT_GE(sub->minimumHeight(), 250 + m_Second->StatusBar()->sizeHint().height())
        << "the smallest window still shows 250 pixels of picture above its status bar";
    EXPECT_EQ(sub->windowIcon().pixmap(16, 16).toImage(), ProgramBadgePixmap(16).toImage())
        << "the document window bears the program's icon";
    PressTitleBarButton(sub, QStyle::SC_TitleBarMaxButton);
    EXPECT_TRUE(sub->isMaximized()) << "the maximise button maximises";
    EXPECT_EQ(sub->size(), MainForm->MdiArea()->viewport()->size());
    sub->showNormal();
    FocusDocumentView(m_Second);
}

// The Window menu lines up the minimized windows' icons along the bottom of
// the workspace, and its entry of a minimized window brings it back
// maximized.
void PainterSession::WindowMenuArrangesAndRestores()
{
    ASSERT_NE(m_Second, nullptr);
    QMdiSubWindow* sub = m_Second->SubWindow();
    std::vector<std::pair<QMdiSubWindow*, QRect>> others;
    for (TPaintForm* other : MainForm->DocumentWindows())
        if (other != m_Second && other->SubWindow() != nullptr)
            others.push_back({other->SubWindow(), other->SubWindow()->geometry()});
    sub->showMinimized();
    ASSERT_TRUE(sub->isMinimized());
    sub->move(300, 200);
    Choose("MenuWindow", "MenuWindowArrange");
    const QRect area = MainForm->MdiArea()->viewport()->rect();
    EXPECT_EQ(sub->geometry().bottomLeft(), area.bottomLeft()) << "the icon lies in the bottom left corner";
    for (const auto& [other, geometry] : others)
        EXPECT_EQ(other->geometry(), geometry) << "windows that are not minimized stay where they are";
    QAction* windowMenu = MainForm->FindMenuItem(QStringLiteral("MenuWindow"));
    emit windowMenu->menu()->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* item : windowMenu->menu()->actions())
        if (item->text() == m_Second->windowTitle())
            entry = item;
    ASSERT_NE(entry, nullptr) << "the Window menu lists the window";
    entry->trigger();
    emit windowMenu->menu()->aboutToHide();
    EXPECT_TRUE(sub->isMaximized()) << "the minimized window comes back maximized";
    EXPECT_EQ(GetActiveDocumentForm(), m_Second);
    sub->showNormal();
    FocusDocumentView(m_Second);
}

// Keys typed over the picture reach the active tool once each; a held key
// is one press and one release, however often the window system repeats it.
void PainterSession::KeysReachTheToolOnce()
{
    ASSERT_NE(m_Second, nullptr);
    TCVDocumentContext* context = m_Second->Context();
    Click(LayerPaletteFrame->NewLayerBtn());
    MouseStroke(m_Second, {{40, 40}, {120, 90}});
    if (::testing::Test::HasFatalFailure())
        return;
    TCVLayer* layer = GetActiveLayer(context);
    ASSERT_NE(layer, nullptr);
    FocusDocumentView(m_Second);

    Press(Qt::Key_V, QStringLiteral("v"));
    ASSERT_EQ(ToolManager->ActiveIndex(), ToolManager->IndexOfTool(QStringLiteral("MoveTool"))) << "V chooses the move tool";
    const float left = layer->Location().Left;
    const int32_t steps = m_Second->UndoManager()->StepCount();
    Press(Qt::Key_Right);
    EXPECT_EQ(layer->Location().Left, left + 1) << "one press of the arrow moves the layer one pixel";
    EXPECT_EQ(m_Second->UndoManager()->StepCount(), steps + 1);
    Hold(Qt::Key_Right, 2);
    EXPECT_EQ(layer->Location().Left, left + 4) << "a held arrow moves once for the press and once a repeat";
    EXPECT_EQ(m_Second->UndoManager()->StepCount(), steps + 2) << "one undo step for one press and release";

    // Space lends the hand tool while it is held, repeats included.
    const int32_t move = ToolManager->ActiveIndex();
    const int32_t hand = ToolManager->IndexOfTool(QStringLiteral("HandTool"));
    KeyDown(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(ToolManager->ActiveIndex(), hand);
    for (int32_t i = 0; i < 2; ++i) {
        KeyUp(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, true);
        EXPECT_EQ(ToolManager->ActiveIndex(), hand) << "a repeated release gives nothing back";
        KeyDown(Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, true);
    }
    KeyUp(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(ToolManager->ActiveIndex(), move) << "letting go gives the move tool back";
}

// Text typed with the text tool is stored once and drawn.
void PainterSession::TypeText()
{
    ASSERT_NE(m_Second, nullptr);
    TCVDocumentContext* context = m_Second->Context();
    FocusDocumentView(m_Second);
    Press(Qt::Key_T, QStringLiteral("t"));
    ASSERT_EQ(ToolManager->ActiveIndex(), ToolManager->IndexOfTool(QStringLiteral("TextTool"))) << "T chooses the text tool";
    const int32_t layers = GetLayerCount(context);
    QWidget* view = m_Second->FGE();
    const QPoint at = ViewPoint(m_Second, QPoint(30, 60));
    QTest::mouseMove(view, at);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(GetLayerCount(context), layers + 1) << "the click makes a text layer";
    auto* text = dynamic_cast<TCVTextLayer*>(GetActiveLayer(context));
    ASSERT_NE(text, nullptr);
    // Pixels the view shows dark right of the click that were light before
    // the typing (the caret is one pixel wide: at most 30 of them).
    const QImage blank = view->grab().toImage();
    const auto shownInk = [&] {
        const QImage shot = view->grab().toImage();
        int32_t ink = 0;
        for (int32_t y = std::max(at.y() - 10, 0); y < std::min(at.y() + 40, shot.height()); ++y)
            for (int32_t x = std::max(at.x() - 5, 0); x < std::min(at.x() + 80, shot.width()); ++x)
                ink += qGray(shot.pixel(x, y)) < 128 && qGray(blank.pixel(x, y)) >= 128 ? 1 : 0;
        return ink;
    };
    Press(Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    Press(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(text->Lines(), QStringList({QStringLiteral("Ab")}));
    EXPECT_GT(shownInk(), 60) << "the view shows the letters as they are typed";
    EXPECT_EQ(ToolManager->ActiveIndex(), ToolManager->IndexOfTool(QStringLiteral("TextTool")))
        << "letters typed into the text are not tool keys";
    // The text is drawn: the layer holds opaque pixels of the text colour.
    QWidget* apply = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("TextApplyBtn") && widget->isVisible())
            apply = widget;
    ASSERT_NE(apply, nullptr) << "the tool options offer to apply the text";
    Click(apply);
    const std::vector<uint8_t> pixels = ReadPixels(text->Bitmap());
    int32_t inked = 0;
    for (size_t i = 3; i < pixels.size(); i += 4)
        inked += pixels[i] > 128 ? 1 : 0;
    EXPECT_GT(inked, 20) << "the letters are drawn on the text layer";
    EXPECT_GT(shownInk(), 60) << "the view shows the applied text";
    // The options bar names the font the letters are drawn in: drawn with
    // the font its box shows, the layer keeps its pixels.
    QComboBox* fontBox = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("TextFontBox") && widget->isVisible())
            fontBox = qobject_cast<QComboBox*>(widget);
    ASSERT_NE(fontBox, nullptr);
    const QString used = text->FontName();
    text->SetFontName(fontBox->currentText());
    text->RenderText();
    EXPECT_EQ(ReadPixels(text->Bitmap()), pixels)
        << "the box shows " << fontBox->currentText().toStdString() << ", the text is drawn with " << used.toStdString();
    text->SetFontName(used);
    text->RenderText();
    Press(Qt::Key_V, QStringLiteral("v"));
}

// Escape closes a menu opened from the menu bar.
void PainterSession::EscapeClosesMenu()
{
    QMenuBar* bar = MainForm->menuBar();
    ASSERT_NE(bar, nullptr);
    QAction* file = MainForm->FindMenuItem(QStringLiteral("MenuFile"));
    ASSERT_NE(file, nullptr);
    const QPoint at = bar->actionGeometry(file).center();
    QTest::mouseMove(MainForm->windowHandle(), bar->mapTo(MainForm, at));
    QTest::mouseClick(MainForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, bar->mapTo(MainForm, at));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == file->menu(); }, 5000))
        << "the File menu opens";
    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), file->menu()) << "the arrows move within the menu";
    Press(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000))
        << "Escape closes the menu";
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// With a picture open, every submenu that can be chosen offers something.
void PainterSession::NoEnabledSubmenuIsEmpty()
{
    for (QAction* top : MainForm->menuBar()->actions()) {
        if (top->menu() == nullptr)
            continue;
        emit top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions())
            if (item->menu() != nullptr && item->isEnabled() && item->isVisible()) {
                emit item->menu()->aboutToShow();
                EXPECT_FALSE(item->menu()->actions().isEmpty())
                    << item->objectName().toStdString() << " is enabled and empty";
                emit item->menu()->aboutToHide();
            }
        emit top->menu()->aboutToHide();
    }
}

// A second start hands two pictures over while the program is busy opening
// one that a start before it handed over: all three open.
void PainterSession::SecondStartHandsOverFilesWhileBusy()
{
    QStringList files;
    for (const char* name : {"first.png", "second.png", "third.png"}) {
        files << File(name);
        ASSERT_TRUE(QFile::copy(File("painting.png"), files.last()));
    }
    auto secondStart = [](const QStringList& arguments) {
        QProcess start;
        start.start(QStringLiteral(CORVENNA_PROGRAM_DIR "/Corvenna"), arguments);
        return start.waitForFinished(30000) && start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0;
    };
    auto opened = [&files](int32_t count) {
        int32_t found = 0;
        for (TPaintForm* window : MainForm->DocumentWindows())
            found += files.mid(0, count).contains(window->FileName()) ? 1 : 0;
        return found;
    };
    // While the program opens the first picture (it processes events as it
    // does), the next start hands over the other two.
    const auto handler = SingleInstanceArgumentsHandler;
    bool handedOver = false;
    bool secondStarted = false;
    SingleInstanceArgumentsHandler = [&](const QStringList& names) {
        if (!handedOver && names == QStringList(files.first())) {
            handedOver = true;
            QTimer::singleShot(0, [&] {
                secondStarted = secondStart({files[1], files[2]});
                // The receiver queues the names just after it answered.
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < 1000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            });
        }
        handler(names);
    };
    ASSERT_TRUE(secondStart({files.first()}));
    const bool all = WaitUntil([&] { return opened(3) == 3; }, 20000);
    SingleInstanceArgumentsHandler = handler;
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(secondStarted);
    EXPECT_TRUE(all) << opened(3) << " of the three handed-over pictures opened";
    for (TPaintForm* window : MainForm->DocumentWindows())
        if (files.contains(window->FileName()))
            window->CloseDocument(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The painter paints on the reopened CVD picture, turns to the played one
// and quits: the question about the CVD picture is answered Yes, which saves
// that picture (not the active one), the played one is not saved, and the
// program ends.
void PainterSession::ChangeAndQuit()
{
    if (m_Second != nullptr) {
        MainForm->MdiArea()->setActiveSubWindow(m_Second->SubWindow());
        WithModals({Answer("No")}, [] { Choose("MenuFile", "MenuCloseChild"); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_Second = nullptr;
    }
    TPaintForm* window = nullptr;
    TPaintForm* played = nullptr;
    for (TPaintForm* open : MainForm->DocumentWindows()) {
        if (open->FileName() == File("painting.cvd"))
            window = open;
        else if (IsDocumentModified(open) != 0)
            played = open;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_NE(played, nullptr);
    MainForm->MdiArea()->setActiveSubWindow(window->SubWindow());
    ASSERT_EQ(GetActiveDocumentForm(), window);
    QFile saved(window->FileName());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();
    MouseStroke(window, {{20, 20}, {140, 100}});
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_NE(IsDocumentModified(window), 0);
    const QString playedName = played->FileName();
    MainForm->MdiArea()->setActiveSubWindow(played->SubWindow());
    m_QuitAsked = true;
    QStringList asked;
    auto note = [&asked](const char* button) {
        return [&asked, button](QWidget* modal) {
            asked << Texts(modal);
            Answer(button)(modal);
        };
    };
    // While the question is open another window may be the active one (the
    // window system hands the activation back late); the answer belongs to
    // the window that asked. Saving a CVD file notes what the compatibility
    // option does.
    QPointer<QMdiSubWindow> other = played->SubWindow();
    auto yesWhileAnotherIsActive = [&asked, other](QWidget* modal) {
        asked << Texts(modal);
        if (other != nullptr)
            MainForm->MdiArea()->setActiveSubWindow(other);
        Answer("Yes")(modal);
    };
    WithModals({yesWhileAnotherIsActive, PressOK, note("No")}, [] { Choose("MenuFile", "MenuQuit"); });
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("painting.cvd"))) << asked[0].toStdString();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_NE(saved.readAll(), before) << "Yes saved the picture that asked";
    EXPECT_FALSE(QFileInfo::exists(playedName)) << "the played picture was not saved";
}

void PainterSession::Run()
{
    const std::vector<void (PainterSession::*)()> steps = {
        &PainterSession::FirstStartLayout, &PainterSession::EveryHookIsFilled,
        &PainterSession::NewImage,        &PainterSession::ChooseBrushVariant,
        &PainterSession::ChooseColor,     &PainterSession::PaintWithMouseAndPen,
        &PainterSession::UndoAndRedo,     &PainterSession::AddLayerWithModeAndOpacity,
        &PainterSession::SaveAsCVDAndPNG, &PainterSession::SaveEvents,
        &PainterSession::ReopenAndCompare, &PainterSession::PlayEvents,
        &PainterSession::PrintToPDF,      &PainterSession::SecondNewImage,
        &PainterSession::WindowMenuArrangesAndRestores, &PainterSession::KeysReachTheToolOnce, &PainterSession::TypeText,
        &PainterSession::EscapeClosesMenu, &PainterSession::NoEnabledSubmenuIsEmpty,
        &PainterSession::SecondStartHandsOverFilesWhileBusy,
        &PainterSession::ChangeAndQuit,
    };
    // Not in the session: running a filter from the Filter menu and undoing
    // it. The standard plug-in library registers file loaders and savers
    // only, and the program folder's "Plug-Ins" holds no filter, so the menu
    // offers nothing but "Letzter Filter" to run.
    for (auto step : steps) {
        (this->*step)();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(WholeProgram, APainterPaintsSavesReopensReplaysPrintsAndQuits)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    PainterSession session(work.path());
    bool started = false;
    // The session begins once the program waits for its user: started,
    // running, in its message loop.
    QTimer begin;
    begin.setInterval(10);
    QObject::connect(&begin, &QTimer::timeout, [&] {
        // A fresh profile starts without a question or an error message.
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog during start-up: " << Texts(modal).toStdString();
            modal->reject();
            return;
        }
        if (MainForm == nullptr || SessionManager == nullptr || SessionManager->ApplicationState() != asRunning
            || QThread::currentThread()->loopLevel() != 1)
            return;
        begin.stop();
        started = true;
        EXPECT_TRUE(IsReadyForUserAction());
        EXPECT_TRUE(MainForm->isVisible());
        session.Run();
        // A session that failed before it quit still ends the program.
        if (!session.QuitAsked() && MainForm != nullptr)
            DriveModals({Answer("No"), Answer("No"), Answer("No"), Answer("No")}, [] {
                MainForm->close();
                return 0;
            });
    });
    begin.start();
    // Anything that keeps the program from ending fails the test instead of
    // hanging it.
    QTimer::singleShot(120000, [] {
        ADD_FAILURE() << "the program did not end";
        QCoreApplication::exit(99);
    });
    const int code = RunProgram(QStringLiteral(CORVENNA_PROGRAM_DIR "/Corvenna"));
    EXPECT_TRUE(started);
    EXPECT_TRUE(session.QuitAsked());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(MainForm, nullptr);
    // What was saved stays as it was saved.
    EXPECT_TRUE(QFileInfo(work.filePath(QStringLiteral("painting.cvd"))).isFile());
}

} // namespace
