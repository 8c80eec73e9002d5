/*
 * Shows the undo steps of the active document as a list with buttons for undo, redo and clearing.
 * AttachActiveDocument binds the palette to a document window and DetachDocument releases it; in
 * between, callbacks set in the constructor pull captions, icons and row states from that window's
 * undo manager. Clicks and list selections run inside RunCommand, and those that move through the
 * history meet in StepHistory. It performs the move, records it as an event and asks the hooks to
 * refresh the view and the palettes. DocumentChanged then brings list and buttons up to date when
 * it is called.
 */
#include "palettes/HistoryPaletteFrameUnit.h"

#include "CVControls/CVSizeGrip.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "palettes/PaletteManagerUnit.h"
#include "tools/CursorLib.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

// Points to the frame constructed last. The destructor clears it only if it still points to the
// frame being destroyed, so an older frame cannot wipe out a newer one.
THistoryPaletteFrame* HistoryPaletteFrame = nullptr;

namespace {

// The shapes in DrawStepGlyph use fixed coordinates for an 18 pixel square, so a change of this
// number does not scale them.
constexpr int32_t kIconSize = 18;

// The glyph of one step icon, drawn in the given ink.
void DrawStepGlyph(QPainter& p, int32_t icon, const QColor& ink, const QColor& fill)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(ink, 1.4);
    p.setPen(pen);
    p.setBrush(fill);
    switch (icon) {
    case hiBrush: {
        p.drawLine(QPointF(4, 14), QPointF(12, 5));
        p.drawEllipse(QPointF(13.5, 4), 2, 2);
        break;
    }
    case hiMove:
        p.drawLine(QPointF(9, 3), QPointF(9, 15));
        p.drawLine(QPointF(3, 9), QPointF(15, 9));
        p.drawLine(QPointF(9, 3), QPointF(7, 5));
        p.drawLine(QPointF(9, 3), QPointF(11, 5));
        p.drawLine(QPointF(15, 9), QPointF(13, 7));
        p.drawLine(QPointF(15, 9), QPointF(13, 11));
        break;
    case hiShapeSelection:
        // Removes the fill set at the top, because a selection is shown as a bare dashed outline.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawRect(QRectF(3.5, 4.5, 11, 9));
        break;
    case hiGradient: {
        // The ramp runs from x = 3 to 15 and the box from 3.5 to 14.5, so its sides show almost
        // pure ink and pure fill.
        QLinearGradient ramp(3, 0, 15, 0);
        ramp.setColorAt(0, ink);
        ramp.setColorAt(1, fill);
        p.setBrush(ramp);
        p.drawRect(QRectF(3.5, 4.5, 11, 9));
        break;
    }
    case hiShape:
        p.drawEllipse(QRectF(3.5, 3.5, 11, 11));
        break;
    case hiText: {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(13);
        p.setFont(font);
        p.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case hiLasso:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3.5, 11, 8));
        p.drawLine(QPointF(6, 11), QPointF(5, 15));
        break;
    case hiBucketFill: {
        QPainterPath bucket;
        bucket.moveTo(4, 7);
        bucket.lineTo(12, 7);
        bucket.lineTo(11, 15);
        bucket.lineTo(5, 15);
        bucket.closeSubpath();
        p.drawPath(bucket);
        p.drawLine(QPointF(14, 8), QPointF(14, 12));
        break;
    }
    case hiMagicWand:
        p.drawLine(QPointF(4, 15), QPointF(11, 8));
        p.drawLine(QPointF(13, 3), QPointF(13, 7));
        p.drawLine(QPointF(11, 5), QPointF(15, 5));
        break;
    case hiCrop:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(5, 2), QPointF(5, 13));
        p.drawLine(QPointF(5, 13), QPointF(16, 13));
        p.drawLine(QPointF(2, 5), QPointF(13, 5));
        p.drawLine(QPointF(13, 5), QPointF(13, 16));
        break;
    case hiEraser:
        p.drawRect(QRectF(4.5, 6.5, 10, 6));
        p.drawLine(QPointF(8.5, 6.5), QPointF(8.5, 12.5));
        break;
    case hiStamp:
        p.drawRect(QRectF(4.5, 12.5, 9, 3));
        p.drawRect(QRectF(7.5, 4.5, 3, 8));
        break;
    case hiFreeTransform:
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(15, 6), QPointF(13, 14), QPointF(3, 12)}));
        break;
    // Icon numbers without a drawing of their own end up here, so an unknown number still gives a
    // visible glyph.
    default:
        // A sheet with a folded corner.
        p.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(11, 2.5), QPointF(14.5, 6), QPointF(14.5, 15.5),
                                 QPointF(4.5, 15.5)}));
        p.drawLine(QPointF(11, 2.5), QPointF(11, 6));
        p.drawLine(QPointF(11, 6), QPointF(14.5, 6));
        break;
    }
}

TCVUndoHistoryIconList BuildStepIcons()
{
    TCVUndoHistoryIconList icons;
    icons.Width = kIconSize;
    icons.Height = kIconSize;
    // The coloured set is stored first and the grey set behind it. The grey version of icon n
    // therefore sits at n + hiFreeTransform + 1, and both sets must keep the same length.
    for (const bool grey : {false, true}) {
        for (int32_t icon = 0; icon <= hiFreeTransform; ++icon) {
            QPixmap image(kIconSize, kIconSize);
            // A new pixmap has undefined contents, so it is cleared before the glyph is drawn.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            const QColor ink = grey ? QColor(150, 150, 150) : QColor(40, 60, 110);
            const QColor fill = grey ? QColor(225, 225, 225) : QColor(200, 215, 240);
            DrawStepGlyph(painter, icon, ink, fill);
            // Painting ends before the pixmap is copied into the list, since Qt cannot simply
            // share the data of a pixmap with an active painter.
            painter.end();
            icons.Images.push_back(image);
        }
    }
    return icons;
}

QToolButton* NewButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setFixedSize(22, 20);
    // Starts disabled; UpdateButtons enables it once a document with a suitable history is
    // attached.
    button->setEnabled(false);
    return button;
}

} // namespace

// Step 0 has nothing before it to return to, and clearing needs more than one step. With 5 steps
// and step 4 current, undo and clear are possible but redo is not (4 < 4 fails); a single step at
// index 0 allows none of the three.
THistoryButtonStates HistoryButtonStates(int32_t count, int32_t current)
{
    return {current > 0, current < count - 1, count > 1};
}

// Built on first use, because pixmaps need a running GUI application and could not be made during
// static initialisation. The object then lives until the program ends, so the address given to the
// selector stays valid.
const TCVUndoHistoryIconList& THistoryPaletteFrame::StepIcons()
{
    static const TCVUndoHistoryIconList icons = BuildStepIcons();
    return icons;
}

THistoryPaletteFrame::THistoryPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("HistoryPaletteFrame"));
    SetPaletteID(PaletteIdHistory);
    SetPaletteCaption(TranslateText(QStringLiteral("Protokoll")));
    SetPaletteResizeable(true);
    SetPaletteDragable(true);
    SetPaletteMinWidth(150);
    SetPaletteMinHeight(80);
    // Qt holds back the resize event of a widget that is not yet shown. That matters because
    // resizeEvent uses the controls created below.
    resize(230, 180);

    m_Selector = new TCVUndoHistorySelector(this);
    m_Selector->setObjectName(QStringLiteral("UndoHistorySelector"));
    m_Selector->SetIconList(&StepIcons());
    m_Selector->setCursor(Qt::PointingHandCursor);
    m_UndoButton = NewButton(this, "MoveHistoryUpBtn", TranslateText(QStringLiteral("Rückgängig")),
                             QStyle::SP_ArrowBack);
    m_RedoButton = NewButton(this, "MoveHistoryDownBtn", TranslateText(QStringLiteral("Wiederherstellen")),
                             QStyle::SP_ArrowForward);
    m_DeleteButton = NewButton(this, "DeleteHistoryBtn", TranslateText(QStringLiteral("Protokoll löschen")),
                               QStyle::SP_TrashIcon);
    m_SizeGrip = new TCVSizeGrip(this);
    m_SizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_SizeGrip->OnResizeForm = [this](QObject*) {
        if (PaletteManager != nullptr)
            PaletteManager->StartFrameResize(this);
    };
    connect(m_UndoButton, &QToolButton::clicked, this, [this] { MoveHistoryUpBtnClick(); });
    connect(m_RedoButton, &QToolButton::clicked, this, [this] { MoveHistoryDownBtnClick(); });
    connect(m_DeleteButton, &QToolButton::clicked, this, [this] { DeleteHistoryBtnClick(); });

    // These callbacks ask for the undo manager each time they run, so switching documents needs no
    // new wiring, only a rebuild of the list.
    m_Selector->OnListViewAllowDrawing = [this](bool& allow) { allow = UndoManager() != nullptr; };
    m_Selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) {
        TCVUndoRedoManager* history = UndoManager();
        count = history != nullptr ? history->StepCount() : 0;
    };
    m_Selector->OnListViewBuildItem = [this](int32_t index, QString& caption, void*& data, int32_t& icon,
                                             bool& active) {
        TCVUndoRedoManager* history = UndoManager();
        const TCVHistoryItem* step = history != nullptr ? history->GetStep(index) : nullptr;
        if (step == nullptr)
            return;
        caption = step->Caption;
        // The row keeps a plain pointer to its undo manager, which the draw callback casts back.
        // Rows must therefore be cleared before that manager goes away, as DetachDocument does.
        data = history;
        active = index == history->CurrentIndex();
        // Only the low seven bits are taken as the icon number, and a result outside 1 to 13
        // becomes 0. So 0x85 gives icon 5, while 0x8E gives 14 and ends as 0.
        const int32_t bare = step->Icon & 0x7F;
        icon = bare >= 1 && bare <= 13 ? bare : 0;
    };
    m_Selector->OnListViewDrawItem = [this](QListWidgetItem* item, TCVUndoHistorySelectorDrawingItemResult& look) {
        auto* history = static_cast<TCVUndoRedoManager*>(TCVUndoHistorySelector::ItemData(item));
        if (history == nullptr)
            return;
        const int32_t row = m_Selector->ListView()->row(item);
        // Rows after the current step are undone steps and are drawn as disabled. With step 2
        // current in a list of five, rows 0 to 2 look enabled, row 2 selected, and rows 3 and 4
        // disabled.
        look.Selected = row == history->CurrentIndex();
        look.Enabled = row <= history->CurrentIndex();
    };
    m_Selector->OnListViewGetItemCaption = [this](QListWidgetItem* item, QString& caption) {
        TCVUndoRedoManager* history = UndoManager();
        if (history == nullptr)
            return;
        if (const TCVHistoryItem* step = history->GetStep(m_Selector->ListView()->row(item)))
            caption = step->Caption;
    };
    m_Selector->OnListViewUpdateActiveItem = [this](QObject*) {
        // This call does not pass through RunCommand, so it needs its own handler to keep
        // exceptions out of the selector's code.
        try {
            UpdateButtons();
        } catch (...) {
            ShowCommandError();
        }
    };
    m_Selector->OnListViewSelectItem = [this](QObject*, QListWidgetItem* selected, QListWidgetItem* under,
                                              const QPoint&) { UndoHistorySelectorListViewSelectItem(selected, under); };

    m_Event = std::make_unique<TCVUndoHistoryEvent>();
    setTabOrder(m_Selector, m_UndoButton);
    setTabOrder(m_UndoButton, m_RedoButton);
    setTabOrder(m_RedoButton, m_DeleteButton);
    HistoryPaletteFrame = this;
    AfterConstruction();
}

THistoryPaletteFrame::~THistoryPaletteFrame()
{
    if (HistoryPaletteFrame == this)
        HistoryPaletteFrame = nullptr;
}

// Null without an attached window, so callers test the result before using it.
TCVUndoRedoManager* THistoryPaletteFrame::UndoManager() const
{
    return m_Window != nullptr ? m_Window->UndoManager() : nullptr;
}

void THistoryPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVPaletteFrame::resizeEvent(event);
    const int32_t h = height();
    // The list leaves a strip of 22 pixels at the bottom and never gets a negative height. In a
    // frame of 230 x 180 it is 158 high; the buttons start at y = 160, with undo at x = 2, redo at
    // 26 and delete at 188, and the grip takes the last 16 pixels.
    m_Selector->setGeometry(0, 0, width(), std::max(0, h - 22));
    const int32_t top = h - m_UndoButton->height();
    m_UndoButton->move(2, top);
    m_RedoButton->move(2 + m_UndoButton->width() + 2, top);
    m_DeleteButton->move(width() - 16 - 4 - m_DeleteButton->width(), top);
    m_SizeGrip->setGeometry(width() - 16, h - 16, 16, 16);
}

void THistoryPaletteFrame::AttachActiveDocument()
{
    // The window has to be set before the rebuild, because the list callbacks read their steps
    // through it.
    m_Window = DocumentPaletteHooks.ActiveDocument ? DocumentPaletteHooks.ActiveDocument() : nullptr;
    m_Selector->Rebuild();
    m_Selector->update();
    UpdateButtons();
}

void THistoryPaletteFrame::DetachDocument()
{
    m_Selector->BeginUpdate();
    // Disabled directly, since UpdateButtons returns early without a history and would leave the
    // old states standing.
    m_UndoButton->setEnabled(false);
    m_RedoButton->setEnabled(false);
    m_DeleteButton->setEnabled(false);
    m_Selector->Clear();
    // Released before EndUpdate, so a refresh set off there finds no document to read from.
    m_Window = nullptr;
    m_Selector->EndUpdate();
}

void THistoryPaletteFrame::DocumentChanged(uint8_t detail)
{
    // Bit value 4 asks for the list to be built anew; without it the existing rows are refreshed.
    // Clearing the history passes 4, whereas the 27 that StepHistory gives the palettes hook (16 +
    // 8 + 2 + 1) does not contain it.
    if (detail & 4)
        m_Selector->Rebuild();
    else
        m_Selector->Refresh();
    m_Selector->update();
    UpdateButtons();
}

void THistoryPaletteFrame::UpdateButtons()
{
    TCVUndoRedoManager* history = UndoManager();
    if (history == nullptr)
        return;
    const THistoryButtonStates states = HistoryButtonStates(history->StepCount(), history->CurrentIndex());
    m_UndoButton->setEnabled(states.Undo);
    m_RedoButton->setEnabled(states.Redo);
    m_DeleteButton->setEnabled(states.Clear);
}

// An exception from the action is shown here and goes no further, so EndCommand also runs after a
// failed action and the bracket stays paired.
void THistoryPaletteFrame::RunCommand(const std::function<void()>& action)
{
    if (DocumentPaletteHooks.BeginCommand)
        DocumentPaletteHooks.BeginCommand();
    try {
        action();
    } catch (...) {
        ShowCommandError();
    }
    if (DocumentPaletteHooks.EndCommand)
        DocumentPaletteHooks.EndCommand();
}

static bool PlayingEvents()
{
    return DocumentPaletteHooks.PlayingEvents && DocumentPaletteHooks.PlayingEvents();
}

void THistoryPaletteFrame::MoveHistoryUpBtnClick()
{
    // During playback the command bracket still opens and closes, but the step is skipped. The
    // index 0 plays no part in a single step; it is merely stored with the recorded event.
    RunCommand([this] {
        if (!PlayingEvents() && m_Window != nullptr)
            StepHistory(kUndoHistoryBack, 0);
    });
}

void THistoryPaletteFrame::MoveHistoryDownBtnClick()
{
    RunCommand([this] {
        if (!PlayingEvents() && m_Window != nullptr)
            StepHistory(kUndoHistoryForward, 0);
    });
}

void THistoryPaletteFrame::DeleteHistoryBtnClick()
{
    RunCommand([this] {
        if (PlayingEvents() || m_Window == nullptr)
            return;
        BeginWaitCursor();
        try {
            if (TCVUndoRedoManager* history = UndoManager())
                history->ClearHistory();
        } catch (...) {
            // The wait cursor is ended before the exception travels on to RunCommand, which shows
            // the error.
            EndWaitCursor();
            throw;
        }
        EndWaitCursor();
        // Clearing changes the set of steps, so the rows are rebuilt rather than refreshed.
        DocumentChanged(4);
    });
}

void THistoryPaletteFrame::UndoHistorySelectorListViewSelectItem(QListWidgetItem* selected, QListWidgetItem* under)
{
    RunCommand([&] {
        // Rows and steps share their numbering, so the row of the selected item is the step to go
        // to: choosing row 2 while step 5 is current goes back to step 2.
        if (m_Selector->GetItemCount() > 0 && !PlayingEvents() && m_Window != nullptr && under != nullptr
            && selected != nullptr)
            StepHistory(kUndoHistoryGoTo, m_Selector->ListView()->row(selected));
    });
}

void THistoryPaletteFrame::StepHistory(int32_t kind, int32_t index)
{
    // The guard stays raised while the refresh hooks run, so a selection or click they cause
    // cannot start a second step inside the first.
    if (m_Window == nullptr || m_Guard > 0)
        return;
    ++m_Guard;
    // A copy of the pointer, because the hooks called below might attach or detach a document and
    // change m_Window; the refreshes must still go to the window that was stepped.
    TCVDocumentWindowAccess* window = m_Window;
    BeginWaitCursor();
    try {
        TCVChangedArea area;
        bool moved = false;
        if (TCVUndoRedoManager* history = UndoManager()) {
            if (kind == kUndoHistoryForward)
                moved = history->Redo(area);
            else if (kind == kUndoHistoryBack)
                moved = history->Undo(area);
            else if (kind == kUndoHistoryGoTo)
                moved = history->GoToStep(index, area);
        }
        if (moved) {
            // Only a step that really moved is recorded. The same event object is filled anew each
            // time.
            m_Event->SetAction(kind, index);
            RecordEvent(m_Event.get());
            EndWaitCursor();
            // An empty rectangle, such as Left 10 and Right 10, skips the view refresh. Otherwise
            // a step without changed pixels refreshes the view with mode 0, and one with changed
            // pixels refreshes just its rectangle with mode 1.
            if (area.Rect.Left < area.Rect.Right && area.Rect.Top < area.Rect.Bottom) {
                if (area.PixelsChanged == 0) {
                    if (DocumentPaletteHooks.RefreshDocumentView)
                        DocumentPaletteHooks.RefreshDocumentView(window, 0);
                } else if (DocumentPaletteHooks.RefreshDocumentRect) {
                    DocumentPaletteHooks.RefreshDocumentRect(window, area.Rect, 1);
                }
            }
            if (DocumentPaletteHooks.UpdatePalettesForDocument)
                DocumentPaletteHooks.UpdatePalettesForDocument(window, 31, 27);
        } else {
            // Nothing moved, so there is no event and no view refresh; the palettes are still
            // notified, with smaller flags.
            EndWaitCursor();
            if (DocumentPaletteHooks.UpdatePalettesForDocument)
                DocumentPaletteHooks.UpdatePalettesForDocument(window, 2, 0);
        }
    } catch (...) {
        --m_Guard;
        throw;
    }
    --m_Guard;
}
