/*
 * Lets the preferences manager restore and store a dialog's position by driving a QWidget through
 * the TCVPlacedWindow interface. Each load or save wraps the window in a short-lived adapter that
 * borrows the pointer and caches nothing, so the getters reflect the widget as it is at that
 * moment. The position and size setters change one value and pass the current other one along, so
 * they can be called in any order.
 */
#include "foundation/ui/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

int32_t TCVPlacedWidget::Top() const
{
    return m_Window->pos().y();
}

int32_t TCVPlacedWidget::Left() const
{
    return m_Window->pos().x();
}

int32_t TCVPlacedWidget::ClientWidth() const
{
    return m_Window->width();
}

int32_t TCVPlacedWidget::ClientHeight() const
{
    return m_Window->height();
}

void TCVPlacedWidget::SetTop(int32_t value)
{
    if (value != Top())
        m_Window->move(Left(), value);
}

void TCVPlacedWidget::SetLeft(int32_t value)
{
    if (value != Left())
        m_Window->move(value, Top());
}

void TCVPlacedWidget::SetClientWidth(int32_t value)
{
    if (value != ClientWidth())
        m_Window->resize(value, ClientHeight());
}

void TCVPlacedWidget::SetClientHeight(int32_t value)
{
    if (value != ClientHeight())
        m_Window->resize(ClientWidth(), value);
}

bool TCVPlacedWidget::IsMaximized() const
{
    return m_Window->windowState().testFlag(Qt::WindowMaximized);
}

void TCVPlacedWidget::SetMaximized()
{
    m_Window->setWindowState(m_Window->windowState() | Qt::WindowMaximized);
}

int32_t TCVPlacedWidget::MonitorCount() const
{
    return int32_t(QGuiApplication::screens().size());
}

int32_t TCVPlacedWidget::MonitorIndex() const
{
    // indexOf gives -1 for a screen outside the list, and the maximum turns that into monitor 0.
    return std::max<int32_t>(0, int32_t(QGuiApplication::screens().indexOf(m_Window->screen())));
}

void TCVPlacedWidget::MoveToMonitor(int32_t index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size() || m_Window->screen() == nullptr)
        return;
    const QRect from = m_Window->screen()->geometry();
    const QRect to = screens.at(index)->geometry();
    // Carries the offset within the old screen over to the new one: a window at (2000, 100) on a
    // screen starting at (1920, 0) lands at (80, 100) on one starting at (0, 0).
    m_Window->move(m_Window->pos() - from.topLeft() + to.topLeft());
}

void LoadDialogPosition(QWidget* window, const QString& name)
{
    if (PreferencesManager == nullptr || window == nullptr)
        return;
    TCVPlacedWidget placed(window);
    PreferencesManager->LoadFormPosition(placed, name);
}

void SaveDialogPosition(QWidget* window, const QString& name)
{
    if (PreferencesManager == nullptr || window == nullptr)
        return;
    const TCVPlacedWidget placed(window);
    PreferencesManager->SaveFormPosition(placed, name);
}
