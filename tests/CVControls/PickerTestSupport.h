#pragma once

// A top-level window for the pickers under test, and clicks delivered as the
// window system delivers them (with the cursor moved there first).

#include <QCoreApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

inline void ClickWidget(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* top = widget->window();
    QCursor::setPos(widget->mapToGlobal(local));
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, widget->mapTo(top, local));
}

// A 400 x 300 window; pop-ups freed later are freed with it.
class TPickerWindow
{
public:
    TPickerWindow() : m_Window(std::make_unique<QWidget>()) { m_Window->setGeometry(0, 0, 400, 300); }
    ~TPickerWindow()
    {
        m_Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget* get() const { return m_Window.get(); }
    void Show()
    {
        m_Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
    }

private:
    std::unique_ptr<QWidget> m_Window;
};
