/*
 * Keeps the one process-wide handler for exceptions that escape a thread, and turns each exception
 * into a name and a text for it.
 */
#include "foundation/ThreadTopLevel.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_HandlerLock;
TThreadExceptionHandler g_Handler;

QString MessageOf(const std::exception_ptr& error)
{
    // Rethrowing gives access to the type behind the pointer; a null pointer or a type not derived
    // from std::exception ends at the fixed text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown exception");
}

} // namespace

void SetThreadExceptionHandler(TThreadExceptionHandler handler)
{
    std::lock_guard guard(g_HandlerLock);
    g_Handler = std::move(handler);
}

void ReportThreadException(const char* threadName, std::exception_ptr error) noexcept
{
    try {
        TThreadExceptionHandler handler;
        {
            // Only the copy is made under the lock, so a handler may itself call
            // SetThreadExceptionHandler without deadlock.
            std::lock_guard guard(g_HandlerLock);
            handler = g_Handler;
        }
        const QString name = QString::fromUtf8(threadName != nullptr ? threadName : "thread");
        const QString message = MessageOf(error);
        if (handler)
            handler(name, message);
        else
            std::fprintf(stderr, "%s: %s\n", name.toLocal8Bit().constData(), message.toLocal8Bit().constData());
    } catch (...) {
        // Nothing more can be done on this thread.
    }
}
