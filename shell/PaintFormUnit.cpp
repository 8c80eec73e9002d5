#include "shell/PaintFormUnit.h"

#include "files/CVDDocument.h"
#include "engine/FGE_Impasto.h"

#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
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

TCVPaperColor PaperColorFromColor(TColor colour)
{
    const auto value = uint32_t(colour);
    return TCVPaperColor {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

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
            viewer->InvalidateViewportCache();
            viewer->UpdateScrollBarBounds();
        }
    }

private:
    TPaintForm* m_Form;
};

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
            UpdateDocumentInfoText(this);
            SeamCall(ShellSeams.Tools.UpdateCursor, false);
        }
    };
    m_Viewer->OnAllowScroll = [](TFGECustomImageViewer*, bool& allow) {
        allow = true;
        if (ToolOperationOrDragBusy() || PlayingEvents())
            allow = SeamCall(ShellSeams.Tools.ActiveToolIndex, -1) == 3;
    };
    m_Viewer->installEventFilter(this);

    m_ViewAccess = std::make_unique<TViewAccess>(this);
    m_UndoManager = std::make_unique<TCVUndoRedoManager>(this);
    m_SelectionHolder = std::make_unique<TCVSelectionHolder>();
    m_Context.Document = m_Document.get();
    m_Context.Projection = m_Viewer->Projection();
    m_Context.Impasto = m_Viewer->Impasto();
    m_Context.Selection = m_Viewer->Selection();
    m_Context.OnBeginViewUpdate = [this] { m_ViewAccess->BeginUpdate(); };
    m_Context.OnEndViewUpdate = [this] { m_ViewAccess->EndUpdate(); };
    m_Context.SavedSelectionMask = [this](int32_t index) -> TFGEBitmap* {
        const TCVSelectionHolderItem* item = m_SelectionHolder != nullptr ? m_SelectionHolder->GetItem(index) : nullptr;
        return item != nullptr ? item->Mask.get() : nullptr;
    };
    m_EventHolder = SeamCall<TCVEventHolder*>(ShellSeams.History.CreateEventHolder, nullptr);
    m_PrintSettings = SeamCall<TCVPrintSettings*>(ShellSeams.Files.CreatePrintSettings, nullptr);
}

void TPaintForm::FreeMembers()
{
    // The history and the saved selections hold tiles of the document.
    m_UndoManager.reset();
    m_SelectionHolder.reset();
    m_Context = TCVDocumentContext {};
    if (m_Viewer != nullptr)
        m_Viewer->SetDocument(nullptr);
    m_Document.reset();
    if (m_Viewer != nullptr) {
        TFGERotableImageViewer* viewer = m_Viewer;
        m_Viewer = nullptr;
        viewer->removeEventFilter(this);
        delete viewer;
    }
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
    UpdateCaption();
}

void TPaintForm::UpdateCaption()
{
    const float scale = m_Viewer != nullptr ? m_Viewer->Scale() : 1.0f;
    const QString caption =
        QFileInfo(m_FileName).fileName() + QStringLiteral(" @ ") + FormatFloat2(double(scale) * 100.0) + QLatin1Char('%');
    setWindowTitle(caption);
    if (QMdiSubWindow* sub = SubWindow())
        sub->setWindowTitle(caption);
}

QChar TPaintForm::ZoomEditKeyPress(QChar key)
{
    const bool busy = ToolOperationOrDragBusy() || PlayingEvents()
                      || (MainForm != nullptr && MainForm->CommandNesting() > 0);
    if (m_Viewer == nullptr || ZoomEditUpdateCount > 0 || m_Viewer->UpdateCount() > 0 || busy)
        return key;
    const QChar separator = QLocale().decimalPoint().at(0);
    if (key == QChar(13)) {
        QString text = m_ZoomEdit->text();
        text.remove(QLatin1Char('%'));
        if (text.trimmed().isEmpty()) {
            UpdateZoomEdit(this, true);
            return QChar(0);
        }
        bool ok = false;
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
    m_Viewer->SetTransparencySquareSize(std::clamp(size, 0, 3));
    m_Viewer->SetCheckerColor1(GetCheckerColor1(colours));
    m_Viewer->SetCheckerColor2(GetCheckerColor2(colours));
}

TCVDocumentViewAccess* TPaintForm::DocumentViewer()
{
    return m_Closing || m_Viewer == nullptr ? nullptr : m_ViewAccess.get();
}

void TPaintForm::RefreshStatus()
{
    UpdateDocumentInfoText(this);
}

uint8_t TPaintForm::GetGuideKind(int32_t index)
{
    return index >= 0 && index < GetGuideCount() ? m_Guides[size_t(index)].Kind : 0;
}

int32_t TPaintForm::GetGuidePosition(int32_t index)
{
    return index >= 0 && index < GetGuideCount() ? m_Guides[size_t(index)].Position : 0;
}

void TPaintForm::SetGuideKind(int32_t index, uint8_t kind)
{
    if (index >= 0 && index < GetGuideCount())
        m_Guides[size_t(index)].Kind = kind;
}

void TPaintForm::SetGuidePosition(int32_t index, int32_t position)
{
    if (index >= 0 && index < GetGuideCount())
        m_Guides[size_t(index)].Position = position;
}

void TPaintForm::AddGuide(int32_t position, uint8_t kind)
{
    m_Guides.push_back(TDocumentGuide {kind, position});
    m_GuidesVisible = true;
}

void TPaintForm::ClearGuides()
{
    m_Guides.clear();
    m_GuidesVisible = false;
}

void TPaintForm::DeleteLastGuide()
{
    if (!m_Guides.empty())
        m_Guides.pop_back();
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

void TPaintForm::ViewerMouseDown(const TCVToolInput& input)
{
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
    if (m_AltKeyDown && event->key() == Qt::Key_Alt) {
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

TCVDocumentContext* TPaintForm::Context()
{
    if (m_Viewer != nullptr)
        m_Context.Projection = m_Viewer->Projection();
    return &m_Context;
}

void TPaintForm::AdoptDocument(TCVDDocument& source)
{
    std::unique_ptr<TFGEDocument> document = source.TakeDocument();
    if (document == nullptr)
        return;
    TFGERotableImageViewer* viewer = m_Viewer;
    viewer->BeginUpdate();
    viewer->SetDocument(nullptr);
    m_Document = std::move(document);
    viewer->SetDocument(m_Document.get());
    m_Context.Document = m_Document.get();
    m_Context.Projection = viewer->Projection();
    m_Context.Selection = viewer->Selection();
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
    m_Guides.clear();
    for (const TCVDGuide& guide : source.Guides())
        m_Guides.push_back({guide.Kind, guide.Position});
    m_GuidesVisible = source.AreGuidesVisible();
    TCVSelectionHolder* stored = source.SelectionHolder();
    for (int32_t i = 0; i < stored->Count(); ++i) {
        TCVSelectionHolderItem* from = stored->GetItem(i);
        TCVSelectionHolderItem* to = m_SelectionHolder->NewItem();
        to->Name = from->Name;
        to->Mask = std::move(from->Mask);
        to->Rect = from->Rect;
        to->Id = from->Id;
    }
    m_SelectionHolder->SetActiveIndex(stored->ActiveIndex());
    m_SelectionHolder->SetNameCounter(stored->NameCounter());
    if (m_PrintSettings != nullptr)
        *m_PrintSettings = *source.PrintSettings();
    viewer->InvalidateViewportCache();
    viewer->UpdateScrollBarBounds();
    viewer->EndUpdate();
    UpdateZoomEdit(this, true);
    UpdateDocumentInfoText(this);
}

void RestoreMaximizedDocuments(TMainForm* mainWindow)
{
    if (mainWindow == nullptr || mainWindow->FullScreen().On)
        return;
    for (TPaintForm* window : mainWindow->DocumentWindows())
        if (QMdiSubWindow* sub = window->SubWindow(); sub != nullptr && sub->isMaximized())
            sub->showNormal();
}

TPaintForm* CreateDocumentWindow(TMainForm* owner, const QString& fileName, int32_t width, bool noLayer,
                                 const QString& historyCaption, TCVPaperColor paperColor, int32_t backgroundKind,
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
        window->UndoManager()->Reset(historyCaption);
        window->ApplyViewOptions();
        viewer->InvalidateViewportCache();
        window->Document()->SetSize(width, height, std::min(resolution, 1000));
        viewer->Repaint();
        if (!noLayer) {
            TCVDocumentContext* context = window->Context();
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

void DocumentKeyDown(TPaintForm* window, uint16_t key, bool forward, TCVShiftSet shift)
{
    if (window == nullptr || ToolManager == nullptr)
        return;
    uint16_t code = key;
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
    QString text = QLocale().toString(value, 'f', 2);
    const QString separator = QLocale().decimalPoint();
    if (text.contains(separator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text;
}

void UpdatePalettesForDocument(TPaintForm* window, uint8_t flags, uint8_t rebuild)
{
    if (flags & 1)
        SeamRun(ShellSeams.Palettes.LayerPaletteDocumentChanged, (rebuild & 1) != 0);
    if (flags & 2)
        SeamRun(ShellSeams.Palettes.HistoryPaletteDocumentChanged, (rebuild & 2) != 0);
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
    viewer->SetScale(ClampSingle(scale, 0.0625f, 16.0f));
    window->UpdateCaption();
    UpdateZoomEdit(window, true);
    if (resizeWindow)
        SeamRun(ShellSeams.Units.SizeWindowToImage, window, false);
}

void UpdateZoomEdit(TPaintForm* window, bool enabled)
{
    if (window == nullptr || window->Closing() || window->FGE() == nullptr || window->ZoomEdit() == nullptr)
        return;
    window->BeginZoomEditUpdate();
    window->ZoomEdit()->setEnabled(enabled);
    if (enabled)
        window->ZoomEdit()->setText(FormatFloat2(double(window->FGE()->Scale()) * 100.0) + QLatin1Char('%'));
    window->EndZoomEditUpdate();
}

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
        text.replace(text.indexOf(QStringLiteral("%s")), 2, FormatDocumentByteSize(GetDocumentByteSize(window, true)));
        text.replace(text.indexOf(QStringLiteral("%s")), 2, FormatDocumentByteSize(GetDocumentByteSize(window, false)));
        break;
    case 1:
        text = TranslateText(QStringLiteral("%d Pixel x %d Pixel, Aufl. %d Dpi"));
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
        if (!bar->isHidden())
            return;
        window->ZoomEdit()->hide();
        window->StatusBarInfoPopupBtn()->hide();
        bar->setGeometry(0, 3, status->width(), status->height() - 4);
        bar->setValue(value & 0xFF);
        bar->show();
        bar->raise();
        bar->repaint();
        break;
    case 1:
        if (bar->isHidden())
            return;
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
