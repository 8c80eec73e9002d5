/*
 * Finds and changes the monitor a window stands on, stores dialog positions, and arranges controls
 * by their pixel geometry. Monitor indexes refer to one cached list: a window's frame is matched
 * against it, and moves are checked against its length. The placed-window adapter routes its
 * monitor calls through these functions and goes to the preferences manager for a single load or
 * save. The layout helpers build on the measured width of a label's text, so fonts and captions
 * must be final before they are called.
 */
#include "foundation/ui/GUIHelpersLib.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <climits>

const QList<TCVMonitorInfo>& MonitorList()
{
    // Filled on the first call, so the application object must exist by then; otherwise the list
    // would stay empty for the rest of the run.
    static const QList<TCVMonitorInfo> monitors = [] {
        QList<TCVMonitorInfo> list;
        for (QScreen* screen : QGuiApplication::screens())
            list.append({screen, screen->geometry()});
        return list;
    }();
    return monitors;
}

// Asks for the screens present now, whereas monitor indexes refer to the cached list, so the two
// can disagree once a monitor is added or removed.
int32_t GetMonitorCount()
{
    return int32_t(QGuiApplication::screens().size());
}

namespace {

int64_t DistanceSquared(const QRect& a, const QRect& b)
{
    // The gap on each axis is 0 where the ranges overlap. With a spanning 0 to 99 and b starting
    // at 300, dx is 300 - 99 = 201.
    const int64_t dx = a.right() < b.left() ? b.left() - a.right() : (b.right() < a.left() ? a.left() - b.right() : 0);
    const int64_t dy = a.bottom() < b.top() ? b.top() - a.bottom() : (b.bottom() < a.top() ? a.top() - b.bottom() : 0);
    return dx * dx + dy * dy;
}

// The monitor with the largest share of the rectangle, else the closest one.
int32_t NearestMonitor(const QRect& rect)
{
    const QList<TCVMonitorInfo>& monitors = MonitorList();
    int32_t best = -1;
    int64_t bestArea = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < monitors.size(); ++i) {
        const QRect common = monitors[i].Rect.intersected(rect);
        const int64_t area = common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
        const int64_t distance = DistanceSquared(rect, monitors[i].Rect);
        // Distance counts only while no monitor overlaps the rectangle; the first overlap beats
        // any distance. Shares of 120000 and then 360000 pixels pick the second monitor, and equal
        // shares keep the earlier one. The first monitor is always accepted, so -1 remains only
        // for an empty list.
        if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
            best = i;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int32_t GetMonitorIndexOfWindow(const QWidget* window)
{
    if (window == nullptr)
        return 0;
    const int32_t index = NearestMonitor(window->frameGeometry());
    return index < 0 ? 0 : index;
}

int32_t GetWindowMonitorIndex(const QWidget* window)
{
    return GetMonitorIndexOfWindow(window);
}

void MoveWindowToMonitor(QWidget* window, int32_t index, bool fill)
{
    const QList<TCVMonitorInfo>& monitors = MonitorList();
    if (window == nullptr || index < 0 || index >= monitors.size())
        return;
    // The index check above has shown that the list is not empty, so this result is a valid index
    // into it.
    const int32_t current = GetMonitorIndexOfWindow(window);
    if (current == index)
        return;
    const QRect target = monitors[index].Rect;
    if (fill) {
        window->setGeometry(target);
        return;
    }
    const QRect frame = window->frameGeometry();
    const QRect source = monitors[current].Rect;
    // The absolute offset puts a window that hangs over the left or top edge back inside: a frame
    // at 1910 on a monitor starting at 1920 gets offset 10, not -10, from the target's left edge.
    window->move(target.left() + std::abs(frame.left() - source.left()),
                 target.top() + std::abs(frame.top() - source.top()));
}

QRect GetVirtualScreenRect()
{
    // Starts beyond realistic coordinates so that the first screen replaces it. Screens left of or
    // above the primary one have negative origins, hence the minimum instead of 0.
    int left = 999999;
    int top = 999999;
    for (QScreen* screen : QGuiApplication::screens()) {
        left = std::min(left, screen->geometry().left());
        top = std::min(top, screen->geometry().top());
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary != nullptr ? primary->virtualSize() : QSize();
    return {left, top, size.width(), size.height()};
}

int32_t TCVWidgetPlacedWindow::Top() const { return m_Window->y(); }
int32_t TCVWidgetPlacedWindow::Left() const { return m_Window->x(); }
int32_t TCVWidgetPlacedWindow::ClientWidth() const { return m_Window->width(); }
int32_t TCVWidgetPlacedWindow::ClientHeight() const { return m_Window->height(); }

void TCVWidgetPlacedWindow::SetTop(int32_t value)
{
    if (value != Top())
        m_Window->move(m_Window->x(), value);
}

void TCVWidgetPlacedWindow::SetLeft(int32_t value)
{
    if (value != Left())
        m_Window->move(value, m_Window->y());
}

void TCVWidgetPlacedWindow::SetClientWidth(int32_t value)
{
    if (value != ClientWidth())
        m_Window->resize(value, m_Window->height());
}

void TCVWidgetPlacedWindow::SetClientHeight(int32_t value)
{
    if (value != ClientHeight())
        m_Window->resize(m_Window->width(), value);
}

bool TCVWidgetPlacedWindow::IsMaximized() const { return m_Window->windowState() & Qt::WindowMaximized; }

void TCVWidgetPlacedWindow::SetMaximized()
{
    m_Window->setWindowState(m_Window->windowState() | Qt::WindowMaximized);
}

int32_t TCVWidgetPlacedWindow::MonitorCount() const { return GetMonitorCount(); }
int32_t TCVWidgetPlacedWindow::MonitorIndex() const { return GetMonitorIndexOfWindow(m_Window); }
// No fill, so the window keeps its size when it changes monitor.
void TCVWidgetPlacedWindow::MoveToMonitor(int32_t index) { MoveWindowToMonitor(m_Window, index, false); }

void LoadDialogPosition(QWidget* window, const QString& name)
{
    if (PreferencesManager == nullptr || window == nullptr)
        return;
    TCVWidgetPlacedWindow placed(window);
    PreferencesManager->LoadFormPosition(placed, name);
}

void SaveDialogPosition(QWidget* window, const QString& name)
{
    if (PreferencesManager == nullptr || window == nullptr)
        return;
    const TCVWidgetPlacedWindow placed(window);
    PreferencesManager->SaveFormPosition(placed, name);
}

QString WithQtLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    // The pairs must go first; replacing single CRs first would turn each CR LF into two line
    // breaks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

namespace {

// Depth-first walk with an insertion sort at each level. Children at (10, 40), (200, 10) and (10,
// 10) come out as (10, 10), (200, 10), (10, 40), each followed by its own descendants.
void CollectByPosition(QWidget* container, QList<QWidget*>& order)
{
    QList<QWidget*> sorted;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow())
            continue;
        const QPoint pos = widget->pos();
        qsizetype at = 0;
        // Before the first one that lies lower, or on the same top further right.
        while (at < sorted.size()) {
            const QPoint other = sorted[at]->pos();
            // Strict comparisons place a widget after those at the same position, which keeps the
            // sort stable.
            if (other.y() > pos.y() || (other.y() == pos.y() && other.x() > pos.x()))
                break;
            ++at;
        }
        sorted.insert(at, widget);
    }
    for (QWidget* widget : sorted) {
        order.append(widget);
        CollectByPosition(widget, order);
    }
}

} // namespace

void SetTabOrderByPosition(QWidget* container)
{
    if (container == nullptr)
        return;
    QList<QWidget*> order;
    CollectByPosition(container, order);
    // Links neighbours from front to back, since each call places the second widget after the
    // first; fewer than two widgets need no link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void ArrangeTabOrder(QWidget* formOrFrame)
{
    SetTabOrderByPosition(formOrFrame);
}

int32_t LabelTextWidth(const QLabel* label)
{
    // Measures the text as one line in the label's current font, independent of the widget's own
    // width.
    return label == nullptr ? 0 : label->fontMetrics().horizontalAdvance(label->text());
}

void AlignLabelRightTo(QWidget* control, int32_t x)
{
    // The cast yields null for other controls and for null, so mixed lists can be passed. With x =
    // 200 and a text 60 wide, the label moves to 136.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->move(x - LabelTextWidth(label) - 4, label->y());
}

void AlignLabelsRightTo(const QList<QWidget*>& controls, int32_t x)
{
    for (QWidget* control : controls)
        AlignLabelRightTo(control, x);
}

void PlaceControlRightOfLabel(QWidget* control, const QLabel* label)
{
    if (control == nullptr || label == nullptr)
        return;
    control->move(label->x() + LabelTextWidth(label) + 4, control->y());
}

void ShiftControls(const QList<QWidget*>& controls, int32_t dx)
{
    for (QWidget* control : controls)
        if (control != nullptr)
            control->move(control->x() + dx, control->y());
}

void PlaceControlsRightOfLabel(const QList<QWidget*>& controls, const QLabel* label)
{
    if (controls.isEmpty() || controls.first() == nullptr || label == nullptr)
        return;
    // One common shift preserves the spacing inside the row: with the label at 10 and its text 50
    // wide, the first control moves from 100 to 64 and one at 180 to 144.
    ShiftControls(controls, label->x() + LabelTextWidth(label) + 4 - controls.first()->x());
}

QLabel* FindWidestLabel(const QList<QLabel*>& labels)
{
    QLabel* widest = nullptr;
    // Below any real width, so that a label with empty text can still be chosen.
    int32_t width = -1;
    for (QLabel* label : labels) {
        const int32_t w = LabelTextWidth(label);
        if (w > width) {
            widest = label;
            width = w;
        }
    }
    return widest;
}

void LimitComboBoxWidth(QComboBox* comboBox, int32_t x)
{
    // Only shrinks. For x = 300, a box at 100 with width 250 becomes 196 wide, while one ending
    // exactly at 300 is left alone.
    if (comboBox != nullptr && comboBox->x() + comboBox->width() > x)
        comboBox->resize(x - comboBox->x() - 4, comboBox->height());
}
