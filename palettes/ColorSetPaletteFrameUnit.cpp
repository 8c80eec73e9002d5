/*
 * Shows the library's colours as a grid of swatches and turns clicks, buttons and a pop-up menu
 * into changes to that library or to the active colour. The selector control is given only a
 * swatch count and asks back for colours by index, so the library stays the one source. Changes
 * come back through its OnChange, which sets the count again. Menu commands, apart from adding a
 * single colour, run inside RunCommand, which brackets them with the palette manager's hooks and
 * reports errors. The components have to exist before the menu is built, and the fixed menu items
 * before the colour-set files are listed after them.
 */
#include "palettes/ColorSetPaletteFrameUnit.h"

#include "CVControls/CVColorSetSelector.h"
#include "CVControls/CVGaugeBar.h"
#include "CVControls/CVSizeGrip.h"
#include "CVControls/CVSpeedButton.h"
#include "dialogs/CVFileDialogs.h"
#include "dialogs/CaptureColorSetFormUnit.h"
#include "dialogs/ColorSetPaletteOptionsUnit.h"
#include "dialogs/SortColorSetFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/ColorManager.h"
#include "presets/ColorSetLib.h"
#include "tools/CursorLib.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>

#include <limits>

// Members are std::function objects that may be empty, so the code here tests each one before
// calling it.
TColorSetPaletteHooks ColorSetPaletteHooks;
TColorSetPaletteFrame* ColorSetPaletteFrame = nullptr;

namespace {

const QString PalettesSection = QStringLiteral("PalettesWindow");
const QString SwatchSizeKey = QStringLiteral("ColorSetSwatchSize");
const QString ColorSetFolderName = QStringLiteral("Color Sets");
const QString ColorSetFilter = QStringLiteral("Farbfelder (*.aco)|*.aco");
constexpr TCursor DropperCursor = 9993;
constexpr int32_t ButtonSize = 20;
constexpr int32_t FrameWidth = 200;
constexpr int32_t FrameHeight = 150;

// Name becomes the action's object name, the key by which MenuItem finds it again. Both strings
// are UTF-8 literals, and Caption is decoded as such before it is shown.
struct TMenuEntry
{
    const char* Name;
    const char* Caption; // empty: a separator
};

// The fixed items, in menu order; the colour-set files follow the last.
const TMenuEntry MenuEntries[] = {
    {"MenuNewColorSetFromImage", "Neue Farbfelder aus Bild..."},
    {"MenuNewColorSetFromLayer", "Neue Farbfelder aus Ebene..."},
    {"MenuSeperator1", ""},
    {"MenuNewColor", "Neues Farbfeld"},
    {"MenuSeperator2", ""},
    {"MenuResetColorSet", "Farbfelder zurücksetzen..."},
    {"MenuSaveColorSet", "Farbfelder speichern..."},
    {"MenuLoadColorSet", "Farbfelder laden..."},
    {"MenuReplaceColorSet", "Farbfelder ersetzen..."},
    {"MenuSortColorSet", "Farbfelder sortieren..."},
    {"MenuSeperator3", ""},
    {"MenuPaletteOptions", "Palettenoptionen..."},
    {"MenuSeperator4", ""},
};

// For questions where Yes replaces the current swatches, Append adds to them and any other answer
// leaves them as they are.
constexpr TMsgDlgButtons YesAppendCancel = Btn(mbYes) | Btn(mbAppend) | Btn(mbCancel);

// Raises the wait cursor for one scope.
class TWaitCursorScope
{
public:
    // Begin and end are tied to the object's lifetime, so the cursor is also restored when the
    // guarded work throws.
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    // A copy would call EndWaitCursor a second time for one BeginWaitCursor.
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// Folds three cases into null: no hook set, no active context, and a context without a document.
// Callers can use context->Document after a single null test.
TCVDocumentContext* ActiveContext()
{
    TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    return context != nullptr && context->Document != nullptr ? context : nullptr;
}

// Accepts null and answers false for it, so the result of ActiveContext can be passed straight in.
bool ActiveLayerIsBitmap(const TCVDocumentContext* context)
{
    return context != nullptr && GetLayerKind(context, GetActiveLayerIndex(context)) == kLayerKindBitmap;
}

// The active document's paper colour as the engine packs it (red high).
TFGEColor ActivePaperColor()
{
    // Without an active document window the default-constructed paper colour is used.
    TCVPaperColor paper;
    if (TCVDocumentWindowAccess* window = GetActiveDocumentAccess())
        paper = window->PaperColor();
    // Red 255, green 128, blue 0 gives 0xFF8000. The channels are widened before the shift so that
    // no bits are lost.
    return (TFGEColor(paper.Red) << 16) | (TFGEColor(paper.Green) << 8) | TFGEColor(paper.Blue);
}

} // namespace

QString FactoryColorSetFolder()
{
    return JoinPath(JoinPath(AppEnvironment.ProgramFolder, QStringLiteral("Standard")), ColorSetFolderName);
}

QString UserColorSetFolder()
{
    // The sub-path is appended to the base folder as plain text, so the base has to end with its
    // own separator.
    return JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), ColorSetFolderName);
}

// Collects both folders into one list, factory folder first. Positions in this list become the
// tags of the menu items, see BuildColorSetMenu.
QStringList FindColorSetFiles()
{
    QStringList files;
    const QString extension = QStringLiteral(".ACO");
    FindFilesRecursive(FactoryColorSetFolder(), extension, files);
    FindFilesRecursive(UserColorSetFolder(), extension, files);
    return files;
}

// A single ampersand in a menu text marks the next character as the keyboard mnemonic, so it is
// doubled to be shown as itself: "Red & Blue.aco" becomes "Red && Blue".
QString ColorSetMenuCaption(const QString& path)
{
    QString caption = RemoveFileExtension(QFileInfo(path).fileName());
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

TColorSetPaletteFrame::TColorSetPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("ColorSetPaletteFrame"));
    SetPaletteID(PaletteIdColorSet);
    SetPaletteCaption(QStringLiteral("Farbfelder"));
    SetPaletteDragable(true);
    SetPaletteResizeable(true);
    SetPaletteMinWidth(80);
    SetPaletteMinHeight(60);
    // The order matters: BuildPopupMenu attaches the context menu to m_Selector, which
    // BuildComponents creates.
    BuildComponents();
    BuildPopupMenu();
    resize(FrameWidth, FrameHeight);
    ColorSetPaletteFrame = this;
    // The three handlers are assigned after the first resize and before AfterConstruction, so that
    // resize does not reach CVPaletteFrameResize; the geometry set in BuildComponents already fits
    // the starting size.
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
    OnDestroy = [this](QObject*) { CVPaletteFrameDestroy(); };
    OnResize = [this](QObject*) { CVPaletteFrameResize(); };
    AfterConstruction();
}

TColorSetPaletteFrame::~TColorSetPaletteFrame()
{
    // Has to be called in this destructor's body, while m_Selector still exists, because
    // CVPaletteFrameDestroy reads the swatch size from it.
    BeforeDestruction();
    // Another frame created later would have taken over the global pointer; it is cleared only if
    // it still points here.
    if (ColorSetPaletteFrame == this)
        ColorSetPaletteFrame = nullptr;
}

void TColorSetPaletteFrame::BuildComponents()
{
    m_Selector = new TCVColorSetSelector(this);
    m_Selector->setObjectName(QStringLiteral("ColorSetSelector"));
    // At the starting size of 200 x 150 this gives 196 x 128: a margin of 2 on each side, and 22
    // at the bottom for the 20 high buttons and a gap of 2.
    m_Selector->setGeometry(2, 2, FrameWidth - 4, FrameHeight - 22);
    m_Selector->OnSwatchDraw = [this](QObject*, int32_t index, uint8_t& r, uint8_t& g, uint8_t& b) {
        ColorSetSelectorSwatchDraw(index, r, g, b);
    };
    m_Selector->OnSwatchSelect = [this](QObject*, int32_t index) { ColorSetSelectorSwatchSelect(index); };
    m_Selector->OnSwatchMouseMove = [this](QObject*, bool hit, int32_t index) {
        ColorSetSelectorSwatchMouseMove(hit, index);
    };

    // Makes a button at the bottom edge with the given left position. The frame is its parent and
    // deletes it.
    const auto button = [this](const char* name, const QString& text, const char* hint, int32_t left) {
        auto* b = new TCVSpeedButtonEx(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setGeometry(left, FrameHeight - ButtonSize, ButtonSize, ButtonSize);
        return b;
    };
    m_AddButton = button("AddSwatchButton", QStringLiteral("+"), "Aktive Farbe hinzufügen", 2);
    // Left edge 2 + 20 + 2 = 24, just right of the add button with a gap of 2.
    m_DeleteButton = button("DeleteSwatchButton", QStringLiteral("\u2212"), "Letztes Farbfeld entfernen",
                            2 + ButtonSize + 2);
    connect(m_AddButton, &QToolButton::clicked, this, [this] { AddSwatchButtonClick(); });
    connect(m_DeleteButton, &QToolButton::clicked, this, [this] { DeleteSwatchButtonClick(); });

    m_SizeGrip = new TCVSizeGrip(this);
    m_SizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_SizeGrip->OnResizeForm = [this](QObject*) { FrameSizeGripResizeForm(); };

    m_SaveDialog = new TCVSaveDialog(this);
    m_SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    m_SaveDialog->SetFilter(ColorSetFilter);
    m_SaveDialog->SetDefaultExt(QStringLiteral("aco"));
    m_OpenDialog = new TCVOpenDialog(this);
    m_OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    m_OpenDialog->SetFilter(ColorSetFilter);
}

void TColorSetPaletteFrame::BuildPopupMenu()
{
    m_PopupMenu = new QMenu(this);
    m_PopupMenu->setObjectName(QStringLiteral("ColorSetPopupMenu"));
    for (const TMenuEntry& entry : MenuEntries) {
        auto* item = new QAction(QString::fromUtf8(entry.Caption), m_PopupMenu);
        item->setObjectName(QString::fromLatin1(entry.Name));
        // An empty caption turns the action into a separator line.
        item->setSeparator(entry.Caption[0] == '\0');
        m_PopupMenu->addAction(item);
    }
    // Links a fixed item to a member function. The name must match one in MenuEntries exactly:
    // otherwise MenuItem returns null, the connection fails and the item does nothing when chosen.
    const auto on = [this](const char* name, void (TColorSetPaletteFrame::*handler)()) {
        connect(MenuItem(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on("MenuNewColorSetFromImage", &TColorSetPaletteFrame::MenuNewColorSetFromImageClick);
    on("MenuNewColorSetFromLayer", &TColorSetPaletteFrame::MenuNewColorSetFromLayerClick);
    on("MenuNewColor", &TColorSetPaletteFrame::MenuNewColorClick);
    on("MenuResetColorSet", &TColorSetPaletteFrame::MenuResetColorSetClick);
    on("MenuSaveColorSet", &TColorSetPaletteFrame::MenuSaveColorSetClick);
    on("MenuLoadColorSet", &TColorSetPaletteFrame::MenuLoadColorSetClick);
    on("MenuReplaceColorSet", &TColorSetPaletteFrame::MenuReplaceColorSetClick);
    on("MenuSortColorSet", &TColorSetPaletteFrame::MenuSortColorSetClick);
    on("MenuPaletteOptions", &TColorSetPaletteFrame::MenuPaletteOptionsClick);
    // aboutToShow comes before the menu is displayed, so the enabled states are worked out afresh
    // each time it opens.
    connect(m_PopupMenu, &QMenu::aboutToShow, this, [this] { ColorSetPopupMenuPopup(); });
    SetPaletteMenu(m_PopupMenu);
    // The menu opens over the swatches and the frame.
    for (QWidget* target : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_Selector)}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        // The request gives the position in the target's own coordinates, while popup expects
        // screen coordinates. The target is captured because the frame and the selector have
        // different origins.
        connect(target, &QWidget::customContextMenuRequested, this,
                [this, target](const QPoint& at) { m_PopupMenu->popup(target->mapToGlobal(at)); });
    }
}

// Returns null for an unknown name. The colour-set file items are given no object name, so they
// cannot be found this way.
QAction* TColorSetPaletteFrame::MenuItem(const QString& name) const
{
    for (QAction* item : m_PopupMenu->actions()) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

// Returns the items behind the last fixed separator, which are the colour-set files. With the 13
// fixed entries that separator has index 12, so the result starts at 13.
QList<QAction*> TColorSetPaletteFrame::ColorSetMenuItems() const
{
    const QList<QAction*> items = m_PopupMenu->actions();
    const qsizetype last = items.indexOf(MenuItem(QStringLiteral("MenuSeperator4")));
    // If the separator is not found the answer must be empty: mid(0) would return the whole menu,
    // and BuildColorSetMenu would then delete the fixed items.
    return last < 0 ? QList<QAction*>() : items.mid(last + 1);
}

// ---- creation and destruction

void TColorSetPaletteFrame::CVPaletteFrameCreate()
{
    // Runs before BuildColorSetMenu, so the captions taken from file names are not there yet to be
    // translated.
    TranslateForm(this);
    // The selector's present size serves as the default when no size has been stored.
    if (PreferencesManager != nullptr)
        m_Selector->SetSwatchSize(PreferencesManager->ReadInteger(PalettesSection, SwatchSizeKey, m_Selector->SwatchSize()));
    if (ColorSetLibrary != nullptr) {
        // The handler reports later changes only; the direct call after it picks up the colours
        // the library already holds.
        ColorSetLibrary->OnChange = [this](TCVColorSetLibrary*) { UpdateSwatchCount(); };
        UpdateSwatchCount();
    }
    SetControlCursor(m_Selector, DropperCursor);
    BuildColorSetMenu();
    ArrangeTabOrder(this);
}

void TColorSetPaletteFrame::CVPaletteFrameDestroy()
{
    // The only place where the swatch size is stored; the options dialog changes just the
    // selector.
    if (PreferencesManager != nullptr)
        PreferencesManager->WriteInteger(PalettesSection, SwatchSizeKey, m_Selector->SwatchSize());
    // Nothing may call into the palette once it is gone.
    if (ColorSetLibrary != nullptr)
        ColorSetLibrary->OnChange = nullptr;
    m_ColorSetFiles.clear();
}

// ---- size

void TColorSetPaletteFrame::CVPaletteFrameResize()
{
    const int32_t w = width();
    const int32_t h = height();
    // Uses the same margins as BuildComponents and stops at 0, so a frame lower than 22 gives an
    // empty selector and not a negative size.
    m_Selector->resize(std::max(0, w - 2 * m_Selector->x()), std::max(0, h - 22));
    // The buttons keep their horizontal place and follow the bottom edge; the size grip follows
    // the bottom right corner.
    m_AddButton->move(m_AddButton->x(), h - m_AddButton->height());
    m_DeleteButton->move(m_DeleteButton->x(), h - m_DeleteButton->height());
    m_SizeGrip->move(w - m_SizeGrip->width(), h - m_SizeGrip->height());
}

void TColorSetPaletteFrame::CVPaletteFrameConstrainedResize(int32_t& minWidth, int32_t& minHeight,
                                                            int32_t& maxWidth, int32_t& maxHeight)
{
    // Without a palette manager the limits passed in stay unchanged.
    if (PaletteManager != nullptr)
        PaletteManager->GetFrameSizeLimits(this, minWidth, minHeight, maxWidth, maxHeight);
}

void TColorSetPaletteFrame::FrameSizeGripResizeForm()
{
    if (PaletteManager != nullptr)
        PaletteManager->StartFrameResize(this);
}

// ---- swatches

void TColorSetPaletteFrame::UpdateSwatchCount()
{
    m_Selector->SetSwatchCount(ColorSetLibrary != nullptr ? ColorSetLibrary->GetCount() : 0);
}

void TColorSetPaletteFrame::ColorSetSelectorSwatchDraw(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    // Without a library the colour the selector passed in is left as it was.
    if (ColorSetLibrary == nullptr)
        return;
    const TRGBTriple colour = ColorSetLibrary->GetColor(index);
    red = colour.Red;
    green = colour.Green;
    blue = colour.Blue;
}

void TColorSetPaletteFrame::ColorSetSelectorSwatchSelect(int32_t index)
{
    // This handler does not go through RunCommand, so it catches errors itself; an exception must
    // not escape into Qt's event loop.
    try {
        if (ColorSetLibrary == nullptr || ColorManager == nullptr)
            return;
        const TRGBTriple colour = ColorSetLibrary->GetColor(index);
        // Packs the colour with red highest: 0x12, 0x34, 0x56 becomes 0x123456.
        ColorManager->SetActiveColor(TEngineColor((uint32_t(colour.Red) << 16) + (uint32_t(colour.Green) << 8)
                                                  + uint32_t(colour.Blue)));
    } catch (const std::exception&) {
        ShowCommandError();
    }
}

void TColorSetPaletteFrame::ColorSetSelectorSwatchMouseMove(bool hit, int32_t index)
{
    if (!ColorSetPaletteHooks.ShowColorValues)
        return;
    // With no swatch under the pointer, an empty library or a negative index, the values are sent
    // as not shown, which removes those of the previous swatch.
    if (hit && ColorSetLibrary != nullptr && ColorSetLibrary->GetCount() > 0 && index >= 0) {
        const TRGBTriple colour = ColorSetLibrary->GetColor(index);
        ColorSetPaletteHooks.ShowColorValues(colour.Red, colour.Green, colour.Blue, true);
    } else {
        ColorSetPaletteHooks.ShowColorValues(0, 0, 0, false);
    }
}

void TColorSetPaletteFrame::AddSwatchButtonClick()
{
    try {
        if (ColorSetLibrary == nullptr || ColorManager == nullptr)
            return;
        const TRGBTriple colour = ColorManager->GetActiveColor();
        ColorSetLibrary->AddColor(colour.Red, colour.Green, colour.Blue);
        // The new swatch at the end comes into view.
        if (TCVGaugeBar* bar = m_Selector->GaugeBar())
            bar->SetPosition(bar->Max());
    } catch (const std::exception&) {
        ShowCommandError();
    }
}

void TColorSetPaletteFrame::MenuNewColorClick()
{
    // The shared handler reports its own errors, so this command runs without RunCommand and its
    // begin and end hooks.
    AddSwatchButtonClick();
}

void TColorSetPaletteFrame::DeleteSwatchButtonClick()
{
    try {
        // The library clamps the index: the last colour goes.
        if (ColorSetLibrary != nullptr)
            ColorSetLibrary->DeleteColor(std::numeric_limits<int32_t>::max());
    } catch (const std::exception&) {
        ShowCommandError();
    }
}

// ---- the menu

bool TColorSetPaletteFrame::PointerActionRunning() const
{
    // A hook that is not set counts as no action running.
    return ColorSetPaletteHooks.PointerActionRunning && ColorSetPaletteHooks.PointerActionRunning();
}

void TColorSetPaletteFrame::ColorSetPopupMenuPopup()
{
    TCVDocumentContext* context = ActiveContext();
    // Evaluated once for the whole menu: there must be a document, and no tool's pointer action
    // may be under way.
    const bool usable = !PointerActionRunning() && context != nullptr;
    QAction* options = MenuItem(QStringLiteral("MenuPaletteOptions"));
    // Palette options need no document, so that item stays enabled in either case.
    for (QAction* item : m_PopupMenu->actions())
        item->setEnabled(usable || item == options);
    // Must follow the loop, which has just enabled this item together with the others. It is
    // narrowed further because a capture from a layer needs a bitmap.
    if (usable)
        MenuItem(QStringLiteral("MenuNewColorSetFromLayer"))->setEnabled(ActiveLayerIsBitmap(context));
}

// Runs a menu command between the manager's begin and end hooks. A std::exception is caught and
// reported before the end hook, so a command that fails this way is still closed properly.
void TColorSetPaletteFrame::RunCommand(const std::function<void()>& command)
{
    if (PaletteManager != nullptr && PaletteManager->Hooks.BeginCommand)
        PaletteManager->Hooks.BeginCommand();
    try {
        command();
    } catch (const std::exception&) {
        ShowCommandError();
    }
    if (PaletteManager != nullptr && PaletteManager->Hooks.EndCommand)
        PaletteManager->Hooks.EndCommand();
}

void TColorSetPaletteFrame::LoadColorSetFile(bool append)
{
    // The dialog is part of the command, so the hooks surround it too. Cancelling it leaves the
    // swatches unchanged.
    RunCommand([this, append] {
        if (m_OpenDialog->Execute())
            LoadColorSetFrom(m_OpenDialog->FileName(), append);
    });
}

void TColorSetPaletteFrame::MenuLoadColorSetClick()
{
    LoadColorSetFile(true);
}

void TColorSetPaletteFrame::MenuReplaceColorSetClick()
{
    LoadColorSetFile(false);
}

void TColorSetPaletteFrame::MenuSaveColorSetClick()
{
    RunCommand([this] {
        const QString folder = UserColorSetFolder();
        // The folder is created before the dialog opens, so that the dialog can start in it even
        // on the first save.
        ForceFoldersChecked(folder);
        m_SaveDialog->SetInitialDir(folder);
        if (m_SaveDialog->Execute())
            SaveColorSetTo(m_SaveDialog->FileName());
    });
}

void TColorSetPaletteFrame::LoadColorSetFrom(const QString& file, bool append)
{
    // The library answers false for a file it cannot read and leaves the
    // set alone; the user is told.
    if (ColorSetLibrary != nullptr && !ColorSetLibrary->LoadFromFile(file, append))
        ShowFileError(feCannotReadFile, file);
}

void TColorSetPaletteFrame::SaveColorSetTo(const QString& file)
{
    if (ColorSetLibrary != nullptr && !ColorSetLibrary->SaveToFile(file))
        ShowFileError(feCannotCreateFile, file);
    // Lists the folders again, so a set saved under one of them appears in the menu at once. A
    // file saved elsewhere is not listed.
    BuildColorSetMenu();
}

void TColorSetPaletteFrame::MenuResetColorSetClick()
{
    RunCommand([] {
        const int32_t answer =
            MessageDlg(TranslateText(QStringLiteral("Sollen die Farbfelder wirklich zurückgesetzt werden?")),
                       mtConfirmation, YesAppendCancel);
        if (ColorSetLibrary == nullptr)
            return;
        // The argument is the append flag: Yes replaces the set with the default one, Append adds
        // the default colours to it. Cancel matches neither branch.
        if (answer == mrYes)
            ColorSetLibrary->LoadDefaultSet(false);
        else if (answer == mrAppend)
            ColorSetLibrary->LoadDefaultSet(true);
    });
}

void TColorSetPaletteFrame::MenuSortColorSetClick()
{
    RunCommand([this] {
        TSortColorSetForm form(window());
        if (form.exec() == QDialog::Accepted && ColorSetLibrary != nullptr)
            ColorSetLibrary->SortColors(form.GetSortBy(), form.GetAscending());
    });
}

void TColorSetPaletteFrame::MenuPaletteOptionsClick()
{
    RunCommand([this] {
        TColorSetPaletteOptionsForm form(window());
        // The dialog starts from the size in use, so accepting it without a change keeps the
        // swatches as they are.
        form.SetSwatchSize(m_Selector->SwatchSize());
        if (form.exec() == QDialog::Accepted)
            m_Selector->SetSwatchSize(form.GetSwatchSize());
    });
}

namespace {

// While a capture runs: Esc asks it to stop; other keys and the mouse do
// nothing, so no command starts in the middle of it.
class TCaptureEscapeWatch : public QObject
{
public:
    // A filter on the application object sees the events of all objects in the main thread, so
    // input is caught whichever window has the focus.
    TCaptureEscapeWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~TCaptureEscapeWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    TCaptureEscapeWatch(const TCaptureEscapeWatch&) = delete;
    TCaptureEscapeWatch& operator=(const TCaptureEscapeWatch&) = delete;

    // Takes the input waiting so far; true once Esc was pressed.
    bool Pressed()
    {
        // The capture keeps the main thread busy, so a key press would wait unseen until it ended.
        // Each call here delivers the waiting events, which pass through eventFilter below.
        QCoreApplication::processEvents();
        return m_Pressed;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_Pressed = true;
            // Returning true stops the event before it reaches its target. Types not listed here,
            // such as painting, pass through, so windows can still redraw during the capture.
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    // Never reset, so once Esc was pressed each later call to Pressed answers true as well.
    bool m_Pressed = false;
};

} // namespace

// Asks for the tolerance and for replace or append, then calls the given function with both and a
// test for cancelling. Rejecting the first dialog ends the command before anything is changed.
void TColorSetPaletteFrame::CaptureColorSet(
    const std::function<void(float tolerance, bool append, const std::function<bool()>& cancelled)>& capture)
{
    float tolerance = 0.0f;
    {
        // The inner block destroys the dialog before the next question appears; only the tolerance
        // is kept.
        TCaptureColorSetForm form(window());
        if (form.exec() != QDialog::Accepted)
            return;
        tolerance = form.GetTolerance();
    }
    // Here there is no Cancel button: any result other than mrAppend means replace.
    const int32_t answer = MessageDlg(TranslateText(QStringLiteral("Sollen die aktuellen Farbfelder ersetzt werden?")),
                                      mtConfirmation, Btn(mbYes) | Btn(mbAppend));
    const TWaitCursorScope wait;
    // Must be created after both dialogs. It swallows keys and mouse buttons for the whole
    // application, so a dialog opened while it exists could not be answered.
    TCaptureEscapeWatch escape;
    capture(tolerance, answer == mrAppend, [&escape] { return escape.Pressed(); });
}

void TColorSetPaletteFrame::MenuNewColorSetFromImageClick()
{
    RunCommand([this] {
        TCVDocumentContext* context = ActiveContext();
        if (PointerActionRunning() || context == nullptr || ColorSetLibrary == nullptr)
            return;
        // A bitmap of the document's size is made below.
        const bool background = HasBackgroundLayer(context);
        // The second argument is the bytes per pixel of the bitmap made below: 3 for pfRGB with a
        // background layer, 4 for pfRGBA without one.
        if (!CheckMemoryForCommand(5, background ? 3 : 4))
            return;
        CaptureColorSet([context, background](float tolerance, bool append, const std::function<bool()>& cancelled) {
            const int32_t width = context->Document->Width();
            const int32_t height = context->Document->Height();
            TFGEBitmap bitmap;
            // With a background layer the image is drawn on the paper colour and needs no alpha.
            // Otherwise it starts from zero in all four channels, which leaves uncovered pixels
            // transparent.
            if (background) {
                bitmap.SetSize(width, height, pfRGB);
                bitmap.FillRGB(ActivePaperColor());
            } else {
                bitmap.SetSize(width, height, pfRGBA);
                bitmap.FillRGBA(0);
            }
            RenderImageToBitmap(context, &bitmap, kRenderFreshComposite);
            // Covers the whole image unless a selection exists, whose bounds then take its place.
            TFGERect rect {0, 0, width, height};
            if (HasSelection(context))
                GetSelectionBounds(context, rect);
            ColorSetLibrary->CaptureFromBitmap(&bitmap, rect, append, tolerance, cancelled);
        });
    });
}

void TColorSetPaletteFrame::MenuNewColorSetFromLayerClick()
{
    RunCommand([this] {
        TCVDocumentContext* context = ActiveContext();
        if (PointerActionRunning() || context == nullptr || !ActiveLayerIsBitmap(context) || ColorSetLibrary == nullptr)
            return;
        CaptureColorSet([context](float tolerance, bool append, const std::function<bool()>& cancelled) {
            TFGERect rect;
            GetLayerSelectionBounds(context, rect);
            // The layer's own bitmap is read without compositing, so colours from other layers do
            // not enter the set.
            if (TCVLayer* layer = GetActiveLayer(context))
                ColorSetLibrary->CaptureFromBitmap(layer->Bitmap(), rect, append, tolerance, cancelled);
        });
    });
}

// ---- the colour-set files

void TColorSetPaletteFrame::BuildColorSetMenu()
{
    // The file list and the menu items must be renewed together, because each item stores only an
    // index into this list.
    m_ColorSetFiles = FindColorSetFiles();
    // ColorSetMenuItems returns a separate list, so actions can be taken out of the menu and
    // deleted while the loop runs over it.
    for (QAction* item : ColorSetMenuItems()) {
        m_PopupMenu->removeAction(item);
        delete item;
    }
    for (qsizetype j = 0; j < m_ColorSetFiles.size(); ++j) {
        auto* item = new QAction(ColorSetMenuCaption(m_ColorSetFiles.at(j)), m_PopupMenu);
        // The first file gets 0, the second 1 and so on; LoadListedColorSet reads this value back.
        item->setData(int(j));
        connect(item, &QAction::triggered, this, [this, item] { LoadListedColorSet(item); });
        m_PopupMenu->addAction(item);
    }
}

void TColorSetPaletteFrame::LoadListedColorSet(QAction* item)
{
    RunCommand([this, item] {
        bool ok = false;
        // ok stays false for a null item or for data that is not a number, and both are turned
        // away below together with an index outside the list.
        const int32_t tag = item != nullptr ? item->data().toInt(&ok) : -1;
        if (!ok || tag < 0 || tag >= m_ColorSetFiles.size() || ColorSetLibrary == nullptr)
            return;
        // The path is copied before the question is shown, so a rebuilt list cannot change which
        // file is loaded.
        const QString file = m_ColorSetFiles.at(tag);
        const QString name = item->text().remove(QLatin1Char('&'));
        const QString text =
            FormatMessageText(TranslateText(QStringLiteral(
                                  "Sollen die aktuellen Farbfelder durch die Farbfelder aus\r\"%s.aco\" ersetzt werden?")),
                              {name});
        const int32_t answer = MessageDlg(text, mtConfirmation, YesAppendCancel);
        // Calls LoadColorSetFrom directly, as LoadColorSetFile would open a file dialog and start
        // a second command inside this one.
        if (answer == mrYes || answer == mrAppend)
            LoadColorSetFrom(file, answer == mrAppend);
    });
}
