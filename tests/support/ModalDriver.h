#pragma once

// Drives modal dialogs in tests without ever blocking: a timer waits for the
// modal widget to open and acts on it; a safety timer ends it with -99 when the
// action did not close it.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

inline void SendKey(QWidget* modal, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

// Drives a sequence of modal windows: each act is called with the
// next modal widget that opens while show() runs.
template<class Show>
auto DriveModals(std::vector<std::function<void(QWidget*)>> acts, Show show)
{
    auto poll = std::make_unique<QTimer>();
    auto safety = std::make_unique<QTimer>();
    QPointer<QWidget> last;
    size_t next = 0;
    QObject::connect(poll.get(), &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == last || next >= acts.size())
            return;
        last = modal;
        acts[next++](modal);
    });
    QObject::connect(safety.get(), &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(-99);
    });
    poll->start(5);
    safety->setSingleShot(true);
    safety->start(5000);
    auto result = show();
    poll->stop();
    safety->stop();
    return result;
}

// Calls act with the modal widget once it is shown, then runs show() (which
// opens the dialog) and returns what it returned.
template<class Show>
auto DriveModal(std::function<void(QWidget*)> act, Show show)
{
    return DriveModals({std::move(act)}, show);
}
