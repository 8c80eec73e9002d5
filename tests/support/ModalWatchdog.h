#pragma once

// Ends a modal window that a test left open. Tests that drive a dialog close
// it within a few milliseconds; one still up after the grace time was not
// expected (or its driver failed): the running test fails with the window's
// title and texts and the window is closed, so the test goes on instead of
// waiting for the test time limit.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

class TModalWatchdog
{
public:
    explicit TModalWatchdog(int graceMs = DefaultGraceMs())
        : m_GraceMs(graceMs)
    {
        m_Timer.setInterval(50);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { Check(); });
        m_Timer.start();
    }

    // CORVENNA_TEST_MODAL_MS sets the grace time (default 3 s).
    static int DefaultGraceMs()
    {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("CORVENNA_TEST_MODAL_MS", &ok);
        return ok && ms > 0 ? ms : 3000;
    }

    static QString Describe(QWidget* modal)
    {
        QString text = QStringLiteral("\"%1\" (%2)").arg(modal->windowTitle(),
                                                          QString::fromLatin1(modal->metaObject()->className()));
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                text += QStringLiteral(" | ") + label->text();
        return text;
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            m_Seen.clear();
            return;
        }
        if (modal != m_Seen) {
            m_Seen = modal;
            m_Since = QDeadlineTimer(m_GraceMs);
            return;
        }
        if (!m_Since.hasExpired())
            return;
        ADD_FAILURE() << "unexpected modal window left open: " << Describe(modal).toStdString();
        m_Seen.clear();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }

    int m_GraceMs;
    QTimer m_Timer;
    QPointer<QWidget> m_Seen;
    QDeadlineTimer m_Since;
};
