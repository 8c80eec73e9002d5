/*
 * Makes a tool button both a drag source and a drop target within one program. A left press or a
 * direct call arms the drag, movement beyond the threshold runs it, and g_DragSource names the
 * dragged control until it ends, because the mime data is only a marker. On the receiving side
 * every enter and move asks the handler, and the source is remembered for the leave event, which
 * carries no data.
 */
#include "CVControls/CVSpeedButton.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// The control being dragged by this program, while its drag runs. Drops of
// other programs carrying the same format find none and are refused.
QPointer<QObject> g_DragSource;

QObject* DragSourceOf(const QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(ControlDragFormat)))
        return nullptr;
    return g_DragSource.data();
}

} // namespace

TCVSpeedButton::TCVSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

void TCVSpeedButton::BeginDrag(bool immediate, int32_t threshold)
{
    m_DragThreshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    m_DragStart = QCursor::pos();
    if (immediate) {
        RunDrag();
        return;
    }
    m_DragPending = true;
}

void TCVSpeedButton::RunDrag()
{
    // Cleared before the drag runs, so a mouse move handled meanwhile cannot start a second one.
    m_DragPending = false;
    // The press is over once the button is dragged: no click follows.
    setDown(false);
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(ControlDragFormat), QByteArray());
    drag->setMimeData(data);
    QPixmap cursor = QCursor(m_DragCursor).pixmap();
    // A standard cursor shape has no pixmap; the drag then keeps the system's own cursor.
    if (!cursor.isNull())
        drag->setDragCursor(cursor, Qt::MoveAction);
    // Handlers run during the drag may delete this button, and the QDrag, its child, with it.
    // Neither may be touched after that.
    QPointer<TCVSpeedButton> alive(this);
    QObject* target = nullptr;
    g_DragSource = this;
    if (ExecuteDrag) {
        target = ExecuteDrag(*drag);
    } else if (drag->exec(Qt::MoveAction) != Qt::IgnoreAction) {
        target = drag->target();
    }
    g_DragSource = nullptr;
    if (alive.isNull())
        return;
    // Stays (0, 0) when the drag ended without a target widget.
    QPoint at;
    if (auto* widget = qobject_cast<QWidget*>(target))
        at = widget->mapFromGlobal(QCursor::pos());
    drag->deleteLater();
    if (OnEndDrag)
        OnEndDrag(this, target, at.x(), at.y());
}

void TCVSpeedButton::mousePressEvent(QMouseEvent* event)
{
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_DragMode == dmAutomatic)
        BeginDrag(false);
}

void TCVSpeedButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_DragPending && (event->buttons() & Qt::LeftButton)) {
        const QPoint moved = event->globalPosition().toPoint() - m_DragStart;
        // The distance is |dx| + |dy| and must exceed the threshold: with 10, a move by (6, 4)
        // still waits and (6, 5) starts the drag.
        if (moved.manhattanLength() > m_DragThreshold) {
            RunDrag();
            return;
        }
    }
    QToolButton::mouseMoveEvent(event);
}

void TCVSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    m_DragPending = false;
    QToolButton::mouseReleaseEvent(event);
}

bool TCVSpeedButton::AskDragOver(QDropEvent* event, TDragState state)
{
    QObject* source = DragSourceOf(event);
    if (source == nullptr || !OnDragOver)
        return false;
    m_DragOverSource = source;
    // Acceptance is the default; the handler has to clear it to refuse.
    bool accept = true;
    const QPoint at = event->position().toPoint();
    OnDragOver(this, source, at.x(), at.y(), state, accept);
    return accept;
}

void TCVSpeedButton::dragEnterEvent(QDragEnterEvent* event)
{
    if (DragSourceOf(event) == nullptr || !OnDragOver) {
        event->ignore();
        return;
    }
    if (AskDragOver(event, dsDragEnter)) {
        event->acceptProposedAction();
        return;
    }
    // Refused for now, but the moves that follow are asked again: the window
    // system sends them only to a control that took the enter.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void TCVSpeedButton::dragMoveEvent(QDragMoveEvent* event)
{
    if (AskDragOver(event, dsDragMove))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCVSpeedButton::dragLeaveEvent(QDragLeaveEvent* event)
{
    QToolButton::dragLeaveEvent(event);
    QObject* source = m_DragOverSource;
    m_DragOverSource = nullptr;
    if (OnDragOver && source != nullptr) {
        // Only a place for the handler's answer, which is not used on leaving.
        bool accept = false;
        const QPoint at = mapFromGlobal(QCursor::pos());
        OnDragOver(this, source, at.x(), at.y(), dsDragLeave, accept);
    }
}

void TCVSpeedButton::dropEvent(QDropEvent* event)
{
    QObject* source = DragSourceOf(event);
    // The drop ends the hover, so no source is left over for a later leave.
    m_DragOverSource = nullptr;
    if (source == nullptr) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDragDrop) {
        const QPoint at = event->position().toPoint();
        OnDragDrop(this, source, at.x(), at.y());
    }
}
