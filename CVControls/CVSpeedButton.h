#pragma once

// The program's speed buttons (the palettes' tool, swatch and command
// buttons): tool buttons that can be dragged onto other controls and take
// drops, with the drag settings and events of the program's controls.
//
// A drag carries the source control within the program; a target asks its
// OnDragOver whether it takes the source (without a handler it takes none)
// and gets OnDragDrop on the drop; the source gets OnEndDrag with the target
// (nullptr when the drag was cancelled) once the drag is over.

#include <QPoint>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>

class QDrag;

enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

using TDragOverEvent =
    std::function<void(QObject* sender, QObject* source, int32_t x, int32_t y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(QObject* sender, QObject* source, int32_t x, int32_t y)>;
using TEndDragEvent = std::function<void(QObject* sender, QObject* target, int32_t x, int32_t y)>;

// The format that marks a drag of one of the program's controls.
inline constexpr char ControlDragFormat[] = "application/x-corvenna-control-drag";

class TCVSpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TCVSpeedButton(QWidget* parent = nullptr);

    // Automatic: a left press starts a drag once the mouse has moved by the
    // drag distance; a release before that is a click.
    TDragMode DragMode() const { return m_DragMode; }
    void SetDragMode(TDragMode mode) { m_DragMode = mode; }
    Qt::CursorShape DragCursor() const { return m_DragCursor; }
    void SetDragCursor(Qt::CursorShape cursor) { m_DragCursor = cursor; }
    // Docking is not offered by these buttons; dkDock drags like dkDrag.
    TDragKind DragKind() const { return m_DragKind; }
    void SetDragKind(TDragKind kind) { m_DragKind = kind; }

    // Starts dragging the button at once, or after the mouse moved by the
    // threshold (-1: the platform's drag distance) while the left button is held.
    void BeginDrag(bool immediate, int32_t threshold = -1);
    bool DragPending() const { return m_DragPending; }

    // Runs the drag; the default runs it through the window system. Returns
    // the control that took the drop, or nullptr.
    std::function<QObject*(QDrag& drag)> ExecuteDrag;

    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RunDrag();
    bool AskDragOver(QDropEvent* event, TDragState state);

    TDragMode m_DragMode = dmManual;
    Qt::CursorShape m_DragCursor = Qt::DragMoveCursor;
    TDragKind m_DragKind = dkDrag;
    bool m_DragPending = false;
    int32_t m_DragThreshold = 0;
    QPoint m_DragStart;
    // The control being dragged over this button.
    QPointer<QObject> m_DragOverSource;
};

class TCVSpeedButtonEx : public TCVSpeedButton
{
    Q_OBJECT

public:
    using TCVSpeedButton::TCVSpeedButton;
};
