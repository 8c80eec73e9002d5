/*
 * Runs a document window from creation to close: the window owns the document, its view, the undo
 * history, the saved selections and the status bar. CreateDocumentWindow builds and places a
 * window, AdoptDocument fills one from a loaded file, and closeEvent asks about changes and then
 * frees the members ahead of the window itself. View events enter through eventFilter and the
 * view's callbacks and leave through ShellSeams towards tools and palettes. Many of the free
 * functions accept a null window and answer with a neutral value. Grid, guides and perspective
 * lines live in an overlay on the view, which is found or created on demand.
 */
#include "shell/PaintFormUnit.h"

#include "palettes/DocumentPaletteHooks.h"

#include "files/CVDDocument.h"
#include "engine/FGE_Impasto.h"

#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_GridOverlay.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/CVDDocument.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/EventHolder.h"
#include "history/SelectionHolder.h"
#include "history/UndoRedoManager.h"
#include "platform/VirtualKeys.h"
#include "shell/MainFormUnit.h"
#include "tools/ToolManager.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QCursor>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Documents created and files opened since the program started.
int32_t DocumentsCreated = 0;
// Subtracted from DocumentsCreated in MakeUntitledName, so that opened files use up no number of
// the untitled names.
int32_t FilesOpened = 0;

const TCVPreferences* Options()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
}

// Reads one on/off preference through a member pointer. The fallback answers while there is no
// preferences manager or it has no preferences.
bool OptionOn(bool TCVPreferences::*option, bool fallback)
{
    const TCVPreferences* options = Options();
    return options != nullptr ? options->*option : fallback;
}

bool ToolOperationOrDragBusy()
{
    // Both questions default to false: where the session has not filled its hooks, nothing counts
    // as busy.
    return SeamCall(ShellSeams.Session.IsToolOperationBusy, false)
           || SeamCall(ShellSeams.Session.IsPointerDragBusy, false);
}

bool PlayingEvents()
{
    return SeamCall(ShellSeams.Session.IsPlayingEvents, false);
}

bool ToolOperationBusy()
{
    return SeamCall(ShellSeams.Session.IsToolOperationBusy, false);
}

// The title-bar area of a sub-window: above its content.
bool OnTitleBar(QMdiSubWindow* sub, const QPoint& pos)
{
    // Both positions are in the sub-window's coordinates. With content starting at y 30, a press
    // at y 12 is on the title bar and one at y 30 is not. Without content there is no title bar to
    // speak of and the answer is false.
    return sub->widget() != nullptr && pos.y() < sub->widget()->geometry().top();
}

} // namespace

// Hands over the third, second and first byte in that order: 0x00C08040 gives 0xC0, 0x80 and 0x40.
// The top byte is dropped, so it does not survive a round trip through the paper colour.
TCVPaperColor PaperColorFromColor(TColor colour)
{
    const auto value = uint32_t(colour);
    return TCVPaperColor {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// Puts red in the low byte and blue in the third: red 0x40, green 0x80 and blue 0xC0 give
// 0x00C08040.
TColor PaperColorToColor(TCVPaperColor colour)
{
    return TColor(int32_t(colour.Red) | (int32_t(colour.Green) << 8) | (int32_t(colour.Blue) << 16));
}

TFGEColor PaperColorToLayerColor(TCVPaperColor colour)
{
    return PackARGB(colour.Red, colour.Green, colour.Blue, 0);
}

// The view as the history sees it.
class TPaintForm::TViewAccess : public TCVDocumentViewAccess
{
public:
    // The window's members are read at each call instead of being kept, so the object follows a
    // document replaced by AdoptDocument and a view set to null by FreeMembers.
    explicit TViewAccess(TPaintForm* form) : m_Form(form) {}

    TFGEDocument* Document() override { return m_Form->m_Document.get(); }
    TFGESelection* Selection() override { return m_Form->m_Viewer != nullptr ? m_Form->m_Viewer->Selection() : nullptr; }
    void BeginUpdate() override
    {
        if (m_Form->m_Viewer != nullptr)
            m_Form->m_Viewer->BeginUpdate();
    }
    void EndUpdate() override
    {
        if (m_Form->m_Viewer != nullptr)
            m_Form->m_Viewer->EndUpdate();
    }
    void DocumentResized() override
    {
        if (TFGERotableImageViewer* viewer = m_Form->m_Viewer) {
            // The cached picture was made for the old size and has to go before the bounds and the
            // drawing are worked out for the new one.
            viewer->InvalidateViewportCache();
            viewer->UpdateScrollBarBounds();
            // The picture's place in the view changed: the whole view is drawn
            // again, or what the old picture covered beside the new one stays.
            viewer->Invalidate();
        }
    }

private:
    TPaintForm* m_Form;
};

// The document files' view of the window; the recorded events are the
// window's event holder.
class TPaintForm::TFileAccess : public TCVDDocumentAccess
{
public:
    // Forwards to the window, so reading or writing a file works on the live state. Guide calls
    // end in the grid overlay, where adding a guide also switches the guides on; a reader must
    // therefore set their visibility after adding them.
    explicit TFileAccess(TPaintForm* form) : m_Form(form) {}

    TCVDocumentContext* Context() override { return m_Form->Context(); }
    TCVSelectionHolder* SelectionHolder() override { return m_Form->SelectionHolder(); }
    TCVPaperColor PaperColor() override { return m_Form->PaperColor(); }
    void SetPaperColor(const TCVPaperColor& colour) override { m_Form->SetPaperColor(colour); }
    int32_t GetGuideCount() override { return m_Form->GetGuideCount(); }
    uint8_t GetGuideKind(int32_t index) override { return m_Form->GetGuideKind(index); }
    int32_t GetGuidePosition(int32_t index) override { return m_Form->GetGuidePosition(index); }
    void AddGuide(int32_t position, uint8_t kind) override { m_Form->AddGuide(position, kind); }
    bool AreGuidesVisible() override { return m_Form->GuidesVisible(); }
    void SetGuidesVisible(bool visible) override { m_Form->SetGuidesVisible(visible); }
    TCVPrintSettings* PrintSettings() override { return m_Form->PrintSettings(); }
    TCVEventHolder* EventHolder() override { return m_Form->EventHolder(); }
    int32_t DocumentId() override { return m_Form->DocumentId(); }

private:
    TPaintForm* m_Form;
};

// Projection and impasto are fetched from the view again at each call, so the context does not go
// on naming ones the view has replaced. The result points at the window's own member: it must not
// outlive the window, and after FreeMembers its fields are empty.
TCVDocumentContext* TPaintForm::Context()
{
    if (m_Viewer != nullptr && m_Context.Document != nullptr) {
        m_Context.Projection = m_Viewer->Projection();
        m_Context.Impasto = m_Viewer->Impasto();
    }
    return &m_Context;
}

TCVDDocumentAccess* TPaintForm::FileAccess() const
{
    return m_FileAccess.get();
}

TPaintForm::TPaintForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintForm"));
    FormCreate();
}

TPaintForm::~TPaintForm()
{
    // After a normal close this is the second run and finds nothing left to free; for a window
    // deleted without a close it is the first.
    FreeMembers();
}

// Builds the window in the order of dependence: an empty document, the view that shows it, the
// status bar, the callbacks, and last the history and the context that refer to what was made
// before. The real size and layers come later, from CreateDocumentWindow or AdoptDocument.
void TPaintForm::FormCreate()
{
    resize(100, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The first window gets id 0. The counter rises only when CreateDocumentWindow succeeds, so
    // the id of a window that failed goes to the next one.
    m_DocumentId = DocumentsCreated;
    m_Document = std::make_unique<TFGEDocument>(0, 0, 0);
    m_Viewer = new TFGERotableImageViewer(this);
    m_Viewer->setObjectName(QStringLiteral("FGE"));
    m_Viewer->setFocusPolicy(Qt::StrongFocus);
    m_Viewer->SetDocument(m_Document.get());
    m_Viewer->SetOversize(OptionOn(&TCVPreferences::ImageViewOversize, true));
    if (m_Viewer->Projection() != nullptr)
        m_Viewer->Projection()->SetUseLevels(OptionOn(&TCVPreferences::ImageViewUseLevels, true));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_Viewer, 1);
    m_StatusBar = new QStatusBar(this);
    m_StatusBar->setAutoFillBackground(true);
    m_StatusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_StatusBar->setSizeGripEnabled(false);
    m_ZoomEdit = new QLineEdit(m_StatusBar);
    m_ZoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    m_ZoomEdit->setFixedWidth(60);
    m_ZoomEdit->setContextMenuPolicy(Qt::PreventContextMenu);
    // Sends the edit's keys through eventFilter to ZoomEditKeyPress, which decides what may be
    // typed.
    m_ZoomEdit->installEventFilter(this);
    m_InfoPanel = new QLabel(m_StatusBar);
    m_InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    m_InfoPanel->setTextFormat(Qt::PlainText);
    m_InfoButton = new QToolButton(m_StatusBar);
    m_InfoButton->setObjectName(QStringLiteral("StatusBarInfoPopupBtn"));
    m_InfoButton->setArrowType(Qt::RightArrow);
    m_InfoButton->setAutoRaise(true);
    connect(m_InfoButton, &QToolButton::pressed, this, &TPaintForm::StatusBarInfoPopupBtnMouseDown);
    m_PositionPanel = new QLabel(m_StatusBar);
    m_PositionPanel->setObjectName(QStringLiteral("PositionPanel"));
    m_PositionPanel->setTextFormat(Qt::PlainText);
    m_StatusBar->addWidget(m_ZoomEdit);
    m_StatusBar->addWidget(m_InfoPanel, 1);
    m_StatusBar->addWidget(m_InfoButton);
    m_StatusBar->addWidget(m_PositionPanel, 1);
    // Not added to the status bar's layout as the other parts are; ShowDocumentProgress lays it
    // over them by hand.
    m_ProgressBar = new QProgressBar(m_StatusBar);
    m_ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_ProgressBar->setRange(0, 100);
    m_ProgressBar->setTextVisible(false);
    m_ProgressBar->hide();
    layout->addWidget(m_StatusBar);

    m_Viewer->OnMouseEnter = [this](TFGECustomImage*) { FGEMouseEnter(); };
    m_Viewer->OnMouseLeave = [this](TFGECustomImage*) { FGEMouseLeave(); };
    m_Viewer->OnScaleChange = [this](TFGECustomImage*) {
        UpdateCaption();
        UpdateZoomEdit(this, true);
        // The number tells the tools what changed in the view: 0 for its size (sent by
        // eventFilter), 1 for the scale, 2 for the content and 3 for the scroll position.
        SeamRun(ShellSeams.Tools.ViewChanged, this, 1);
        SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 1);
    };
    m_Viewer->OnScroll = [this](TFGECustomImageViewer*) {
        SeamRun(ShellSeams.Tools.ViewChanged, this, 3);
        SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 0);
    };
    m_Viewer->OnChange = [this](TFGECustomImage*) {
        SeamRun(ShellSeams.Tools.ViewChanged, this, 2);
        // A stroke or drag changes the view many times over, so the info text and the cursor wait
        // until it has ended.
        if (!ToolOperationOrDragBusy()) {
            UpdateDocumentInfoText(this);
            SeamCall(ShellSeams.Tools.UpdateCursor, false);
        }
    };
    // Scrolling is free while the program is idle. During a tool operation, a drag or event
    // playback it is allowed only with tool index 3 active; a missing hook gives -1 and so forbids
    // it.
    m_Viewer->OnAllowScroll = [](TFGECustomImageViewer*, bool& allow) {
        allow = true;
        if (ToolOperationOrDragBusy() || PlayingEvents())
            allow = SeamCall(ShellSeams.Tools.ActiveToolIndex, -1) == 3;
    };
    m_Viewer->installEventFilter(this);

    m_ViewAccess = std::make_unique<TViewAccess>(this);
    m_FileAccess = std::make_unique<TFileAccess>(this);
    m_UndoManager = std::make_unique<TCVUndoRedoManager>(this);
    m_SelectionHolder = std::make_unique<TCVSelectionHolder>();
    // The context borrows plain pointers from members owned by the window. Code that replaces the
    // document must fill them again, as AdoptDocument does, or the engine would work on a deleted
    // one.
    m_Context.Document = m_Document.get();
    m_Context.Projection = m_Viewer->Projection();
    m_Context.Impasto = m_Viewer->Impasto();
    m_Context.Selection = m_Viewer->Selection();
    m_Context.OnBeginViewUpdate = [this] { m_ViewAccess->BeginUpdate(); };
    m_Context.OnEndViewUpdate = [this] { m_ViewAccess->EndUpdate(); };
    // An index without a saved selection gives null, so callers have to check the mask.
    m_Context.SavedSelectionMask = [this](int32_t index) -> TFGEBitmap* {
        const TCVSelectionHolderItem* item = m_SelectionHolder != nullptr ? m_SelectionHolder->GetItem(index) : nullptr;
        return item != nullptr ? item->Mask.get() : nullptr;
    };
    // Stays null when no hook makes one; AdoptDocument and FreeMembers test for that.
    m_EventHolder = SeamCall<TCVEventHolder*>(ShellSeams.History.CreateEventHolder, nullptr);
    m_PrintSettings = std::make_unique<TCVPrintSettings>();
}

// Called by TntFormClose and again by the destructor. The owning pointers are left null, so the
// second run does no harm. The order matters: whatever borrows from the document is released
// before the document.
void TPaintForm::FreeMembers()
{
    // The history and the saved selections hold tiles of the document.
    m_UndoManager.reset();
    m_SelectionHolder.reset();
    // Empties the borrowed pointers before their targets are deleted below.
    m_Context = TCVDocumentContext {};
    // The view holds a plain pointer to the document and is detached before the document is
    // deleted.
    if (m_Viewer != nullptr)
        m_Viewer->SetDocument(nullptr);
    m_Document.reset();
    if (m_Viewer != nullptr) {
        TFGERotableImageViewer* viewer = m_Viewer;
        // The member is cleared before the view is deleted, so a handler that runs meanwhile meets
        // the null checks and not a dying view.
        m_Viewer = nullptr;
        viewer->removeEventFilter(this);
        delete viewer;
    }
    // The window owns its event holder: whoever made it frees it, and
    // without that hook the window does.
    if (TCVEventHolder* events = std::exchange(m_EventHolder, nullptr)) {
        if (ShellSeams.History.FreeEventHolder)
            ShellSeams.History.FreeEventHolder(events);
        else
            delete events;
    }
    m_PrintSettings.reset();
}

QMdiSubWindow* TPaintForm::SubWindow() const
{
    // Null until the MDI area has wrapped the window in a sub-window, so callers must test it.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TPaintForm::SetFileName(const QString& name)
{
    m_FileName = name;
    UpdateCaption();
}

// Shows the name without its path, then the scale: cat.png in some folder at scale 0.5 gives
// cat.png, the @ sign and 50 percent. Without a view the scale counts as 1. The text goes to the
// sub-window too, since that is where the title bar is.
void TPaintForm::UpdateCaption()
{
    const float scale = m_Viewer != nullptr ? m_Viewer->Scale() : 1.0f;
    const QString caption =
        QFileInfo(m_FileName).fileName() + QStringLiteral(" @ ") + FormatFloat2(double(scale) * 100.0) + QLatin1Char('%');
    setWindowTitle(caption);
    if (QMdiSubWindow* sub = SubWindow())
        sub->setWindowTitle(caption);
}

// Returns the key when the edit is to handle it and a null character when it is used up;
// eventFilter turns the null into a stopped event. While the edit is being filled by code, the
// view is inside an update or the program is busy, the key passes through unchanged and does not
// touch the zoom.
QChar TPaintForm::ZoomEditKeyPress(QChar key)
{
    const bool busy = ToolOperationOrDragBusy() || PlayingEvents()
                      || (MainForm != nullptr && MainForm->CommandNesting() > 0);
    if (m_Viewer == nullptr || ZoomEditUpdateCount > 0 || m_Viewer->UpdateCount() > 0 || busy)
        return key;
    // The separator comes from the same locale that parses the number below, so what can be typed
    // can also be read.
    const QChar separator = QLocale().decimalPoint().at(0);
    if (key == QChar(13)) {
        QString text = m_ZoomEdit->text();
        text.remove(QLatin1Char('%'));
        if (text.trimmed().isEmpty()) {
            UpdateZoomEdit(this, true);
            return QChar(0);
        }
        bool ok = false;
        // 150% with Enter loses its percent sign, parses as 150 and becomes scale 1.5. Text that
        // cannot be parsed falls back to the present scale, so the comparison below finds no
        // change and the edit is just rewritten.
        double percent = QLocale().toDouble(text.trimmed(), &ok);
        if (!ok)
            percent = double(m_Viewer->Scale()) * 100.0;
        const float value = float(percent / 100.0);
        if (value != m_Viewer->Scale())
            SetDocumentZoom(this, false, value);
        else
            UpdateZoomEdit(this, true);
        return QChar(0);
    }
    if (key == QChar(27)) {
        UpdateZoomEdit(this, true);
        return QChar(0);
    }
    // Backspace, digits and the separator reach the edit; other characters are swallowed, which
    // keeps letters out of the number.
    if (key == QChar(8) || key.isDigit() || key == separator)
        return key;
    return QChar(0);
}

void TPaintForm::StatusBarInfoPopupBtnMouseDown()
{
    if (ToolOperationBusy() || PlayingEvents() || MainForm == nullptr || !MainForm->InterfaceEnabled()
        || MainForm->CommandNesting() > 0)
        return;
    QMenu* menu = MainForm->FindPopupMenu(QStringLiteral("ChildStatusBarInfoPopupMenu"));
    if (menu == nullptr)
        return;
    // Opens at the button's right edge, with its middle level with the bar's. With a bar 22 high
    // and a menu 80 high the offset is 11 - 40, so the menu starts 29 pixels above the button's
    // top.
    const QPoint at = m_InfoButton->mapToGlobal(
        QPoint(m_InfoButton->width(), m_StatusBar->height() / 2 - menu->sizeHint().height() / 2));
    menu->popup(at);
}

void TPaintForm::ApplyViewOptions()
{
    if (m_Viewer == nullptr)
        return;
    const TCVPreferences* options = Options();
    const int32_t size = options != nullptr ? options->TransparentSquareSize : 2;
    const int32_t colours = options != nullptr ? options->TransparentSquareColor : 0;
    // The stored size is an index from 0 to 3 and is forced into that range: 7 becomes 3. Without
    // preferences, size 2 and colour choice 0 are used.
    m_Viewer->SetTransparencySquareSize(std::clamp(size, 0, 3));
    m_Viewer->SetCheckerColor1(GetCheckerColor1(colours));
    m_Viewer->SetCheckerColor2(GetCheckerColor2(colours));
}

TCVDocumentViewAccess* TPaintForm::DocumentViewer()
{
    // Null from the moment closing begins, even while the view still exists, so the history must
    // test the result.
    return m_Closing || m_Viewer == nullptr ? nullptr : m_ViewAccess.get();
}

void TPaintForm::RefreshStatus()
{
    UpdateDocumentInfoText(this);
}

int32_t TPaintForm::GetGuideCount()
{
    return ::GetGuideCount(this);
}

uint8_t TPaintForm::GetGuideKind(int32_t index)
{
    return ::GetGuideKind(this, index);
}

int32_t TPaintForm::GetGuidePosition(int32_t index)
{
    return ::GetGuidePosition(this, index);
}

void TPaintForm::SetGuideKind(int32_t index, uint8_t kind)
{
    ::SetGuideKind(this, index, kind);
}

void TPaintForm::SetGuidePosition(int32_t index, int32_t position)
{
    ::SetGuidePosition(this, index, position);
}

void TPaintForm::AddGuide(int32_t position, uint8_t kind)
{
    ::AddGuide(this, position, kind);
}

void TPaintForm::ClearGuides()
{
    ::ClearGuides(this);
}

void TPaintForm::DeleteLastGuide()
{
    ::DeleteLastGuide(this);
}

bool TPaintForm::GuidesVisible()
{
    return AreGuidesVisible(this);
}

void TPaintForm::SetGuidesVisible(bool visible)
{
    ::SetGuidesVisible(this, visible);
}

void TPaintForm::CloseDocument(bool discard)
{
    // With the flags at 0, AskSaveChanges lets the window go without a question.
    if (discard)
        m_ChangeFlags = 0;
    // Closing starts at the sub-window, so that the frame goes together with its content.
    if (QMdiSubWindow* sub = SubWindow())
        sub->close();
    else
        close();
}

// The tools are asked first and playback can still forbid the close. Only a window that may close
// so far is brought to the front, so the question about saving appears over the document it
// concerns.
bool TPaintForm::TntFormCloseQuery()
{
    bool mayClose = true;
    try {
        SeamRun(ShellSeams.Tools.CloseQuery, this, mayClose);
        if (PlayingEvents())
            mayClose = false;
        if (mayClose && GetActiveDocumentForm() != this && SubWindow() != nullptr && SubWindow()->mdiArea() != nullptr)
            SubWindow()->mdiArea()->setActiveSubWindow(SubWindow());
        if (mayClose)
            mayClose = AskSaveChanges();
    } catch (...) {
    }
    return mayClose;
}

bool TPaintForm::AskSaveChanges()
{
    // A document without change flags, or one whose recorded events report a protection state
    // other than 0, closes without a question.
    if (m_ChangeFlags == 0 || SeamCall<uint8_t>(ShellSeams.History.EventProtectionState, 0, m_EventHolder) != 0)
        return true;
    TMainForm* main = MainForm;
    // The question runs inside a command bracket. It must be ended on both ways out, normal and
    // thrown, or the main window would stay inside a command.
    if (main != nullptr)
        main->BeginCommand();
    bool mayClose = false;
    int32_t answer = mrCancel;
    try {
        const QString text = TranslateText(QStringLiteral("Möchten Sie die Änderungen an \"%s\"\rvor dem Schließen speichern?"))
                                 .replace(QStringLiteral("%s"), QFileInfo(m_FileName).fileName());
        answer = MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
        if (answer == mrYes) {
            SeamRun(ShellSeams.Files.SaveCommand, this);
            // A save counts only if it cleared the change flags. If the user cancels the file
            // dialog the flags stay and so does the window.
            mayClose = m_ChangeFlags == 0;
        } else if (answer == mrNo) {
            mayClose = true;
        }
    } catch (...) {
        if (main != nullptr)
            main->EndCommand(true);
        throw;
    }
    if (main != nullptr)
        main->EndCommand(true);
    // After No the flags still stand; clearing them keeps a later query from asking the same
    // question again.
    if (mayClose && answer != mrCancel)
        m_ChangeFlags = 0;
    return mayClose;
}

void TPaintForm::TntFormClose()
{
    // Set before anything is torn down: from here GetActiveDocumentForm, FindDocumentFormById and
    // GetDocumentViewer treat the window as gone, so the hooks called below cannot reach
    // half-freed members through them.
    m_Closing = true;
    try {
        SeamRun(ShellSeams.Session.SetActiveDocument, -100);
        // A progress display that runs in this window is ended while its status bar can still be
        // reached.
        if (SeamCall(ShellSeams.Units.ProgressShownIn, false, this))
            SeamRun(ShellSeams.Units.EndProgress);
        SeamRun(ShellSeams.Tools.ClearActiveForm);
        FreeMembers();
    } catch (...) {
    }
    // Tells closeEvent to accept a later close at once, since the members are already freed.
    m_Closed = true;
    SeamRun(ShellSeams.Tools.SetScreenCursor, int16_t(0));
}

void TPaintForm::TntFormActivate()
{
    // Session and tools are switched to this window first; the cursor, the info text and the
    // panels are then refreshed for the window now active.
    SeamRun(ShellSeams.Session.SetActiveDocument, m_DocumentId);
    SeamRun(ShellSeams.Tools.SetActiveForm, this);
    if (m_Viewer != nullptr) {
        // A running command or tool operation has set its own cursor, which is left alone.
        const bool busy = (MainForm != nullptr && MainForm->CommandNesting() > 0) || ToolOperationBusy();
        if (!busy)
            SeamRun(ShellSeams.Tools.SetScreenCursor, int16_t(SeamCall(ShellSeams.Tools.GetCursor, 0)));
    }
    UpdateDocumentInfoText(this);
    SeamRun(ShellSeams.Units.ShowImpastoSettings, this);
    SeamRun(ShellSeams.Units.ShowPerspectiveGridSettings, this);
    SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, this, true);
    // Moving the focus to the view lets an edit of the frame commit its value.
    FocusView();
}

void TPaintForm::TntFormDeactivate()
{
    RestoreTemporaryTool();
}

// During playback only the history's hook can allow a resize, and without it the answer is no.
// Otherwise idle tools decide, and without that hook the answer is yes.
bool TPaintForm::TntFormCanResize() const
{
    if (PlayingEvents())
        return SeamCall(ShellSeams.History.PlayingNewOrLoadImageEvent, false);
    return SeamCall(ShellSeams.Tools.IsIdle, true);
}

// Leaves at least 250 x 250 for the view. With a status bar of 22 and a caption of 28 the smallest
// window is 250 x 300.
QSize TPaintForm::TntFormConstrainedResize() const
{
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int status = m_StatusBar != nullptr ? m_StatusBar->sizeHint().height() : 0;
    return QSize(250, 250 + status + caption);
}

void TPaintForm::TntFormResize()
{
    // A resize can arrive while the window is being built or after its members are freed, so both
    // pointers are tested; during a stroke or drag the redraw is left out.
    if (m_Viewer == nullptr || m_Document == nullptr || !m_Document->IsValid() || ToolOperationOrDragBusy())
        return;
    m_Viewer->BeginUpdate();
    m_Viewer->Repaint();
    m_Viewer->EndUpdate();
}

bool TPaintForm::SysCommandAllowed() const
{
    return !PlayingEvents() && SeamCall(ShellSeams.Tools.IsIdle, true);
}

void TPaintForm::ViewerMouseDown(const TCVToolInput& input)
{
    // Focus moves first, so an edit that still has it can finish its entry before the tool starts
    // to work.
    FocusView();
    if (ToolManager != nullptr)
        ToolManager->PointerDown(this, input);
}

void TPaintForm::ViewerMouseMove(const TCVToolInput& input)
{
    ShowPointerPosition(input.ImageX, input.ImageY);
    if (ToolManager != nullptr)
        ToolManager->PointerMove(this, input);
}

void TPaintForm::ViewerMouseUp(const TCVToolInput& input)
{
    if (ToolManager != nullptr)
        ToolManager->PointerUp(this, input);
}

void TPaintForm::FGEMouseEnter()
{
    SeamRun(ShellSeams.Tools.MouseEnter, this);
    SeamCall(ShellSeams.Tools.UpdateCursor, false);
}

void TPaintForm::FGEMouseLeave()
{
    // The point -1, -1 lies outside the picture and so clears the position and colour displays.
    ShowPointerPosition(-1, -1);
    SeamRun(ShellSeams.Tools.MouseLeave, this);
}

bool TPaintForm::FGEMouseWheel(bool down)
{
    // False hands the wheel event back through eventFilter, and the view treats it as usual.
    if (!IsPointerOverView() || !OptionOn(&TCVPreferences::ZoomWithMouseWheel, true))
        return false;
    // Zoom and scrolling are held in one update, so the picture is not drawn between the two.
    m_Viewer->BeginUpdate();
    // Without inversion, wheel down zooms in and wheel up zooms out; with InvertMouseWheel on, the
    // two change places.
    const bool zoomIn = down != OptionOn(&TCVPreferences::InvertMouseWheel, false);
    if (zoomIn)
        SeamRun(ShellSeams.Palettes.ZoomInCommand);
    else
        SeamRun(ShellSeams.Palettes.ZoomOutCommand);
    // Qt gives the cursor in logical pixels while the view works in device pixels: at a ratio of
    // 2, the point 100, 50 becomes 200, 100.
    const QPoint control = m_Viewer->mapFromGlobal(QCursor::pos()) * m_Viewer->devicePixelRatioF();
    const QPoint image = m_Viewer->ControlToImage(control);
    m_Viewer->ScrollPointUnderCursor(image.x(), image.y());
    m_Viewer->EndUpdate();
    m_Viewer->Repaint();
    FocusView();
    return true;
}

bool TPaintForm::IsPointerOverView() const
{
    if (m_Viewer == nullptr || ToolOperationOrDragBusy() || PlayingEvents())
        return false;
    const QPoint cursor = QCursor::pos();
    // widgetAt also rules out a palette or another window that covers the view at this point,
    // which the rectangle test alone would miss.
    return m_Viewer->hasFocus() && QApplication::widgetAt(cursor) == m_Viewer && GetActiveDocumentForm() == this
           && m_Viewer->rect().contains(m_Viewer->mapFromGlobal(cursor));
}

void TPaintForm::FocusView()
{
    if (m_Viewer == nullptr)
        return;
    // Focus is not set again when the view has it, nor asked for while the view is hidden or
    // disabled and could not take it.
    if (!m_Viewer->hasFocus() && m_Viewer->isEnabled() && m_Viewer->isVisible())
        m_Viewer->setFocus(Qt::OtherFocusReason);
}

// Takes image pixels counted from 0 and shows them counted from 1: in a picture 800 wide, x runs
// from 0 to 799 and is shown as 1 to 800. Points outside, or in a window that is not active, clear
// the panel.
void TPaintForm::ShowPointerPosition(int32_t x, int32_t y)
{
    if (m_PositionPanel == nullptr)
        return;
    const bool inside = GetActiveDocumentForm() == this && m_Document != nullptr && x >= 0 && y >= 0
                        && x <= m_Document->Width() - 1 && y <= m_Document->Height() - 1;
    uint8_t red = 0, green = 0, blue = 0;
    bool read = false;
    if (inside) {
        m_PositionPanel->setText(TranslateText(QStringLiteral("X:")) + QLatin1Char(' ') + QString::number(x + 1)
                                 + QStringLiteral("  ") + TranslateText(QStringLiteral("Y:")) + QLatin1Char(' ')
                                 + QString::number(y + 1));
        // The colour is not read during a stroke or drag; read then stays false and tells the
        // palette that the zeros are no colour.
        if (!ToolOperationOrDragBusy())
            read = SeamCall(ShellSeams.Tools.PickCompositeColor, false, this, x, y, red, green, blue);
    } else {
        m_PositionPanel->clear();
    }
    SeamRun(ShellSeams.Palettes.InfoShowCursorPosition, x + 1, y + 1, inside);
    SeamRun(ShellSeams.Palettes.InfoShowColorValues, red, green, blue, read);
}

void TPaintForm::RestoreTemporaryTool()
{
    if (ToolManager != nullptr)
        ToolManager->RestoreTemporaryTool(this);
}

void TPaintForm::closeEvent(QCloseEvent* event)
{
    // The first accepted close has already freed the members, so a second one must not ask or tear
    // down again.
    if (m_Closed) {
        event->accept();
        return;
    }
    if (!TntFormCloseQuery()) {
        event->ignore();
        return;
    }
    TntFormClose();
    event->accept();
}

// Watches three objects: the view, the zoom edit and the sub-window, to which CreateDocumentWindow
// attaches it. True stops an event before its target sees it; false lets it go on.
bool TPaintForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Viewer) {
        switch (event->type()) {
        case QEvent::Resize:
            // Only reported here; the event goes on, so the view still lays itself out for its new
            // size.
            SeamRun(ShellSeams.Tools.ViewChanged, this, 0);
            SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 0);
            break;
        case QEvent::Wheel: {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            // A negative delta means the wheel was turned towards the user. A purely sideways
            // movement has delta 0 and is left to the view.
            if (delta != 0 && FGEMouseWheel(delta < 0))
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == m_ZoomEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QChar typed;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: typed = QChar(13); break;
        case Qt::Key_Escape: typed = QChar(27); break;
        case Qt::Key_Backspace: typed = QChar(8); break;
        default:
            if (key->text().size() != 1)
                return false; // cursor and editing keys other than characters pass
            typed = key->text().at(0);
        }
        // A null character means that ZoomEditKeyPress has used or refused the key, so the edit
        // must not see it.
        return ZoomEditKeyPress(typed).isNull();
    }
    if (watched == SubWindow()) {
        switch (event->type()) {
        case QEvent::Resize:
            TntFormResize();
            break;
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // The title bar's buttons and double click minimize, maximize
            // and restore the window.
            if (!SysCommandAllowed() && OnTitleBar(SubWindow(), static_cast<QMouseEvent*>(event)->position().toPoint()))
                return true;
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+Tab and Ctrl+Shift+Tab change the active document in the MDI area and are
            // blocked while a tool works or events are played.
            if (!SysCommandAllowed() && (key->modifiers() & Qt::ControlModifier)
                && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}

void TPaintForm::keyPressEvent(QKeyEvent* event)
{
    // Alt alone is treated here as a tool key; with a further modifier it goes to Qt's normal
    // handling.
    if (event->key() == Qt::Key_Alt && event->modifiers() == Qt::AltModifier) {
        // Remembered even when a command is running and the key is not passed on, so that the
        // matching release is recognised as ours.
        m_AltKeyDown = true;
        if (MainForm == nullptr || MainForm->CommandNesting() == 0) {
            const uint16_t key = VirtualKeys::FromQtKey(event->key());
            if (key != 0)
                DocumentKeyDown(this, key, true, ssAlt);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPaintForm::keyReleaseEvent(QKeyEvent* event)
{
    // Only a release whose press was seen here counts. Auto-repeat releases are passed over, since
    // the key is still held down.
    if (m_AltKeyDown && event->key() == Qt::Key_Alt && !event->isAutoRepeat()) {
        m_AltKeyDown = false;
        if (MainForm == nullptr || MainForm->CommandNesting() == 0) {
            const uint16_t key = VirtualKeys::FromQtKey(event->key());
            if (key != 0)
                DocumentKeyUp(this, key, ssAlt);
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// ---- Creation

void TPaintForm::AdoptDocument(TCVDDocument& source)
{
    // Ownership moves from the loaded file to this window. A source without a document leaves the
    // window unchanged.
    std::unique_ptr<TFGEDocument> document = source.TakeDocument();
    if (document == nullptr)
        return;
    TFGERotableImageViewer* viewer = m_Viewer;
    viewer->BeginUpdate();
    // The assignment below deletes the old document, so the view has to let go of it first.
    viewer->SetDocument(nullptr);
    m_Document = std::move(document);
    viewer->SetDocument(m_Document.get());
    // The context still names the deleted document and the view's earlier parts; it must be
    // refilled before anything uses it.
    m_Context.Document = m_Document.get();
    m_Context.Projection = viewer->Projection();
    m_Context.Selection = viewer->Selection();
    // The counters continue from the file, so names for new layers and groups do not start again
    // from the beginning.
    m_Context.LayerCounter = source.Context()->LayerCounter;
    m_Context.GroupCounter = source.Context()->GroupCounter;
    if (const TFGEImpasto* lighting = source.Impasto(); lighting != nullptr && viewer->Impasto() != nullptr) {
        TFGEImpasto* impasto = viewer->Impasto();
        impasto->BeginUpdate();
        impasto->SetLight(0, lighting->GetLight(0));
        impasto->SetLight(1, lighting->GetLight(1));
        for (int index : {1, 2, 3})
            impasto->SetCoefficient(index, lighting->GetCoefficient(index));
        impasto->Enabled = lighting->Enabled;
        impasto->EndUpdate();
        impasto->RebuildTables();
    }
    m_Context.Impasto = viewer->Impasto();
    m_PaperColor = source.PaperColor();
    // Old guides go first. Adding a guide switches their display on, so the file's own visibility
    // can be set only after the loop.
    ClearGuides();
    for (const TCVDGuide& guide : source.Guides())
        AddGuide(guide.Position, guide.Kind);
    SetGuidesVisible(source.AreGuidesVisible());
    TCVSelectionHolder* stored = source.SelectionHolder();
    for (int32_t i = 0; i < stored->Count(); ++i) {
        TCVSelectionHolderItem* from = stored->GetItem(i);
        TCVSelectionHolderItem* to = m_SelectionHolder->NewItem();
        to->Name = from->Name;
        // The masks are moved, not copied: the source's items lose theirs, so the source cannot
        // serve a second adoption.
        to->Mask = std::move(from->Mask);
        to->Rect = from->Rect;
        to->Id = from->Id;
    }
    // Set after the items have been added, as the index refers to them.
    m_SelectionHolder->SetActiveIndex(stored->ActiveIndex());
    m_SelectionHolder->SetNameCounter(stored->NameCounter());
    if (m_PrintSettings != nullptr)
        *m_PrintSettings = *source.PrintSettings();
    if (m_EventHolder != nullptr)
        m_EventHolder->Assign(source.EventHolder());
    viewer->InvalidateViewportCache();
    viewer->UpdateScrollBarBounds();
    viewer->EndUpdate();
    UpdateZoomEdit(this, true);
    UpdateDocumentInfoText(this);
}

// Full-screen mode keeps its maximized windows. Otherwise they return to normal size, so that a
// new window can be placed beside them.
void RestoreMaximizedDocuments(TMainForm* mainWindow)
{
    if (mainWindow == nullptr || mainWindow->FullScreen().On)
        return;
    for (TPaintForm* window : mainWindow->DocumentWindows())
        if (QMdiSubWindow* sub = window->SubWindow(); sub != nullptr && sub->isMaximized())
            sub->showNormal();
}

void PlaceNewDocumentWindow(TMainForm* owner, QMdiSubWindow* sub)
{
    if (owner == nullptr || sub == nullptr)
        return;
    // New windows cascade from the free area's top left corner, each one a
    // title bar lower and further right than the one before, and start over
    // at the corner where the next one would not fit its smallest size.
    QStyle* style = sub->style();
    const int32_t step = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub)
                         + style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const TFGERect area = GetFreeClientArea(owner);
    const QSize smallest = sub->minimumSize();
    // For a free area of 900 x 600, a smallest window of 250 x 310 and a step of 30, fitX is 650 /
    // 30 = 21 and fitY is 290 / 30 = 9. That gives 10 positions, so with ten other windows open
    // the next one is back at the corner.
    const int32_t fitX = (area.Right - area.Left - smallest.width()) / std::max(1, step);
    const int32_t fitY = (area.Bottom - area.Top - smallest.height()) / std::max(1, step);
    const int32_t positions = std::max(1, std::min(fitX, fitY) + 1);
    int32_t others = 0;
    // Minimized windows take no place in the cascade, and the new window itself is not counted.
    for (TPaintForm* open : owner->DocumentWindows())
        if (open->SubWindow() != sub && open->SubWindow() != nullptr && !open->SubWindow()->isMinimized())
            ++others;
    const int32_t n = others % positions;
    sub->move(area.Left + n * step, area.Top + n * step);
}

// Builds a window with an optional first layer, or returns null after any failure. Note the order
// of the sizes: width comes early in the list and height last.
TPaintForm* CreateDocumentWindow(TMainForm* owner, const QString& fileName, int32_t width, bool noLayer,
                                 const QString& historyCaption, TCVPaperColor paperColor, int32_t backgroundKind,
                                 int32_t resolution, int32_t height)
{
    if (owner == nullptr)
        return nullptr;
    TPaintForm* window = nullptr;
    QMdiSubWindow* sub = nullptr;
    try {
        // Fetched before the new window exists, since its impasto settings are handed to the new
        // one; null when no document is open.
        TPaintForm* previous = GetActiveDocumentForm();
        RestoreMaximizedDocuments(owner);
        window = new TPaintForm();
        sub = owner->MdiArea()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->installEventFilter(window);
        // PlaceNewDocumentWindow reads this minimum, and SizeDocumentWindow reads the position it
        // sets, so minimum, place and size must follow in this order.
        sub->setMinimumSize(window->TntFormConstrainedResize());
        PlaceNewDocumentWindow(owner, sub);
        TFGERotableImageViewer* viewer = window->FGE();
        viewer->BeginUpdate();
        SizeDocumentWindow(window, height, width, OptionOn(&TCVPreferences::ScaleNewImages, true), viewer->Scale());
        // The name of an existing file is taken as it is, path included. Other names, such as an
        // untitled one, first lose the characters not allowed in file names.
        window->SetFileName(QFileInfo::exists(fileName) ? fileName : RemoveInvalidFileNameChars(fileName));
        SeamRun(ShellSeams.Units.CopyImpastoSettings, previous, window);
        window->SetPaperColor(paperColor);
        window->UndoManager()->Reset(historyCaption);
        window->ApplyViewOptions();
        viewer->InvalidateViewportCache();
        // The resolution is capped at 1000: 2400 is stored as 1000, and 300 stays 300.
        window->Document()->SetSize(width, height, std::min(resolution, 1000));
        viewer->Repaint();
        if (!noLayer) {
            TCVDocumentContext* context = window->Context();
            // Kind 2 gives a background layer in the paper colour and kind 3 a bitmap layer with
            // the transparent fill. Any other kind leaves the document without a layer.
            if (backgroundKind == 2) {
                AddBackgroundLayer(context, TranslateText(QStringLiteral("Hintergrund")),
                                   PaperColorToLayerColor(paperColor));
            } else if (backgroundKind == 3) {
                AddBitmapLayer(context, GetDefaultLayerName(context), width, height, 3,
                               SeamCall<uint32_t>(ShellSeams.Operations.TransparentFillValue, 0u), 0, 255,
                               SeamCall<uint32_t>(ShellSeams.Palettes.GetLayerColorLabel, 0u, 0), bmBlend, true);
            }
        }
        window->Document()->SetActiveLayerIndex(0);
        viewer->UpdateScrollBarBounds();
        viewer->EndUpdate();
        UpdateZoomEdit(window, true);
        UpdateDocumentInfoText(window);
        // Shown only when size, layers and zoom are settled, so the window does not appear
        // half-built.
        sub->show();
        ++DocumentsCreated;
        return window;
    } catch (...) {
        // A half-made window is not left in the frame.
        if (sub != nullptr)
            delete sub;
        else
            delete window;
        return nullptr;
    }
}

// ---- Accessors

TPaintForm* GetActiveDocumentForm()
{
    try {
        if (MainForm == nullptr)
            return nullptr;
        QMdiSubWindow* sub = MainForm->MdiArea()->activeSubWindow();
        if (sub == nullptr)
            return nullptr;
        auto* window = qobject_cast<TPaintForm*>(sub->widget());
        // A closing window does not count as active, although the MDI area may still name it.
        return window != nullptr && !window->Closing() ? window : nullptr;
    } catch (...) {
        return nullptr;
    }
}

TPaintForm* FindDocumentFormById(int32_t id)
{
    try {
        if (MainForm == nullptr)
            return nullptr;
        for (TPaintForm* window : MainForm->DocumentWindows())
            if (window->DocumentId() == id)
                return window->Closing() ? nullptr : window;
    } catch (...) {
    }
    return nullptr;
}

int32_t GetDocumentCount()
{
    return MainForm != nullptr ? int32_t(MainForm->DocumentWindows().size()) : 0;
}

int32_t GetNextDocumentId()
{
    // FormCreate gives this value to the next window as its id.
    return DocumentsCreated;
}

TFGERotableImageViewer* GetDocumentViewer(TPaintForm* w)
{
    // Returns null for a closing window as well, unlike the plain getters around it, so a caller
    // needs only this one test before drawing or zooming.
    return w != nullptr && !w->Closing() ? w->FGE() : nullptr;
}

TCVUndoRedoManager* GetDocumentUndoManager(TPaintForm* w)
{
    return w != nullptr ? w->UndoManager() : nullptr;
}

TCVEventHolder* GetDocumentEventHolder(TPaintForm* w)
{
    return w != nullptr ? w->EventHolder() : nullptr;
}

TCVSelectionHolder* GetDocumentSelectionHolder(TPaintForm* w)
{
    return w != nullptr ? w->SelectionHolder() : nullptr;
}

int32_t GetDocumentId(TPaintForm* w)
{
    return w != nullptr ? w->DocumentId() : -1;
}

QString GetDocumentFileName(TPaintForm* w)
{
    return w != nullptr ? w->FileName() : QString();
}

void SetDocumentFileName(TPaintForm* w, const QString& name)
{
    if (w != nullptr)
        w->SetFileName(name);
}

TCVPaperColor GetDocumentPaperColor(TPaintForm* w)
{
    return w != nullptr ? w->PaperColor() : WhitePaperColor;
}

void SetDocumentPaperColor(TPaintForm* w, const TCVPaperColor& colour)
{
    if (w != nullptr)
        w->SetPaperColor(colour);
}

TCVPrintSettings* GetDocumentPrintSettings(TPaintForm* w)
{
    return w != nullptr ? w->PrintSettings() : nullptr;
}

void TPaintForm::SetChangeFlags(uint8_t flags)
{
    // Keeps the bits that were not set before: going from 2 to 3 adds 1 and tells the history,
    // while going from 3 to 2 or setting 3 again tells it nothing.
    const uint8_t added = uint8_t(flags & ~m_ChangeFlags);
    m_ChangeFlags = flags;
    if (added != 0)
        if (TCVUndoRedoManager* history = UndoManager())
            history->NoteModified();
}

void MarkDocumentModified(TPaintForm* w, uint8_t bits)
{
    if (w == nullptr)
        return;
    // Adds the bits to those already set, so earlier reasons for a save are not lost.
    w->SetChangeFlags(w->ChangeFlags() | bits);
    // Bit 0 alone: a change of the document's settings, which the commands
    // make without an undo step.
    if (bits == 1)
        if (TCVUndoRedoManager* history = w->UndoManager())
            history->NoteChangeWithoutStep();
}

void ClearDocumentModified(TPaintForm* w)
{
    if (w == nullptr)
        return;
    // The flags go first: setting 0 adds no bit, so the history hears only of the save below.
    w->SetChangeFlags(0);
    // The document as it is now is the clean state the history returns to.
    if (TCVUndoRedoManager* history = w->UndoManager())
        history->MarkSaved();
}

uint8_t IsDocumentModified(TPaintForm* w)
{
    return w != nullptr ? w->ChangeFlags() : 0;
}

void SetDocumentCursor(TPaintForm* w, const QCursor& cursor)
{
    if (TFGERotableImageViewer* viewer = GetDocumentViewer(w))
        viewer->setCursor(cursor);
}

void FocusDocumentView(TPaintForm* w)
{
    if (w != nullptr && w->FGE() != nullptr)
        w->FocusView();
}

void SetDocumentViewRotation(TPaintForm* w, int32_t degrees)
{
    TFGERotableImageViewer* viewer = w != nullptr ? w->FGE() : nullptr;
    if (viewer != nullptr && viewer->Rotation() != degrees)
        viewer->SetRotation(degrees);
}

int32_t GetDocumentViewRotation(TPaintForm* w)
{
    TFGERotableImageViewer* viewer = w != nullptr ? w->FGE() : nullptr;
    return viewer != nullptr ? viewer->Rotation() : 0;
}

void SetDocumentWindowsEnabled(bool enabled)
{
    if (MainForm == nullptr)
        return;
    for (TPaintForm* window : MainForm->DocumentWindows())
        if (QMdiSubWindow* sub = window->SubWindow())
            sub->setEnabled(enabled);
    // The active window is raised once the windows can be used again, so it is not left behind
    // another one.
    if (enabled)
        if (TPaintForm* active = GetActiveDocumentForm(); active != nullptr && active->SubWindow() != nullptr)
            active->SubWindow()->raise();
}

void RestoreActiveTemporaryTool()
{
    RestoreTemporaryTool(GetActiveDocumentForm());
}

void CountOpenedFile()
{
    ++FilesOpened;
}

QString MakeUntitledName()
{
    // With three documents created and one of them opened from a file, the next name gets 3 - 1 +
    // 1 = 3. The lower limit of 1 holds even if more files were counted than windows.
    return TranslateText(QStringLiteral("Unbenannt")) + QString::number(std::max(1, DocumentsCreated - FilesOpened + 1));
}

// The counter also supplies the window ids, which start at 0 again, so this belongs to a moment
// when no document window is open.
void ResetDocumentCounters()
{
    DocumentsCreated = 0;
    FilesOpened = 0;
}

// ---- Keys

void DocumentKeyDown(TPaintForm* window, uint16_t key, bool forward, TCVShiftSet shift)
{
    if (window == nullptr || ToolManager == nullptr)
        return;
    uint16_t code = key;
    // With forward set the key goes to the active tool's key handling; otherwise it may only
    // choose a temporary tool.
    if (forward)
        ToolManager->KeyDown(window, code, shift);
    else
        ToolManager->SelectTemporaryTool(window, code, shift);
}

void DocumentKeyUp(TPaintForm* window, uint16_t key, TCVShiftSet shift)
{
    if (window == nullptr || ToolManager == nullptr)
        return;
    uint16_t code = key;
    ToolManager->KeyUp(window, code, shift);
}

void DocumentKeyPress(TPaintForm* window, QChar key)
{
    if (window == nullptr || ToolManager == nullptr)
        return;
    ToolManager->KeyPress(window, key);
}

void RestoreTemporaryTool(TPaintForm* window)
{
    if (window != nullptr)
        window->RestoreTemporaryTool();
}

// ---- The view, the zoom and the status bar

QString FormatFloat2(double value)
{
    return FormatFloatTwoPlaces(value);
}

// Each bit of flags names something to refresh: 1 layers, 2 history, 4 info text, 8 selections, 16
// navigator, 32 impasto. For the palettes of layers, history and selections, rebuild asks for a
// full rebuild with bits 1, 4 and 8, so its bits do not line up with those of flags: the history
// is 2 in one and 4 in the other.
void UpdatePalettesForDocument(TPaintForm* window, uint8_t flags, uint8_t rebuild)
{
    if (flags & 1)
        SeamRun(ShellSeams.Palettes.LayerPaletteDocumentChanged, (rebuild & 1) != 0);
    if (flags & 2)
        SeamRun(ShellSeams.Palettes.HistoryPaletteDocumentChanged, (rebuild & 4) != 0);
    if ((flags & 4) && window != nullptr)
        UpdateDocumentInfoText(window);
    if ((flags & 32) && window != nullptr)
        SeamRun(ShellSeams.Units.ShowImpastoSettings, window);
    if (flags & 8)
        SeamRun(ShellSeams.Palettes.SelectionPaletteDocumentChanged, (rebuild & 8) != 0);
    if (flags & 16)
        SeamRun(ShellSeams.Palettes.NavigatorRebuildPreview);
    SeamRun(ShellSeams.Files.BroadcastCommand, 15);
}

void RefreshDocumentView(TPaintForm* window, int32_t mode)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    if (viewer == nullptr)
        return;
    // Mode 0 repaints what the view holds and mode 1 has it update the whole image; other modes do
    // nothing.
    if (mode == 0)
        viewer->Repaint();
    else if (mode == 1)
        viewer->UpdateWholeImage();
}

void RefreshDocumentRect(TPaintForm* window, const TFGERect& imageRect, int32_t mode)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    if (viewer == nullptr)
        return;
    if (mode == 0) {
        TFGERect rect = imageRect;
        viewer->ImageRectToControl(rect);
        // Converting to view pixels can round an edge inwards, so one pixel is added on each side:
        // 20, 20 to 40, 40 becomes 19, 19 to 41, 41.
        viewer->InvalidateView(TFGERect {rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1});
    } else if (mode == 1) {
        viewer->UpdateImageRect(imageRect);
    }
}

void SetDocumentZoom(TPaintForm* window, bool resizeWindow, float scale)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    if (viewer == nullptr)
        return;
    // Limits the zoom to 6.25 to 1600 percent: a typed 5000 percent arrives as scale 50 and
    // becomes 16.
    viewer->SetScale(ClampSingle(scale, 0.0625f, 16.0f));
    window->UpdateCaption();
    // Written again even when the limit left the scale as it was, so a number out of range does
    // not stay in the edit.
    UpdateZoomEdit(window, true);
    if (resizeWindow)
        FitDocumentWindowToImage(window, false);
}

TFGERect GetFreeClientArea(TMainForm* mainWindow)
{
    TFGERect area;
    if (mainWindow == nullptr || mainWindow->MdiArea() == nullptr)
        return area;
    const QSize client = mainWindow->MdiArea()->viewport()->size();
    area = {0, 0, client.width(), client.height()};
    // Starts from the whole viewport of the MDI area and lets the palette hook move the edges in;
    // without the hook the full area counts as free.
    SeamRun(ShellSeams.Palettes.ApplyDockOffsets, area.Left, area.Top, area.Right, area.Bottom);
    return area;
}

// Sizes the sub-window for a picture at the given scale, within the room between its corner and
// the edge of the free area. With shrink on, a picture too large for that room is zoomed down
// first. Maximized and minimized windows are left alone.
void SizeDocumentWindow(TPaintForm* window, int32_t height, int32_t width, bool shrink, float scale)
{
    QMdiSubWindow* sub = window != nullptr ? window->SubWindow() : nullptr;
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    if (sub == nullptr || viewer == nullptr || MainForm == nullptr || sub->isMaximized() || sub->isMinimized()
        || width <= 0 || height <= 0)
        return;
    QStyle* style = sub->style();
    const int32_t frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int32_t caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    TFGERect area = GetFreeClientArea(MainForm);
    // With a free area of 1000 x 700 from 0, 0, a frame of 4 and a caption of 24, the usable room
    // is 984 x 660.
    area.Bottom -= caption + 4 * frame;
    area.Right -= 4 * frame;
    // What is left of the area right of and below the window's corner.
    area.Left = std::max(area.Left, sub->x());
    area.Top = std::max(area.Top, sub->y());
    const int32_t aw = area.Right - area.Left, ah = area.Bottom - area.Top;
    // The scroll bars' allowance: the system's with oversize on, else the
    // view's own bar size as it is set (0 for the system's).
    const int32_t bars =
        viewer->Oversize() ? style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, viewer) : viewer->BarSize();
    const int32_t status = window->StatusBar() != nullptr ? window->StatusBar()->height() : 0;
    const double scaledWidth = double(width) * scale, scaledHeight = double(height) * scale;
    int32_t tw = 0, th = 0;
    if (shrink && (aw < std::lrint(scaledWidth) || ah < std::lrint(scaledHeight))) {
        // Continuing with bars of 16 and a status bar of 20, fit is the smaller of 968 and 624. A
        // picture of 3000 x 2000 gets zoom 624 / 3000 = 0.208 and measures 624 x 416. Dividing by
        // the longer side makes the other side fit as well.
        const int32_t fit = std::min(aw - bars, ah - bars - status);
        const float zoom = float(fit) / float(std::max(width, height));
        if (zoom != viewer->Scale()) {
            viewer->BeginUpdate();
            SetDocumentZoom(window, false, zoom);
            viewer->EndUpdate();
        }
        tw = int32_t(std::lrint(double(width) * zoom));
        th = int32_t(std::lrint(double(height) * zoom));
    } else {
        tw = int32_t(std::lrint(scaledWidth));
        th = int32_t(std::lrint(scaledHeight));
    }
    // Bars and status bar are added and the result is held to the room: the example gives 640 x
    // 452. Without shrink a large picture simply fills the room and is scrolled.
    const QSize client(std::max(0, std::min(aw, bars + tw)), std::max(0, std::min(ah, bars + status + th)));
    // The frame and caption around the window's client area.
    const QMargins decoration = sub->contentsMargins();
    sub->resize(client + QSize(decoration.left() + decoration.right(), decoration.top() + decoration.bottom()));
    // Lays out the content at once instead of at the next event, so the view has its final size
    // when the caller goes on.
    if (sub->layout() != nullptr)
        sub->layout()->activate();
}

void FitDocumentWindowToImage(TPaintForm* window, bool shrink)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    // Passes the height before the width, the order SizeDocumentWindow expects.
    if (viewer != nullptr && window->Document() != nullptr)
        SizeDocumentWindow(window, window->Document()->Height(), window->Document()->Width(), shrink, viewer->Scale());
}

// Copies the two lights and three coefficients from one view to another. Nothing happens if either
// window is null, closing or without impasto.
void CopyImpastoSettings(TPaintForm* source, TPaintForm* target)
{
    TFGERotableImageViewer* from = GetDocumentViewer(source);
    TFGERotableImageViewer* to = GetDocumentViewer(target);
    if (from == nullptr || to == nullptr || from->Impasto() == nullptr || to->Impasto() == nullptr)
        return;
    TFGEImpasto* lighting = to->Impasto();
    lighting->BeginUpdate();
    lighting->SetLight(0, from->Impasto()->GetLight(0));
    lighting->SetLight(1, from->Impasto()->GetLight(1));
    for (const int coefficient : {3, 1, 2})
        lighting->SetCoefficient(coefficient, from->Impasto()->GetCoefficient(coefficient));
    // The tables are derived from the values just set and are rebuilt inside the bracket, before
    // the view may draw with them.
    lighting->RebuildTables();
    lighting->EndUpdate();
    // The palette shows the active document, so it is refreshed only when that is the target.
    if (target == GetActiveDocumentForm())
        ShowImpastoSettings(target);
}

void ShowImpastoSettings(TPaintForm* window)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    if (viewer == nullptr || viewer->Impasto() == nullptr || !ShellSeams.Palettes.SetImpastoLighting)
        return;
    const TFGEImpasto* lighting = viewer->Impasto();
    viewer->BeginUpdate();
    // The coefficients are passed in the order 1, 2, 3, after lights 0 and 1.
    ShellSeams.Palettes.SetImpastoLighting(lighting->GetLight(0), lighting->GetLight(1), lighting->GetCoefficient(1),
                                           lighting->GetCoefficient(2), lighting->GetCoefficient(3));
    viewer->EndUpdate();
}

void UpdateZoomEdit(TPaintForm* window, bool enabled)
{
    if (window == nullptr || window->Closing() || window->FGE() == nullptr || window->ZoomEdit() == nullptr)
        return;
    // Marks the change as made by code: ZoomEditKeyPress does not act on keys while this count is
    // above 0.
    window->BeginZoomEditUpdate();
    window->ZoomEdit()->setEnabled(enabled);
    // A disabled edit keeps its old text; the current scale is written only when it is enabled.
    if (enabled)
        window->ZoomEdit()->setText(FormatFloat2(double(window->FGE()->Scale()) * 100.0) + QLatin1Char('%'));
    window->EndZoomEditUpdate();
}

// Below 1024 the exact count is shown. Kilobytes are cut to whole numbers, so 1535 gives 1 KB and
// 1048575 gives 1023 KB; from 1048576 on, megabytes with two places are used.
QString FormatDocumentByteSize(uint64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes >= 1048576)
        return FormatFloat2(double(bytes) / 1024.0 / 1024.0) + QStringLiteral(" MB");
    return QString::number(bytes / 1024) + QStringLiteral(" KB");
}

uint64_t GetDocumentByteSize(TPaintForm* window, bool flat)
{
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    if (document == nullptr)
        return 0;
    // The flat size is three bytes for each pixel, whatever the layers hold: 800 x 600 gives
    // 1440000, shown as about 1.37 MB. The product is formed in 64 bits, so large pictures do not
    // overflow.
    if (flat)
        return uint64_t(std::max(0, document->Width())) * uint64_t(std::max(0, document->Height())) * 3;
    const auto size = [](const TFGEBitmap* bitmap) -> uint64_t {
        if (bitmap == nullptr || bitmap->IsEmpty())
            return 0;
        return uint64_t(bitmap->Width()) * uint64_t(bitmap->Height()) * uint64_t(bitmap->BytesPerPixel());
    };
    uint64_t total = 0;
    TCVDocumentContext* context = window->Context();
    for (int32_t i = 0; i < GetLayerCount(context); ++i) {
        // Layers of kind 2 are left out of the sum; for the others the relief bitmap counts beside
        // the picture, and an empty or missing bitmap counts 0.
        if (GetLayerKind(context, i) == 2)
            continue;
        TCVLayer* layer = GetLayer(context, i);
        total += size(layer->Bitmap()) + size(layer->ReliefBitmap());
    }
    return total;
}

void UpdateDocumentInfoText(TPaintForm* window)
{
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    if (viewer == nullptr || document == nullptr || window->InfoPanel() == nullptr)
        return;
    QString text;
    switch (window->InfoMode()) {
    case 0:
        text = TranslateText(QStringLiteral("Dok: %s/%s"));
        // The first call replaces the first placeholder, so the second call finds the remaining
        // one. A translation must keep both, with the flat size first and the size with layers
        // second.
        text.replace(text.indexOf(QStringLiteral("%s")), 2, FormatDocumentByteSize(GetDocumentByteSize(window, true)));
        text.replace(text.indexOf(QStringLiteral("%s")), 2, FormatDocumentByteSize(GetDocumentByteSize(window, false)));
        break;
    case 1:
        text = TranslateText(QStringLiteral("%d Pixel x %d Pixel, Aufl. %d Dpi"));
        // Fills the placeholders from left to right with width, height and resolution, so a
        // translation has to keep this order.
        for (int32_t value : {document->Width(), document->Height(), document->Resolution()})
            text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(value));
        break;
    default:
        if (ToolManager != nullptr && ToolManager->ActiveTool() != nullptr)
            text = ToolManager->ActiveTool()->Caption();
        break;
    }
    window->InfoPanel()->setText(text);
    SeamRun(ShellSeams.Palettes.InfoShowImageSize, document->Width(), document->Height(), true,
            document->Resolution());
}

void RefreshDocumentInfoText(TPaintForm* window)
{
    if (window != nullptr)
        UpdateDocumentInfoText(window);
}

void ShowDocumentProgress(TPaintForm* window, int32_t mode, int32_t value)
{
    if (window == nullptr || window->ProgressBar() == nullptr)
        return;
    QProgressBar* bar = window->ProgressBar();
    QStatusBar* status = window->StatusBar();
    switch (mode) {
    case 0:
        // isHidden tells whether the bar was hidden on purpose, so the test also holds while the
        // window itself is not visible. A second start is ignored and does not reset the value.
        if (!bar->isHidden())
            return;
        window->ZoomEdit()->hide();
        window->StatusBarInfoPopupBtn()->hide();
        bar->setGeometry(0, 3, status->width(), status->height() - 4);
        // Only the low byte of the value is used: 60 stays 60, while 300 would become 44.
        bar->setValue(value & 0xFF);
        bar->show();
        bar->raise();
        // Paints at once, because a long operation may not return to the event loop before it
        // ends.
        bar->repaint();
        break;
    case 1:
        if (bar->isHidden())
            return;
        // Undoes mode 0: the value goes back to 0 and the zoom edit and the button reappear.
        bar->hide();
        bar->setValue(0);
        window->ZoomEdit()->show();
        window->StatusBarInfoPopupBtn()->show();
        break;
    case 2:
        if (!bar->isHidden())
            bar->setValue(value & 0xFF);
        break;
    default:
        break;
    }
}

// ---- The grid, the guides and the perspective grid

namespace {

TFGEPerspectiveGridValues CurrentPerspectiveGridValues()
{
    return SeamCall<TFGEPerspectiveGridValues>(ShellSeams.Presets.PerspectiveGridValues, TFGEPerspectiveGridValues {});
}

// An option colour (red low, or a system colour when negative) packed blue low.
uint32_t OptionColorToPacked(int32_t option)
{
    // The mask removes the alpha byte, so the overlay gets the bare colour.
    return ColorToARGB(TClassColor(option)) & 0x00FFFFFFu;
}

// Collects what an overlay needs at its start. Spacing and colours come from the preferences, or
// from a default set while no manager exists; the perspective values come from the presets hook or
// are default ones.
TFGEGridSeed GridSeed()
{
    const TCVPreferences defaults;
    const TCVPreferences& options = PreferencesManager != nullptr ? *PreferencesManager->GetPreferences() : defaults;
    TFGEGridSeed seed;
    seed.GridSpacing = options.GridSize;
    seed.GridColor = OptionColorToPacked(options.GridColor);
    seed.GuidesColor = OptionColorToPacked(options.GuidesColor);
    seed.Perspective = CurrentPerspectiveGridValues();
    return seed;
}

TFGEGridOverlay* FindGrid(TPaintForm* window)
{
    // Only looks: a window that never showed a grid or guide has no overlay, and asking about it
    // must not create one.
    return window != nullptr ? FindGridOverlay(window->Viewer()) : nullptr;
}

TFGEGridOverlay* FindOrCreateGrid(TPaintForm* window)
{
    TFGERotableImageViewer* viewer = window != nullptr ? window->Viewer() : nullptr;
    return viewer != nullptr ? FindOrCreateGridOverlay(viewer, GridSeed()) : nullptr;
}

// The overlay for a show (created) or a hide (found only).
TFGEGridOverlay* GridFor(TPaintForm* window, bool show)
{
    // Hiding needs no overlay where there is none; SetFlag accepts the null that comes back.
    return show ? FindOrCreateGrid(window) : FindGrid(window);
}

void SetFlag(TFGEGridOverlay* grid, uint8_t flag, bool on)
{
    // Changes the given bits and keeps the others: with flags 5, setting 2 gives 7 and clearing 4
    // then gives 3. Several bits may be passed together.
    if (grid != nullptr)
        grid->SetFlags(on ? uint8_t(grid->Flags() | flag) : uint8_t(grid->Flags() & ~flag));
}

bool HasFlag(TPaintForm* window, uint8_t flag)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr && (grid->Flags() & flag) != 0;
}

// Runs the change on the window's overlay inside the view's update bracket.
template <class Change>
void Bracketed(TPaintForm* window, Change change)
{
    // Without an overlay the change is dropped, so these setters do not create one; the grid has
    // to have been shown or edited before.
    TFGEGridOverlay* grid = FindGrid(window);
    if (grid == nullptr)
        return;
    TFGERotableImageViewer* viewer = window->Viewer();
    viewer->BeginUpdate();
    change(*grid);
    viewer->EndUpdate();
}

bool GuideIndexValid(TFGEGridOverlay* grid, int32_t index)
{
    // Guards the guide accessors: a null overlay or an index outside 0 to count - 1 reads as 0 and
    // is ignored when writing.
    return grid != nullptr && index >= 0 && index < grid->GuideCount();
}

} // namespace

void SetGridVisible(TPaintForm* window, bool show)
{
    SetFlag(GridFor(window, show), TFGEGridOverlay::gfGrid, show);
}

bool IsGridVisible(TPaintForm* window)
{
    return HasFlag(window, TFGEGridOverlay::gfGrid);
}

void SetGuidesVisible(TPaintForm* window, bool show)
{
    SetFlag(GridFor(window, show), TFGEGridOverlay::gfGuides, show);
}

bool AreGuidesVisible(TPaintForm* window)
{
    return HasFlag(window, TFGEGridOverlay::gfGuides);
}

void SetPerspectiveGridVisible(TPaintForm* window, bool show, bool vertical, bool horizontal)
{
    TFGEGridOverlay* grid = GridFor(window, show);
    const uint8_t horizontalFlag = PerspectiveFamilies[gpfHorizontalLines].Flag;
    const uint8_t verticalFlag = PerspectiveFamilies[gpfVerticalLines].Flag;
    if (!show) {
        // Hiding takes away the perspective grid and both line kinds in one change of the flags.
        SetFlag(grid, TFGEGridOverlay::gfPerspective | horizontalFlag | verticalFlag, false);
        return;
    }
    SetFlag(grid, TFGEGridOverlay::gfPerspective, true);
    // Showing only adds: a line kind passed as false keeps its state. SetPerspectiveGridLineKinds
    // is the call that can also switch one off.
    if (vertical)
        SetFlag(grid, verticalFlag, true);
    if (horizontal)
        SetFlag(grid, horizontalFlag, true);
}

bool IsPerspectiveGridVisible(TPaintForm* window)
{
    return HasFlag(window, TFGEGridOverlay::gfPerspective);
}

void ClearGuides(TPaintForm* window)
{
    if (TFGEGridOverlay* grid = FindGrid(window)) {
        grid->ClearGuides();
        // Called after the list is emptied, so guides added later begin with a display that was
        // off until AddGuide turns it on.
        SetGuidesVisible(window, false);
    }
}

void SetGuidesLocked(TPaintForm* window, bool locked)
{
    // The lock may be set before any guide exists, so the overlay is created here if need be.
    if (TFGEGridOverlay* grid = FindOrCreateGrid(window))
        grid->SetGuidesLocked(locked);
}

bool AreGuidesLocked(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr && grid->GuidesLocked();
}

void AddGuide(TPaintForm* window, int32_t position, uint8_t kind)
{
    if (TFGEGridOverlay* grid = FindOrCreateGrid(window)) {
        // A new guide makes all guides visible, so it cannot be added unseen.
        SetFlag(grid, TFGEGridOverlay::gfGuides, true);
        grid->AddGuide(kind, position);
    }
}

int32_t GetGuideCount(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr ? grid->GuideCount() : 0;
}

int32_t GetGuidePosition(TPaintForm* window, int32_t index)
{
    TFGEGridOverlay* grid = FindGrid(window);
    return GuideIndexValid(grid, index) ? grid->GetGuide(index).Position : 0;
}

uint8_t GetGuideKind(TPaintForm* window, int32_t index)
{
    TFGEGridOverlay* grid = FindGrid(window);
    return GuideIndexValid(grid, index) ? grid->GetGuide(index).Kind : 0;
}

void SetGuidePosition(TPaintForm* window, int32_t index, int32_t position)
{
    TFGEGridOverlay* grid = FindGrid(window);
    if (GuideIndexValid(grid, index))
        grid->GetGuide(index).Position = position;
}

void SetGuideKind(TPaintForm* window, int32_t index, uint8_t kind)
{
    TFGEGridOverlay* grid = FindGrid(window);
    if (GuideIndexValid(grid, index))
        grid->GetGuide(index).Kind = kind;
}

void DeleteLastGuide(TPaintForm* window)
{
    TFGEGridOverlay* grid = FindGrid(window);
    // Removes the guide with the highest index; an empty list is left as it is.
    if (grid != nullptr && grid->GuideCount() > 0)
        grid->DeleteGuide(grid->GuideCount() - 1);
}

void ApplyGridColors(TPaintForm* window)
{
    // Spacing and colours are read from the preferences anew and applied to an existing overlay.
    // Colour slot 0 is the grid and slot 1 the guides; the perspective values are left alone.
    Bracketed(window, [](TFGEGridOverlay& grid) {
        const TFGEGridSeed seed = GridSeed();
        grid.SetGridSpacing(seed.GridSpacing);
        grid.SetColor(0, seed.GridColor);
        grid.SetColor(1, seed.GuidesColor);
    });
}

int32_t FindGuideAt(TPaintForm* window, int32_t x, int32_t y, int32_t tolerance)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    // -1 means no guide was found, since 0 is a valid index.
    return grid != nullptr ? grid->FindGuideAt(x, y, tolerance) : -1;
}

void SetPerspectiveGridEditing(TPaintForm* window, bool on)
{
    // Turning the editing on can create the overlay, but it does not set the flag that shows the
    // perspective grid.
    SetFlag(GridFor(window, on), TFGEGridOverlay::gfPerspectiveEditing, on);
}

QPoint GetVanishingPoint1(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    // Without an overlay the point 0, 0 is returned, which cannot be told apart from a real point
    // there.
    return grid != nullptr ? grid->Point1() : QPoint();
}

QPoint GetVanishingPoint2(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr ? grid->Point2() : QPoint();
}

void SetVanishingPoint1(TPaintForm* window, const QPoint& point)
{
    Bracketed(window, [&](TFGEGridOverlay& grid) { grid.SetPoint1(point); });
}

void SetVanishingPoint2(TPaintForm* window, const QPoint& point)
{
    Bracketed(window, [&](TFGEGridOverlay& grid) { grid.SetPoint2(point); });
}

int32_t GetPerspectiveGridDensity(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr ? grid->PerspectiveSpacing() : 0;
}

void SetPerspectiveGridDensity(TPaintForm* window, int32_t value)
{
    Bracketed(window, [&](TFGEGridOverlay& grid) { grid.SetPerspectiveSpacing(value); });
}

void SetPerspectiveGridHorizontalColor(TPaintForm* window, uint32_t colour)
{
    Bracketed(window,
              [&](TFGEGridOverlay& grid) { grid.SetColor(PerspectiveFamilies[gpfHorizontalLines].ColorSlot, colour); });
}

void SetPerspectiveGridVerticalColor(TPaintForm* window, uint32_t colour)
{
    Bracketed(window,
              [&](TFGEGridOverlay& grid) { grid.SetColor(PerspectiveFamilies[gpfVerticalLines].ColorSlot, colour); });
}

uint32_t GetPerspectiveGridHorizontalColor(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr ? grid->Color(PerspectiveFamilies[gpfHorizontalLines].ColorSlot) : 0;
}

uint32_t GetPerspectiveGridVerticalColor(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    return grid != nullptr ? grid->Color(PerspectiveFamilies[gpfVerticalLines].ColorSlot) : 0;
}

void SetPerspectiveGridLineKinds(TPaintForm* window, bool vertical, bool horizontal)
{
    Bracketed(window, [&](TFGEGridOverlay& grid) {
        // Both kinds are set or cleared inside one update, so the view does not draw between the
        // two changes.
        SetFlag(&grid, PerspectiveFamilies[gpfVerticalLines].Flag, vertical);
        SetFlag(&grid, PerspectiveFamilies[gpfHorizontalLines].Flag, horizontal);
    });
}

void GetPerspectiveGridLineKinds(TPaintForm* window, bool& vertical, bool& horizontal)
{
    vertical = HasFlag(window, PerspectiveFamilies[gpfVerticalLines].Flag);
    horizontal = HasFlag(window, PerspectiveFamilies[gpfHorizontalLines].Flag);
}

void StorePerspectiveGridSettings(TPaintForm* window)
{
    const TFGEGridOverlay* grid = FindGrid(window);
    const uint8_t horizontalFlag = PerspectiveFamilies[gpfHorizontalLines].Flag;
    const uint8_t verticalFlag = PerspectiveFamilies[gpfVerticalLines].Flag;
    // An overlay made only for grid or guides has none of these flags. Leaving here keeps it from
    // overwriting the stored perspective values.
    if (grid == nullptr || (grid->Flags() & (TFGEGridOverlay::gfPerspective | horizontalFlag | verticalFlag)) == 0)
        return;
    // Starts from the values stored now, so a field that is not set below keeps its value when the
    // whole is written back.
    TFGEPerspectiveGridValues values = CurrentPerspectiveGridValues();
    values.ShowHorizontal = (grid->Flags() & horizontalFlag) != 0;
    values.ShowVertical = (grid->Flags() & verticalFlag) != 0;
    values.HorizontalColor = grid->Color(PerspectiveFamilies[gpfHorizontalLines].ColorSlot);
    values.VerticalColor = grid->Color(PerspectiveFamilies[gpfVerticalLines].ColorSlot);
    values.Point1 = grid->Point1();
    values.Point2 = grid->Point2();
    values.Spacing = grid->PerspectiveSpacing();
    SeamRun(ShellSeams.Presets.StorePerspectiveGridValues, values);
}
