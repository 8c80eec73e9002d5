#include "shell/PaintFormUnit.h"

#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Documents created and files opened since the program started.
int32_t DocumentsCreated = 0;
int32_t FilesOpened = 0;

const TCVPreferences* Options()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
}

bool OptionOn(bool TCVPreferences::*option, bool fallback)
{
    const TCVPreferences* options = Options();
    return options != nullptr ? options->*option : fallback;
}

bool ToolOperationOrDragBusy()
{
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
    return sub->widget() != nullptr && pos.y() < sub->widget()->geometry().top();
}

} // namespace

TEngineColor PaperColorToLayerColor(TPaperColor colour)
{
    return SwapRedBlue(colour);
}

TPaintForm::TPaintForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintForm"));
    FormCreate();
}

TPaintForm::~TPaintForm()
{
    FreeMembers();
}

void TPaintForm::FormCreate()
{
    resize(100, 100);
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    layout->addWidget(m_Viewer);

    m_Viewer->OnMouseEnter = [this](TFGECustomImage*) { FGEMouseEnter(); };
    m_Viewer->OnMouseLeave = [this](TFGECustomImage*) { FGEMouseLeave(); };
    m_Viewer->OnScaleChange = [this](TFGECustomImage*) {
        SeamRun(ShellSeams.Tools.ViewChanged, this, 1);
        SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 1);
    };
    m_Viewer->OnScroll = [this](TFGECustomImageViewer*) {
        SeamRun(ShellSeams.Tools.ViewChanged, this, 3);
        SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 0);
    };
    m_Viewer->OnChange = [this](TFGECustomImage*) {
        SeamRun(ShellSeams.Tools.ViewChanged, this, 2);
        if (!ToolOperationOrDragBusy()) {
            SeamRun(ShellSeams.Units.UpdateDocumentInfoText, this);
            SeamCall(ShellSeams.Tools.UpdateCursor, false);
        }
    };
    m_Viewer->OnAllowScroll = [](TFGECustomImageViewer*, bool& allow) {
        allow = true;
        if (ToolOperationOrDragBusy() || PlayingEvents())
            allow = SeamCall(ShellSeams.Tools.ActiveToolIndex, -1) == 3;
    };
    m_Viewer->installEventFilter(this);

    m_UndoManager = SeamCall<TCVUndoRedoManager*>(ShellSeams.History.CreateUndoManager, nullptr, this);
    m_EventHolder = SeamCall<TCVEventHolder*>(ShellSeams.History.CreateEventHolder, nullptr);
    m_SelectionHolder = SeamCall<TCVSelectionHolder*>(ShellSeams.History.CreateSelectionHolder, nullptr);
    m_PrintSettings = SeamCall<TCVPrintSettings*>(ShellSeams.Files.CreatePrintSettings, nullptr);
}

void TPaintForm::FreeMembers()
{
    if (m_Viewer != nullptr)
        m_Viewer->SetDocument(nullptr);
    m_Document.reset();
    if (m_Viewer != nullptr) {
        TFGERotableImageViewer* viewer = m_Viewer;
        m_Viewer = nullptr;
        viewer->removeEventFilter(this);
        delete viewer;
    }
    if (TCVUndoRedoManager* undo = std::exchange(m_UndoManager, nullptr))
        SeamRun(ShellSeams.History.FreeUndoManager, undo);
    if (TCVSelectionHolder* selections = std::exchange(m_SelectionHolder, nullptr))
        SeamRun(ShellSeams.History.FreeSelectionHolder, selections);
    if (TCVEventHolder* events = std::exchange(m_EventHolder, nullptr))
        SeamRun(ShellSeams.History.FreeEventHolder, events);
    if (TCVPrintSettings* print = std::exchange(m_PrintSettings, nullptr))
        SeamRun(ShellSeams.Files.FreePrintSettings, print);
}

QMdiSubWindow* TPaintForm::SubWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TPaintForm::SetFileName(const QString& name)
{
    m_FileName = name;
    const QString caption = QFileInfo(name).fileName();
    setWindowTitle(caption);
    if (QMdiSubWindow* sub = SubWindow())
        sub->setWindowTitle(caption);
}

TPaperColor TPaintForm::PaperColor() const
{
    return TPaperColor(int32_t(m_PaperColorLow) | (int32_t(m_PaperColorHigh) << 16));
}

void TPaintForm::SetPaperColor(TPaperColor colour)
{
    m_PaperColorLow = uint16_t(uint32_t(colour) & 0xFFFF);
    m_PaperColorHigh = uint8_t((uint32_t(colour) >> 16) & 0xFF);
}

void TPaintForm::CloseDocument(bool discard)
{
    if (discard)
        m_ChangeFlags = 0;
    if (QMdiSubWindow* sub = SubWindow())
        sub->close();
    else
        close();
}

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
    if (m_ChangeFlags == 0 || SeamCall<uint8_t>(ShellSeams.History.EventProtectionState, 0, m_EventHolder) != 0)
        return true;
    TMainForm* main = MainForm;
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
    if (mayClose && answer != mrCancel)
        m_ChangeFlags = 0;
    return mayClose;
}

void TPaintForm::TntFormClose()
{
    m_Closing = true;
    try {
        SeamRun(ShellSeams.Session.SetActiveDocument, -100);
        if (SeamCall(ShellSeams.Units.ProgressShownIn, false, this))
            SeamRun(ShellSeams.Units.EndProgress);
        SeamRun(ShellSeams.Tools.ClearActiveForm);
        FreeMembers();
    } catch (...) {
    }
    m_Closed = true;
    SeamRun(ShellSeams.Tools.SetScreenCursor, int16_t(0));
}

void TPaintForm::TntFormActivate()
{
    SeamRun(ShellSeams.Session.SetActiveDocument, m_DocumentId);
    SeamRun(ShellSeams.Tools.SetActiveForm, this);
    if (m_Viewer != nullptr) {
        const bool busy = (MainForm != nullptr && MainForm->CommandNesting() > 0) || ToolOperationBusy();
        if (!busy)
            SeamRun(ShellSeams.Tools.SetScreenCursor, int16_t(SeamCall(ShellSeams.Tools.GetCursor, 0)));
    }
    SeamRun(ShellSeams.Units.UpdateDocumentInfoText, this);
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

bool TPaintForm::TntFormCanResize() const
{
    if (PlayingEvents())
        return SeamCall(ShellSeams.History.PlayingNewOrLoadImageEvent, false);
    return SeamCall(ShellSeams.Tools.IsIdle, true);
}

QSize TPaintForm::TntFormConstrainedResize() const
{
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QSize(250, 250 + caption);
}

void TPaintForm::TntFormResize()
{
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

void TPaintForm::ViewerMouseDown(const TShellPointerInput& input)
{
    FocusView();
    if (OptionOn(&TCVPreferences::UseThirdMouseButton, true) && input.Button == 2 && input.Shift == 8)
        DocumentKeyDown(this, this, 4, false, input.Shift);
    if (SeamCall(ShellSeams.Tools.UpdateCursor, false) && SeamCall(ShellSeams.Tools.CanStartOperation, false))
        SeamRun(ShellSeams.Tools.MouseDown, this, input);
}

void TPaintForm::ViewerMouseMove(const TShellPointerInput& input)
{
    ShowPointerPosition(input.ImageX, input.ImageY);
    SeamRun(ShellSeams.Tools.MouseMove, this, input);
}

void TPaintForm::ViewerMouseUp(const TShellPointerInput& input)
{
    SeamRun(ShellSeams.Tools.MouseUp, this, input);
    RestoreTemporaryTool();
}

void TPaintForm::FGEMouseEnter()
{
    SeamRun(ShellSeams.Tools.MouseEnter, this);
    SeamCall(ShellSeams.Tools.UpdateCursor, false);
}

void TPaintForm::FGEMouseLeave()
{
    ShowPointerPosition(-1, -1);
    SeamRun(ShellSeams.Tools.MouseLeave, this);
}

bool TPaintForm::FGEMouseWheel(bool down)
{
    if (!IsPointerOverView() || !OptionOn(&TCVPreferences::ZoomWithMouseWheel, true))
        return false;
    m_Viewer->BeginUpdate();
    const bool zoomIn = down != OptionOn(&TCVPreferences::InvertMouseWheel, false);
    if (zoomIn)
        SeamRun(ShellSeams.Palettes.ZoomInCommand);
    else
        SeamRun(ShellSeams.Palettes.ZoomOutCommand);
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
    return m_Viewer->hasFocus() && QApplication::widgetAt(cursor) == m_Viewer && GetActiveDocumentForm() == this
           && m_Viewer->rect().contains(m_Viewer->mapFromGlobal(cursor));
}

void TPaintForm::FocusView()
{
    if (m_Viewer == nullptr)
        return;
    if (!m_Viewer->hasFocus() && m_Viewer->isEnabled() && m_Viewer->isVisible())
        m_Viewer->setFocus(Qt::OtherFocusReason);
}

void TPaintForm::ShowPointerPosition(int32_t x, int32_t y)
{
    SeamRun(ShellSeams.Units.ShowPointerPosition, this, x, y);
}

void TPaintForm::BeginTemporaryTool(int32_t index)
{
    m_SavedToolIndex = SeamCall(ShellSeams.Tools.ActiveToolIndex, -1);
    SeamRun(ShellSeams.Tools.SelectTool, index, false);
    m_TemporaryToolActive = true;
}

void TPaintForm::RestoreTemporaryTool()
{
    if (!m_TemporaryToolActive || ToolOperationBusy())
        return;
    m_TemporaryToolActive = false;
    SeamRun(ShellSeams.Tools.SelectTool, m_SavedToolIndex, false);
}

void TPaintForm::closeEvent(QCloseEvent* event)
{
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

bool TPaintForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Viewer) {
        switch (event->type()) {
        case QEvent::Resize:
            SeamRun(ShellSeams.Tools.ViewChanged, this, 0);
            SeamRun(ShellSeams.Palettes.NavigatorViewChanged, 0);
            break;
        case QEvent::Wheel: {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0 && FGEMouseWheel(delta < 0))
                return true;
            break;
        }
        default:
            break;
        }
        return false;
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
    if (event->key() == Qt::Key_Alt && event->modifiers() == Qt::AltModifier) {
        m_AltKeyDown = true;
        if (MainForm == nullptr || MainForm->CommandNesting() == 0) {
            const uint16_t key = SeamCall<uint16_t>(ShellSeams.Tools.VirtualKeyOf, 0, event->key(), false);
            if (key != 0)
                DocumentKeyDown(this, this, key, true, 2);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPaintForm::keyReleaseEvent(QKeyEvent* event)
{
    if (m_AltKeyDown && event->key() == Qt::Key_Alt) {
        m_AltKeyDown = false;
        if (MainForm == nullptr || MainForm->CommandNesting() == 0) {
            const uint16_t key = SeamCall<uint16_t>(ShellSeams.Tools.VirtualKeyOf, 0, event->key(), false);
            if (key != 0)
                DocumentKeyUp(this, this, key, 2);
        }
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// ---- Creation

void RestoreMaximizedDocuments(TMainForm* mainWindow)
{
    if (mainWindow == nullptr || mainWindow->FullScreen().On)
        return;
    for (TPaintForm* window : mainWindow->DocumentWindows())
        if (QMdiSubWindow* sub = window->SubWindow(); sub != nullptr && sub->isMaximized())
            sub->showNormal();
}

TPaintForm* CreateDocumentWindow(TMainForm* owner, const QString& fileName, int32_t width, bool noLayer,
                                 const QString& historyCaption, TPaperColor paperColor, int32_t backgroundKind,
                                 int32_t resolution, int32_t height)
{
    if (owner == nullptr)
        return nullptr;
    TPaintForm* window = nullptr;
    QMdiSubWindow* sub = nullptr;
    try {
        TPaintForm* previous = GetActiveDocumentForm();
        RestoreMaximizedDocuments(owner);
        window = new TPaintForm();
        sub = owner->MdiArea()->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->installEventFilter(window);
        sub->setMinimumSize(window->TntFormConstrainedResize());
        TFGERotableImageViewer* viewer = window->FGE();
        viewer->BeginUpdate();
        SeamRun(ShellSeams.Units.SizeWindowToImage, window, OptionOn(&TCVPreferences::ScaleNewImages, true));
        window->SetFileName(QFileInfo::exists(fileName) ? fileName : RemoveInvalidFileNameChars(fileName));
        SeamRun(ShellSeams.Units.CopyImpastoSettings, previous, window);
        window->SetPaperColor(paperColor);
        SeamRun(ShellSeams.History.ResetUndoManager, window->UndoManager(), historyCaption);
        SeamRun(ShellSeams.Units.ApplyViewOptions, window);
        viewer->InvalidateViewportCache();
        window->Document()->SetSize(width, height, std::min(resolution, 1000));
        viewer->Repaint();
        if (!noLayer) {
            if (backgroundKind == 2) {
                SeamCall(ShellSeams.Operations.AddBackgroundLayer, false, window,
                         TranslateText(QStringLiteral("Hintergrund")), PaperColorToLayerColor(paperColor));
            } else if (backgroundKind == 3) {
                const QString name = SeamCall(ShellSeams.Operations.GetDefaultLayerName, QString(), window);
                SeamCall(ShellSeams.Operations.AddBitmapLayer, false, window, name, width, true, 1,
                         SeamCall<uint32_t>(ShellSeams.Palettes.GetLayerColorLabel, 0u, 0), uint8_t(255), 0,
                         SeamCall<uint32_t>(ShellSeams.Operations.TransparentFillValue, 0u), uint8_t(3), height);
            }
        }
        window->Document()->SetActiveLayerIndex(0);
        viewer->UpdateScrollBarBounds();
        viewer->EndUpdate();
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
    return DocumentsCreated;
}

TFGERotableImageViewer* GetDocumentViewer(TPaintForm* w)
{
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

TPaperColor GetDocumentPaperColor(TPaintForm* w)
{
    return w != nullptr ? w->PaperColor() : WhitePaperColor;
}

void SetDocumentPaperColor(TPaintForm* w, TPaperColor colour)
{
    if (w != nullptr)
        w->SetPaperColor(colour);
}

TCVPrintSettings* GetDocumentPrintSettings(TPaintForm* w)
{
    return w != nullptr ? w->PrintSettings() : nullptr;
}

void MarkDocumentModified(TPaintForm* w, uint8_t bits)
{
    if (w != nullptr)
        w->SetChangeFlags(w->ChangeFlags() | bits);
}

void ClearDocumentModified(TPaintForm* w)
{
    if (w != nullptr)
        w->SetChangeFlags(0);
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
    return TranslateText(QStringLiteral("Unbenannt")) + QString::number(std::max(1, DocumentsCreated - FilesOpened + 1));
}

void ResetDocumentCounters()
{
    DocumentsCreated = 0;
    FilesOpened = 0;
}

// ---- Keys

void DocumentKeyDown(TPaintForm* window, QWidget* target, uint16_t key, bool forward, uint16_t shift)
{
    if (window == nullptr)
        return;
    int32_t found = -1;
    const int32_t count = SeamCall(ShellSeams.Tools.ToolCount, 0);
    for (int32_t i = 0; i < count && found < 0; ++i)
        if (SeamCall(ShellSeams.Tools.IsTemporaryToolKey, false, i, key, shift))
            found = i;
    const bool busy = ToolOperationBusy();
    if (!busy && window->TemporaryToolActive() && found != SeamCall(ShellSeams.Tools.ActiveToolIndex, -1))
        window->RestoreTemporaryTool();
    if (!busy && !window->TemporaryToolActive() && found >= 0)
        window->BeginTemporaryTool(found);
    if (forward) {
        uint16_t code = key;
        SeamRun(ShellSeams.Tools.KeyDown, target, code, shift);
    }
}

void DocumentKeyUp(TPaintForm* window, QWidget* target, uint16_t key, uint16_t shift)
{
    if (window == nullptr)
        return;
    uint16_t code = key;
    SeamRun(ShellSeams.Tools.KeyUp, target, code, shift);
    window->RestoreTemporaryTool();
}

void DocumentKeyPress(TPaintForm* window, QWidget* target, QChar key)
{
    if (window == nullptr)
        return;
    SeamRun(ShellSeams.Tools.KeyPress, target, key);
}

void RestoreTemporaryTool(TPaintForm* window)
{
    if (window != nullptr)
        window->RestoreTemporaryTool();
}
